// The quiescence generators: over positions of real and random games every
// move they list is a possible move, never a second unpromoted pawn on a
// file nor a piece that could not move again; the escapes are legal
// evasions; and the hand-built cases of each generator.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "checkmate/one_move_mate.h"
#include "eval/progress_eval.h"
#include "move_generator/move_test_util.h"
#include "search/quiescence_generator.h"
#include "search/search_test_util.h"
#include "support/brute_force.h"
#include "support/record_games.h"

namespace kiv::search {
namespace {

using state::NumEffectState;
using test::effectFromSfen;

template <Player P>
using Gen = QuiescenceGenerator<P>;

// Every generator of the side to move, by name.
template <Player P>
std::vector<std::pair<std::string, std::function<void(const NumEffectState&, MoveVector&)>>> generators() {
  // The pins depend on the position, so they are worked out at each call rather than once. The
  // entries that use this lambda capture it by value, because the returned functions outlive this
  // call and a reference to the local would dangle.
  const auto pins = [](const NumEffectState& s) { return s.pinnedOf(alt(P)); };
  return {
      {"capture<ROOK>", [](const NumEffectState& s, MoveVector& v) { Gen<P>::template capture<ROOK>(s, v); }},
      {"capture<BISHOP>", [](const NumEffectState& s, MoveVector& v) { Gen<P>::template capture<BISHOP>(s, v); }},
      {"capture<GOLD>", [](const NumEffectState& s, MoveVector& v) { Gen<P>::template capture<GOLD>(s, v); }},
      {"capture<SILVER>", [](const NumEffectState& s, MoveVector& v) { Gen<P>::template capture<SILVER>(s, v); }},
      {"capture<KNIGHT>", [](const NumEffectState& s, MoveVector& v) { Gen<P>::template capture<KNIGHT>(s, v); }},
      {"capture<LANCE>", [](const NumEffectState& s, MoveVector& v) { Gen<P>::template capture<LANCE>(s, v); }},
      {"capture<PAWN>", [](const NumEffectState& s, MoveVector& v) { Gen<P>::template capture<PAWN>(s, v); }},
      {"promotions", [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generatePromotions(s, pins(s), v); }},
      {"major drops", [](const NumEffectState& s, MoveVector& v) { Gen<P>::generateMajorDrops(s, v); }},
      {"bishop advances", [](const NumEffectState& s, MoveVector& v) { Gen<P>::generateSafeBishopAdvances(s, v); }},
      {"king moves", [](const NumEffectState& s, MoveVector& v) { Gen<P>::generateKingMoves(s, v); }},
      {"golds", [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generatePawnAttacksOnGolds(s, pins(s), v); }},
      {"silvers",
       [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generatePawnAttacksOnSilvers(s, pins(s), v); }},
      {"knights",
       [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generatePawnAttacksOnKnights(s, pins(s), v); }},
      {"checks",
       [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generateAttacksOnKingNeighbours(s, pins(s), v, false); }},
      {"king neighbours",
       [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generateKingNeighbourAttacks(s, pins(s), v); }},
      {"aligned", [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generateAlignedAttacks(s, pins(s), v); }},
      {"long pieces",
       [=](const NumEffectState& s, MoveVector& v) { Gen<P>::generateAttacksOnLongPieces(s, pins(s), v); }},
      {"defence", [](const NumEffectState& s, MoveVector& v) { Gen<P>::generateDefenseOfMinorPieces(s, v); }},
      {"safe piece moves",
       [](const NumEffectState& s, MoveVector& v) {
         // Goes through all 40 pieces by number and skips those in hand or owned by the opponent.
         // The moves of all the pieces gather in one list.
         for (int n = 0; n < 40; ++n)
           if (s.pieceOf(n).isOnBoardByOwner<P>()) Gen<P>::generateSafePieceMoves(s, s.pieceOf(n), v);
       }},
  };
}

// The checks shared by the generators that run out of check. `what` names the generator in the
// failure text.
void expectSound(const NumEffectState& s, const MoveVector& moves, const std::string& what) {
  for (Move m : moves) {
    // Fatal, because the checks below make sense only for a move that the position allows. It
    // leaves this function; the caller carries on with its next generator.
    ASSERT_TRUE(s.isPossibleMove(m)) << what << " " << record::usi::moveToAnnotatedUsi(m) << "\n" << s;
    const Player p = m.player();
    // A pawn pushed along its file already has its own bit set in the mask, so testing it would
    // report a second pawn that is not there. The type is the one after the move, so a promoting
    // pawn is not tested either.
    if (m.ptype() == PAWN && (m.isDrop() || m.from().x() != m.to().x())) {
      EXPECT_FALSE(s.isPawnMaskSet(p, m.to().x())) << what << " two pawns " << record::usi::moveToAnnotatedUsi(m);
    }
    // Also relies on the type after the move: a pawn that promotes on the last rank can move
    // again, while one that stays a pawn there cannot.
    EXPECT_FALSE(test::bruteDeadPiece(p, m.ptype(), m.to().y())) << what << " dead " << record::usi::moveToAnnotatedUsi(m);
  }
}

// Tests one position for the side P, which must be the side to move. In check, the two escape
// generators are held to full legality and nothing else runs; otherwise each named generator runs,
// followed by the two that need a move of the opponent as input.
template <Player P>
void checkAll(const NumEffectState& s, Move last = MOVE_INVALID) {
  if (s.inCheck(P)) {
    MoveVector escapes;
    Gen<P>::generateEscapes(s, escapes);
    MoveVector full;
    // The returned flag is ignored: it may report an escape that is not in the list, and here only
    // the listed moves are judged.
    Gen<P>::generateCheckEscapes(s, full, false);
    // The legal moves come from the brute-force rules, not from the generators under test, so an
    // error in the generators cannot hide itself.
    const std::vector<Move> legal = test::bruteLegalMoves(state::SimpleState(s));
    const std::set<Move> legalSet(legal.begin(), legal.end());
    for (Move m : escapes) EXPECT_TRUE(legalSet.count(m)) << "escape " << record::usi::moveToAnnotatedUsi(m) << "\n" << s;
    for (Move m : full) EXPECT_TRUE(legalSet.count(m)) << "check escape " << record::usi::moveToAnnotatedUsi(m);
    return;
  }
  for (auto& [name, generate] : generators<P>()) {
    // A fresh list for each generator, since they append; moves of an earlier one would otherwise
    // be reported under the wrong name.
    MoveVector moves;
    generate(s, moves);
    expectSound(s, moves, name);
  }
  Move mate = MOVE_INVALID;
  // Asks whether the opponent could mate in one from this very position. Only then is there a
  // threat to break, and the move found is the input of the generator.
  if (checkmate::OneMoveMate::findMate<alt(P)>(s, mate)) {
    MoveVector moves;
    Gen<P>::generateBreakThreatmate(s, mate, s.pinnedOf(alt(P)), moves);
    expectSound(s, moves, "break threatmate");
  }
  // Needs a real last move whose piece still stands on its destination. Positions without a game
  // behind them pass MOVE_INVALID and skip this block.
  if (last.isNormal() && s.pieceAt(last.to()).isOwnerOf(alt(P))) {
    PieceVector threatened;
    // The list of threatened pieces is worked out from the piece that has just moved. After a pawn
    // move it stays empty, and the generator has only `last` to go by.
    if (last.ptype() != PAWN) eval::ProgressEval::findThreats(s, last.to(), s.pieceAt(last.to()).ptypeO(), threatened);
    MoveVector moves;
    Gen<P>::generateThreatDefense(s, last, threatened, moves);
    expectSound(s, moves, "threat defence");
  }
}

// Turns the side to move, known at run time, into the template argument of checkAll.
void checkPosition(const NumEffectState& s, Move last = MOVE_INVALID) {
  if (s.turn() == BLACK)
    checkAll<BLACK>(s, last);
  else
    checkAll<WHITE>(s, last);
}

TEST(QuiescenceGenerator, EveryMovePossibleAlongGames) {
  const auto games = test::testGames(std::string(KIV_TEST_DATA) + "/record");
  // Must come before the walk through the games, where checkAll calls ProgressEval::findThreats.
  eval::ProgressEval::setUpValueTable();
  int n = 0;
  test::forEachPly(games, [&](const state::SimpleState& s, Move last) {
    // Takes every third ply to limit the work. The step is odd, so within a game the sampled
    // positions alternate between the two sides.
    if (++n % 3 == 0) checkPosition(NumEffectState(s), last);
  });
}

TEST(QuiescenceGenerator, EveryMovePossibleInRandomPositions) {
  // The fixed seed gives the same positions in each run, so a failure can be repeated.
  std::mt19937 rng(2525);
  for (int i = 0; i < 150; ++i) {
    state::SimpleState s = test::randomPosition(rng, 30 + i % 50);
    // Every second position is given to the other side, which yields positions that the random
    // play itself did not offer to that side.
    if (i % 2) s.setTurn(alt(s.turn()));
    const NumEffectState e(s);
    // Changing the turn can leave the side that is not to move in check, which cannot arise in
    // legal play; such positions are skipped.
    if (e.inCheck(alt(e.turn()))) continue;
    checkPosition(e);
  }
}

TEST(QuiescenceGenerator, MajorDropsFillTheEmptyCamp) {
  const NumEffectState b = effectFromSfen("9/9/9/9/4k4/9/9/9/4K4 b RB 1");
  MoveVector moves;
  Gen<BLACK>::generateMajorDrops(b, moves);
  // The king on 5e attacks nothing in ranks a to c, so all 27 camp squares are open to both
  // pieces: 27 * 2 = 54.
  ASSERT_EQ(moves.size(), 54u);
  // The order is fixed as well: rook before bishop on a square, then the next rank of the same
  // file. For WHITE below, the camp begins at rank 7, so the first drop is on (1, 7).
  EXPECT_EQ(moves[0].to(), Position(1, 1));
  EXPECT_EQ(moves[0].ptype(), ROOK);
  EXPECT_EQ(moves[1].ptype(), BISHOP);
  EXPECT_EQ(moves[2].to(), Position(1, 2));
  const NumEffectState w = effectFromSfen("4k4/9/9/9/4K4/9/9/9/9 w rb 1");
  moves.clear();
  Gen<WHITE>::generateMajorDrops(w, moves);
  ASSERT_EQ(moves.size(), 54u);
  EXPECT_EQ(moves[0].to(), Position(1, 7));
}

TEST(QuiescenceGenerator, CapturesOfADragonAndTheExceptedPiece) {
  // Black's gold attacks WHITE's dragon on 5e.
  const NumEffectState s = effectFromSfen("4k4/9/9/9/4+r4/4G4/9/9/K8 b - 1");
  MoveVector moves;
  Gen<BLACK>::capture<ROOK>(s, moves);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].to(), Position(5, 5));
  // The generators append, so the list is emptied before each further call to keep the counts
  // separate.
  moves.clear();
  Gen<BLACK>::captureExcept<ROOK>(s, moves, s.pieceAt(Position(5, 5)));
  EXPECT_EQ(moves.size(), 1u) << "a dragon is not the excepted unpromoted rook";
  const NumEffectState r = effectFromSfen("4k4/9/9/9/4r4/4G4/9/9/K8 b - 1");
  moves.clear();
  Gen<BLACK>::captureExcept<ROOK>(r, moves, r.pieceAt(Position(5, 5)));
  EXPECT_TRUE(moves.empty());
}

