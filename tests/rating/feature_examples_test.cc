// Worked examples of the feature groups: a position, the moves before it,
// the rated move and the feature index the rules give, counted by hand.
#include <gtest/gtest.h>

#include "rating_test_util.h"

namespace kiv {
namespace {

// Looks up one group of the standard feature set for one move and compares the feature index it
// answers with a known number. A row of the table starts from sfen, plays history and then rates
// move, so the side to move is the one left after history. The loop turns the row into a position,
// a legal move and a group, asks that group with the row's progress, and finally compares the
// feature's name. Rows share nothing but the standard set, so a new row can go anywhere in the
// table.
struct Example {
  const char* why;
  const char* sfen;
  // Played from sfen before move. Groups that look back need it: in the Chase row white drops B*5d
  // first, so the rated P*5e is black's although the sfen says w.
  std::vector<std::string> history;
  const char* move;
  const char* group;
  // From 0 to 15 in these rows. Where a group keeps copies by stage, two neighbouring values share
  // one: 14 and 15 both give progress / 2 = 7.
  int progress;
  // A negative number means that no feature matches; its exact value is not compared.
  int index;
  const char* featureName;  // the name of the feature at index, or null
};

TEST(FeatureExamples, GroupsAnswerTheHandCountedIndex) {
  // In the groups with stage copies, index = feature * 8 + progress / 2. The direct check with
  // progress 4 is feature 1, so 8 + 2 = 10, and the double check with progress 15 is feature 3, so
  // 24 + 7 = 31. The quiet move shows the same sum for no feature: -1 * 8 + 0 = -8. The PatternU
  // rows use 30 slots for a piece, where 28 stands for an empty square and 29 for one off the
  // board; 7 * 30 + 29 = 239 is a gold at the edge.
  const Example examples[] = {
      {"take back after one move", "startpos", {"7g7f", "3c3d", "8h2b+"}, "3a2b", "TakeBack", 0, 0, "TakeBack"},
      {"no history: no take-back", "4k4/9/9/9/9/9/9/4G4/4K4 b - 1", {}, "5h5g", "TakeBack", 0, -1, nullptr},
      {"drop check", "4k4/9/9/9/9/9/9/9/4K4 b G 1", {}, "G*5b", "Check", 0, 0, "Di"},
      {"direct check from a square the own rook covers", "4k4/9/5G3/9/9/9/9/9/4KR3 b - 1", {}, "4c5b", "Check", 4, 10, "DO"},
      {"discovered check only", "4k4/9/9/9/4S4/9/9/9/3KR4 b - 1", {}, "5e4d", "Check", 0, 16, "OC"},
      {"double check", "4k4/9/4G4/9/9/9/9/9/3KR4 b - 1", {}, "5c4b", "Check", 15, 31, "Bo"},
      {"quiet move, no check", "4k4/9/9/9/9/9/9/4G4/4K4 b - 1", {}, "5h5g", "Check", 0, -8, nullptr},
      {"rook promoting from rank 3 to rank 5", "k8/9/8R/9/9/9/9/9/4K4 b - 1", {}, "1c1e+", "Karanari", 0, 1, "Rook"},
      {"rook promoting from rank 2 to rank 1", "k8/8R/9/9/9/9/9/9/4K4 b - 1", {}, "1b1a+", "Karanari", 0, 0, "Rook"},
      {"bishop promoting out of the zone next to its king", "4k4/9/6B2/9/9/3K5/9/9/9 b - 1", {}, "3c5e+", "Karanari", 0, -1, nullptr},
      {"bishop promoting out of the zone away from its king", "4k4/9/6B2/9/9/9/9/9/K8 b - 1", {}, "3c5e+", "Karanari", 0, 3, "Bishop"},
      {"rook entering the zone from rank 4", "k8/9/9/8R/9/9/9/9/4K4 b - 1", {}, "1d1c+", "Karanari", 0, -1, nullptr},
      {"capturing an undefended rook", "4k4/9/9/4r4/9/4R4/9/9/K8 b - 1", {}, "5f5d", "Capture", 0, 96, "(1051 <= )"},
      {"a quiet safe move", "4k4/9/9/9/9/9/9/4G4/4K4 b - 1", {}, "5h5g", "Capture", 6, 51, "(-50 <= )"},
      {"a pawn lost to a gold", "4k4/9/4g4/9/4P4/9/9/9/4K4 b - 1", {}, "5e5d", "Capture", 0, 40, "(-250 <= )"},
      {"dropping the rook a promoted rook gave", "4k4/9/9/9/4+r4/9/2B6/9/K8 b - 1", {"7g5e", "5a4a"}, "R*5b", "DropCaptured", 15, 63, "HI"},
      {"dropping a bishop instead", "4k4/9/9/9/4+r4/9/2B6/9/K8 b B 1", {"7g5e", "5a4a"}, "B*5b", "DropCaptured", 0, -1, nullptr},
      {"PatternU off the board at rank 1", "k8/7G1/9/9/9/9/9/9/4K4 b - 1", {}, "2b2a", "PatternU", 0, 7 * 30 + 29, "U-KI-XX=00"},
      {"PatternD sees the vacated origin", "k8/9/9/9/4G4/9/9/9/4K4 b - 1", {}, "5e5d", "PatternD", 0, 7 * 30 + 28, "D-KI-..=00"},
      {"PatternUU off the board from rank 2", "k8/7G1/9/9/9/9/9/9/4K4 b - 1", {}, "2b3b", "PatternUU", 0, 7 * 30 + 29, nullptr},
      {"a drop on 1a has no origin: up-up-right is off the board", "4k4/9/9/9/9/9/9/9/4K4 b S 1", {}, "S*1a", "PatternUUR", 0, 11 * 30 + 29, "UUR-GI-XX=00"},
      {"white PatternU looks at rank 2 from rank 1", "4k4/9/9/9/9/9/9/9/K8 w g 1", {}, "G*1a", "PatternU", 0, 7 * 30 + 28, nullptr},
      {"rook to the edge, line off the board", "k8/9/9/9/4R4/9/9/9/K8 b - 1", {}, "5e5a", "PatLong0", 0, 522, nullptr},
      {"rook up its file seen downwards passes its origin", "k8/9/9/9/4R4/9/9/9/8K b - 1", {}, "5e5c", "PatLong2", 0, 3 * 58 + 56, "D-HI-..=p10"},
      {"lance in a line it does not have", "k8/9/9/9/9/9/9/4L4/8K b - 1", {}, "5h5g", "PatLong1", 0, -1, nullptr},
      {"empty line to the edge, second pattern", "k8/9/9/9/4R4/9/9/9/8K b - 1", {}, "5e4e", "PatLong20", 0, 28, nullptr},
      {"pawn drop chasing a just-dropped bishop", "4k4/9/9/9/9/9/9/9/4K4 w Pb 1", {"B*5d"}, "P*5e", "Chase", 0, 308 + 22 * 12 + 11, "FUd>KAd"},
      {"no chase without a last move", "4k4/9/9/9/9/9/9/9/4K4 b P 1", {}, "P*5e", "Chase", 0, -1, nullptr},
      {"gold dropped next to the king", "4k4/9/9/9/9/9/9/9/4K4 b G 1", {}, "G*5b", "AttackKing8", 0, ((1 * 14 + 7) * 29 + 28) * 8, "GOLD-PTYPE_EMPTY=01"},
      {"every king move defends", "4k4/9/9/9/9/9/9/9/4K4 b - 1", {}, "5i4h", "DefenseKing8", 2, ((0 * 14 + 6) * 2 + 1) * 8 + 1, "KING-m0"},
      {"no long piece covers the destination", "4k4/9/9/9/9/9/9/4G4/4K4 b - 1", {}, "5h5g", "Block", 0, 0, "B00"},
      {"a drop has no open code", "4k4/9/9/9/9/9/9/9/4K4 b G 1", {}, "G*5e", "Open", 0, -1, nullptr},
      {"king move beside a pinned gold", "k3r4/9/9/9/9/9/4G4/9/4K4 b - 1", {}, "5i4i", "EscapePin", 6, 3, "KI"},
      {"rook facing the opponent's rook", "4k4/1r7/9/9/9/9/9/4R4/4K4 b - 1", {}, "5h8h", "RookDefense", 8, 0, "RookDefense"},
      {"rook defence only early", "4k4/1r7/9/9/9/9/9/4R4/4K4 b - 1", {}, "5h8h", "RookDefense", 9, -1, nullptr},
      {"king moving in check", "4k4/9/9/9/9/9/9/4r4/4K4 b - 1", {}, "5i4i", "KingEscape", 0, 6, "KING"},
      {"a quiet move that threatens mate in one", "8k/9/9/8P/9/9/9/9/K8 b G 1", {}, "1d1c", "Threatmate", 4, 2, "Tm"},
      {"a move that threatens nothing", "8k/9/9/8P/9/9/9/9/K8 b G 1", {}, "9i8i", "Threatmate", 4, -1, nullptr},
      {"a check never threatens mate", "8k/9/9/9/9/9/9/9/K8 b G 1", {}, "G*1b", "Threatmate", 0, -1, nullptr},
      {"a lance a pawn drop can block", "4k4/9/9/9/9/9/9/9/4K4 b Lp 1", {}, "L*5e", "BadLance", 0, 0, "WeakBadLance"},
      {"a lance drop with no pawn to block it", "4k4/9/9/9/9/9/9/9/4K4 b L 1", {}, "L*5e", "BadLance", 0, -1, nullptr},
      {"bigram: the opponent's move then the mover's, by file", "4k4/9/9/9/9/9/9/9/4K4 w G 1", {"5a4b"}, "G*4c", "BigramA!X", 0, (25 * 12 + 13) * 5 + 2, "BA(0,0)(0,1)!X2"},
      {"relative king file of a drop", "4k4/9/9/9/9/9/9/9/4K4 b S 1", {}, "S*2e", "KingRelAX", 0, ((3 * 10 + 9) * 14 + 11) * 8, "Xd3SILVER"},
      {"folded file of a promoted pawn", "k8/9/9/2P6/9/9/9/9/4K4 b - 1", {}, "7d7c+", "PositionX", 0, ((3 - 1) * 21 + 0) * 8, "PX3-PPAWNm"},
      {"white rank 9 counts as rank 1", "4k4/9/9/9/9/9/9/9/K8 w g 1", {}, "G*5i", "PositionY", 0, (0 * 21 + 2 * 9 - 11 + 1) * 8, "PY1-GOLDd"},
  };
  const rating::StandardFeatureSet& set = test::standardSet();
  for (const Example& e : examples) {
    SCOPED_TRACE(e.why);
    const test::RatedPosition p = test::playedPosition(e.sfen, e.history);
    // The move text names only squares or a dropped piece, so the position after history is needed
    // to fill in the moving and the captured piece.
    const Move m = record::usi::strToMove(e.move, p.state);
    const std::vector<Move> legal = test::legalMoves(p.state);
    // A mistyped row would otherwise be rated as if the move could be played. ASSERT leaves the
    // whole test, so the rows after a failing one do not run.
    ASSERT_NE(std::find(legal.begin(), legal.end(), m), legal.end()) << e.move << " is not legal";
    const int g = set.findGroup(e.group);
    // A negative answer means the name was not found, and it must not reach set.group.
    ASSERT_GE(g, 0) << e.group;
    const int index = set.group(g).matchingFeature(p.state, m, test::contextFor(p, e.progress));
    if (e.index < 0)
      EXPECT_LT(index, 0);
    else
      EXPECT_EQ(index, e.index);
    // The second condition keeps a negative index, already reported above, from becoming a huge
    // size_t.
    if (e.featureName && index >= 0) {
      EXPECT_EQ(set.group(g)[static_cast<size_t>(index)].name(), e.featureName);
    }
  }
}

}  // namespace
}  // namespace kiv
