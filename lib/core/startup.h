// The steps of the central start-up initialiser that other areas build.
// Each is defined by the area that owns its table.
#ifndef KIV_CORE_STARTUP_H
#define KIV_CORE_STARTUP_H

namespace kiv::startup {
void buildLongEffectTable();             // step 6
void buildPieceValueTable();             // step 7
void buildHashRandomTable();             // step 8
void buildAttackSquareTable();           // step 9
void buildKingNeighbourAttackTable();    // step 10
void buildPtypeOMoveClasses();           // step 11
void buildMovePathHashTable();           // step 12
void buildPtypeProgressTable();          // step 13
void buildReachTable();                  // step 16
void buildKing8DirectionTable();         // step 17
void buildBoardMaskTable5x5();           // step 18
void buildBoardMaskTable3x3();           // step 19
void buildBoardMaskTable5x3();           // step 20
void buildOneMoveMateDropTable();        // step 21
void buildProofNumberEstimateTable();    // step 22
void buildKingNeighbourBoardMask();      // step 23
void buildPiecePairRawTable();           // step 24
void buildPiecePairEval();               // step 25
void buildEndgameAttackTable();          // step 26
void buildEndgameDefenseTable();         // step 27
void buildKingAreaProgressTables();      // step 28
}  // namespace kiv::startup

#endif