TEST(QuiescenceGenerator, LanceDropsBehindAPawnTakingADefendedBishop) {
  // The pawn on 5f takes the bishop on 5e, which the gold on 5d defends.
  const NumEffectState s = effectFromSfen("4k4/9/9/4g4/4b4/4P4/9/9/K8 b L 1");
  MoveVector moves;
  Gen<BLACK>::capture<BISHOP>(s, moves);
  // Fatal, because the lines below index the first two moves. They test the order, capture first
  // and then the lance drop on 5g, the square right behind the pawn's origin 5f.
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves[0].from(), Position(5, 6));
  EXPECT_TRUE(moves[1].isDrop());
  EXPECT_EQ(moves[1].ptype(), LANCE);
  EXPECT_EQ(moves[1].to(), Position(5, 7));
}

TEST(QuiescenceGenerator, DoubleCheckEscapesAreKingMoves) {
  const NumEffectState s = effectFromSfen("4k4/9/9/9/4r4/9/6b2/9/4K4 b G 1");
  ASSERT_TRUE(s.inCheck(BLACK));
  MoveVector moves;
  Gen<BLACK>::generateEscapes(s, moves);
  // The rook checks along the file and the bishop along the diagonal through 4h. A gold drop can
  // close only one of these lines, so none may be listed.
  for (Move m : moves) EXPECT_EQ(m.ptype(), KING);
}

// The cheap escapes by their rule, from the rules of the game alone: every
// evasion of the side to move (legal but for the pawn-drop mate, which the
// evasion generators do not test), with one drop per square, of the first
// droppable type of pawn, lance, knight, silver, gold, bishop, rook; kept
// when it is a king move, a capture, a board move onto a square the mover
// attacks twice or more, a drop onto a square the mover attacks, or a move
// or drop of an unpromoted pawn onto a square the opponent attacks twice or
// more. `pawnPromotions` counts the promoting pawn moves kept by the last
// condition alone.
std::vector<Move> escapesByRule(const state::SimpleState& simple, int& pawnPromotions) {
  const test::BruteBoard b(simple);
  const Player p = simple.turn();
  std::vector<Move> pseudo, evasions, out;
  test::brutePseudoMoves(b, pseudo);
  // The side to move must be in check: then its legal moves are exactly its evasions. The caller
  // passes only such positions.
  for (Move m : pseudo)
    if (test::bruteIsLegalIgnoringDropMate(b, m)) evasions.push_back(m);
  static constexpr Ptype dropOrder[] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
  const auto dropRank = [](Ptype t) { return std::find(std::begin(dropOrder), std::end(dropOrder), t) - dropOrder; };
  for (Move m : evasions) {
    const Position d = m.to();
    if (m.isDrop()) {
      // Looks for a legal drop of an earlier type on the same square. With pawn and gold in hand
      // the pawn wins, but where a pawn already stands on the file the pawn drop is not among the
      // evasions and the next type in order takes its place.
      bool cheaper = false;
      for (Move n : evasions) cheaper |= n.isDrop() && n.to() == d && dropRank(n.ptype()) < dropRank(m.ptype());
      if (cheaper) continue;
    }
    // The type before the move, so that a promoting pawn still counts as a pawn for the last
    // condition; m.ptype() would already be the promoted type.
    const Ptype moved = m.isDrop() ? m.ptype() : b.at(m.from()).ptype();
    // Counted before the move is made, so the piece about to move is one of its own side's
    // attackers. That is why a board move needs two, itself and a supporter, while a drop needs
    // one.
    const int own = test::bruteAttackCount(b, d, p), opp = test::bruteAttackCount(b, d, alt(p));
    const bool byCounts = moved == KING || b.at(d).isPiece() || (m.isDrop() ? own >= 1 : own >= 2);
    // On 2c of the first test position the pawn is the sole defender and White attacks twice: own
    // = 1 fails the count, opp = 2 keeps the block, promoting or not.
    const bool pawnBlock = moved == PAWN && opp >= 2;
    if (byCounts || pawnBlock) out.push_back(m);
    // Adds to the caller's running total and does not reset it, so the count covers all the
    // positions examined.
    if (!byCounts && pawnBlock && m.isPromotion()) ++pawnPromotions;
  }
  return out;
}

TEST(QuiescenceGenerator, EscapesAreTheCheapEvasionsTheirRuleKeeps) {
  std::vector<state::SimpleState> positions;
  // The bishop on 1b checks across 2c, which only the pawn on 2d defends
  // and White attacks twice; and the same turned round, colours swapped.
  const state::SimpleState blocked =
      test::fromSfen("r1k3s2/ls3gs1b/p2+B2p2/1p1P3P1/1n1N1KPp1/P1pp4p/LP2PP2P/1SP4GR/1N2GG1NL b L2P 1");
  positions.push_back(blocked);
  // The turned copy sends the same pawn blocks through the generator for WHITE. Each of the two
  // positions adds one promoting block, which the closing check for at least 2 relies on.
  positions.push_back(blocked.turnedAndSwapped());
  std::vector<test::RecordGame> games = test::testGames(std::string(KIV_TEST_DATA) + "/record");
  for (unsigned seed = 100; seed < 200; ++seed) games.push_back(test::randomGame(seed, 200));
  test::forEachPly(games, [&](const state::SimpleState& s, Move) {
    if (NumEffectState(s).inCheck()) positions.push_back(s);
  });
  std::mt19937 rng(7272);
  // `found` rises only when the side to move is in check, so the loop runs until 150 such
  // positions are collected, however many have to be drawn.
  for (int found = 0; found < 150;) {
    const state::SimpleState s = test::randomPosition(rng, 30 + found % 60);
    if (NumEffectState(s).inCheck()) positions.push_back(s), ++found;
  }
  int pawnPromotions = 0;
  for (const state::SimpleState& simple : positions) {
    const NumEffectState s(simple);
    MoveVector moves;
    if (s.turn() == BLACK)
      Gen<BLACK>::generateEscapes(s, moves);
    else
      Gen<WHITE>::generateEscapes(s, moves);
    const std::vector<Move> generated = test::toVector(moves), expected = escapesByRule(simple, pawnPromotions);
    // Sorting removes the order but keeps duplicates, so a move listed twice would fail. The first
    // position that differs ends the test.
    ASSERT_EQ(test::sorted(generated), test::sorted(expected)) << simple << test::difference(generated, expected);
  }
  // Guards against a run that tests too little: the first two positions and the 150 random ones
  // make 152, so at least 849 must come from the games.
  EXPECT_GT(positions.size(), 1000u);
  EXPECT_GE(pawnPromotions, 2) << "the promoting pawn blocks of the first two positions";
}

TEST(QuiescenceGenerator, CheckEscapesWithAFlightSquare) {
  const NumEffectState s = effectFromSfen("4k4/9/9/9/4r4/9/9/9/4K4 b - 1");
  MoveVector moves;
  // The king has a flight square, so the answer is true although no move is listed: nothing can
  // take the rook, and the flight itself is not written out.
  EXPECT_TRUE(Gen<BLACK>::generateCheckEscapes(s, moves, false));
  EXPECT_TRUE(moves.empty());
}

TEST(QuiescenceGenerator, AFullListIsNeverOverrun) {
  const NumEffectState s = effectFromSfen("9/9/9/4k4/9/9/9/9/4K4 b RB 1");
  MoveVector moves;
  while (moves.size() < 590) moves.push_back(MOVE_INVALID);
  // The king on 5d guards 4c, 5c and 6c, which leaves 24 squares and 48 possible drops. After 590
  // filler entries only 10 of them fit, and the list must stop at 600.
  Gen<BLACK>::generateMajorDrops(s, moves);
  EXPECT_EQ(moves.size(), 600u);
}

TEST(QuiescenceGenerator, DefenceOfARookAttackedByAGold) {
  // WHITE's gold on 5c attacks BLACK's undefended rook on 5d once.
  const NumEffectState s = effectFromSfen("k8/9/4g4/4R4/9/9/9/9/8K b P 1");
  MoveVector moves;
  Gen<BLACK>::generateDefenseOf(s, s.pieceAt(Position(5, 4)), moves, true);
  // Without this check the loop below would pass on an empty list and show nothing about the
  // support moves.
  EXPECT_FALSE(moves.empty()) << "support moves for a rook attacked by a gold";
  for (Move m : moves) EXPECT_NE(m.from(), Position(5, 4)) << "support only";
}

}  // namespace
}  // namespace kiv::search
