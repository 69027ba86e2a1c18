// Legal moves: published move-path counts, a brute-force enumeration over
// random positions, and the pawn-drop mate rule.
#include <gtest/gtest.h>

#include <random>

#include "move_generator/evasion.h"
#include "move_generator/legal_moves.h"
#include "move_generator/piece_moves.h"
#include "move_test_util.h"

namespace kiv {
namespace {

using move_generator::listLegalMoves;
using state::NumEffectState;
using state::SimpleState;

// Keeps the generator's own order in the returned vector, which expectGeneratorOrder and the
// escape comparison below rely on.
std::vector<Move> legal(const NumEffectState& s) {
  MoveVector v;
  listLegalMoves(s, v);
  return test::toVector(v);
}

// The last ply is counted from the list size instead of being played, so depth 1 costs one
// generation. Depth must be at least 1, because 1 is the value that ends the recursion.
uint64_t perft(const NumEffectState& s, int depth) {
  MoveVector v;
  listLegalMoves(s, v);
  if (depth == 1) return v.size();
  uint64_t n = 0;
  for (Move m : v) {
    // Each move is played on a fresh copy, so the siblings all start from the same s and nothing
    // has to be taken back.
    NumEffectState next = s;
    next.makeMove(m);
    n += perft(next, depth - 1);
  }
  return n;
}

TEST(LegalMoves, EvenGameMovePathCounts) {
  const NumEffectState s{SimpleState(state::HIRATE)};
  EXPECT_EQ(perft(s, 1), 30u);
  EXPECT_EQ(perft(s, 2), 900u);
  EXPECT_EQ(perft(s, 3), 25470u);
  EXPECT_EQ(perft(s, 4), 719731u);
}

// Same recursion as perft, but on the brute-force board and its own move list, so it can supply
// the expected count for cases that carry none.
uint64_t brutePerft(const test::BruteBoard& b, int depth) {
  const std::vector<Move> moves = test::bruteLegalMoves(b);
  if (depth == 1) return moves.size();
  uint64_t n = 0;
  for (Move m : moves) {
    test::BruteBoard next = b;
    test::brutePlay(next, m);
    n += brutePerft(next, depth - 1);
  }
  return n;
}

// Positions with pieces out of play read into a state that held the even
// game before, as the perft program does: nothing of the old position may
// survive. Counts are published ones, or the brute-force count (0).
TEST(LegalMoves, MovePathCountsOfPositionsReadIntoAUsedState) {
  // The bare-king counts can be checked by hand. Black's king has 5 moves on the back rank: 2 stay
  // there and 3 step up. White then has 5 replies, and black's next move has 5 choices from the
  // back rank or 8 from the rank above, so depth 3 gives 5 * (2 * 5 + 3 * 8) = 170.
  struct Case {
    const char* sfen;
    int depth;
    uint64_t count;
  } cases[] = {
      {"4k4/9/9/9/9/9/9/9/4K4 b - 1", 1, 5},
      {"4k4/9/9/9/9/9/9/9/4K4 b - 1", 3, 170},
      {"8k/9/9/9/9/9/9/9/K8 b RB 1", 2, 0},
      {"9/9/3k5/9/9/9/5K3/9/9 w 2r2b4g4s4n4l18p 1", 2, 3842},
      {"7nl/7k1/6ppp/9/9/9/9/9/5R3 b Sr2b4g3s3n3l15p 1", 2, 0},
      {"7nl/7k1/6ppp/9/9/9/9/9/5R3 b Sr2b4g3s3n3l15p 1", 3, 1511847},
  };
  for (const Case& c : cases) {
    // The even game is loaded first on purpose: applyPosition has to replace every square, hand
    // and turn, which a freshly emptied state would not show.
    SimpleState s(state::HIRATE);
    record::usi::applyPosition(std::string("sfen ") + c.sfen, s);
    EXPECT_EQ(s, test::fromSfen(c.sfen)) << c.sfen;
    const uint64_t expected = c.count ? c.count : brutePerft(test::BruteBoard(s), c.depth);
    EXPECT_EQ(perft(NumEffectState(s), c.depth), expected) << c.sfen << " depth " << c.depth;
  }
}

// Compares the whole list as well as its size, so a missing move cannot be hidden by an extra one.
TEST(LegalMoves, PositionWith593Moves) {
  const SimpleState simple = test::fromSfen("R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1");
  const std::vector<Move> moves = legal(NumEffectState(simple));
  EXPECT_EQ(moves.size(), 593u);
  EXPECT_EQ(test::sorted(moves), test::sorted(test::bruteLegalMoves(simple)));
}

// Kind order of the board generator: pawns, lances, knights, silvers,
// golds, bishops, rooks, king.
int kindRank(int number) {
  // The order of these tests matters: lances (32 to 35) and kings (30, 31) must be picked out
  // before the test against 38, which then stands for 36 and 37 alone.
  if (number < 18) return 0;
  if (number >= 32 && number < 36) return 1;
  if (number < 22) return 2;
  if (number < 26) return 3;
  if (number < 30) return 4;
  if (number < 32) return 7;
  if (number < 38) return 5;
  return 6;
}

// Board moves grouped by piece in kind order, then drops in the drop order.
void expectGeneratorOrder(const SimpleState& s, const std::vector<Move>& moves) {
  size_t i = 0;
  int last = -1;
  for (; i < moves.size() && !moves[i].isDrop(); ++i) {
    const int n = s.pieceAt(moves[i].from()).number();
    // Piece numbers stay below 64, so the kind decides first and the number second. Lance 32 gets
    // 1 * 64 + 32 = 96 and knight 18 gets 2 * 64 + 18 = 146, so the lance comes first despite its
    // higher number. Equal keys are accepted below because one piece may have several moves.
    const int key = kindRank(n) * 64 + n;
    ASSERT_GE(key, last) << "board moves out of order at " << i << "\n" << s;
    last = key;
  }
  int lastDrop = -1;
  for (; i < moves.size(); ++i) {
    ASSERT_TRUE(moves[i].isDrop()) << "board move after a drop\n" << s;
    const Position to = moves[i].to();
    // Ranks count from the mover's far side, so white's order is mirrored by rank. Files run from
    // 9 down to 1 for both players.
    const int r = s.turn() == BLACK ? to.y() : 10 - to.y();
    int typeRank = 0;
    while (PieceStandOrder[typeRank] != moves[i].ptype()) ++typeRank;
    // File, then rank, then hand type. The factor 8 leaves room for the seven hand types, and the
    // factor 10 for ranks 1 to 9. A first-type drop on (9, 1) by black gives 8, on (9, 2) 16 and
    // on (8, 1) 88. The comparison is strict because a square and type may occur once.
    const int key = ((9 - to.x()) * 10 + r) * 8 + typeRank;
    ASSERT_GT(key, lastDrop) << "drops out of order\n" << s;
    lastDrop = key;
  }
}

// The ASSERT macros return from this helper alone, so callers must test HasFatalFailure to stop
// their own loops.
void expectLegalMatchesBruteForce(const SimpleState& simple) {
  const NumEffectState s(simple);
  const std::vector<Move> moves = legal(s);
  const std::vector<Move> expected = test::bruteLegalMoves(simple);
  ASSERT_FALSE(test::hasDuplicates(moves)) << simple;
  ASSERT_EQ(test::sorted(moves), test::sorted(expected)) << simple << test::difference(moves, expected);
  // hasLegalMove has to agree with the oracle on every position that passes through here, in check
  // or not.
  ASSERT_EQ(move_generator::hasLegalMove(s), !expected.empty()) << simple;
  if (s.inCheck()) {
    // In check: the escapes in their order, illegal pawn-drop mates left out.
    MoveVector evasions;
    move_generator::generateCheckEvasions(s, evasions);
    // Only escapes that are also in the legal list are kept, in escape order. Equality with moves
    // then shows both that no legal move is absent from the escapes and that the order was
    // preserved.
    std::vector<Move> filtered;
    for (Move m : evasions)
      if (std::find(moves.begin(), moves.end(), m) != moves.end()) filtered.push_back(m);
    ASSERT_EQ(moves, filtered) << simple;
  } else {
    expectGeneratorOrder(simple, moves);
  }
}

TEST(LegalMoves, MatchBruteForceOnRandomPositions) {
  std::mt19937 rng(2024);
  int inCheck = 0;
  for (int i = 0; i < 250; ++i) {
    // The second argument runs through 15 to 89: 15, 22, 29 and so on, wrapping at i = 11 to 15 +
    // 77 % 75 = 17.
    const SimpleState s = test::randomPosition(rng, 15 + (i * 7) % 75);
    inCheck += test::bruteInCheck(test::BruteBoard(s), s.turn());
    expectLegalMatchesBruteForce(s);
    ASSERT_FALSE(HasFatalFailure()) << "position " << i;
  }
  // Guards the escape branch of the helper, which would go untested if hardly any position were in
  // check.
  EXPECT_GT(inCheck, 20);
}

TEST(LegalMoves, MatchBruteForceAlongRandomGames) {
  // Positions reached by play complement the random setups above; the fixed seeds make a failure
  // repeatable.
  for (unsigned seed = 1; seed <= 3; ++seed)
    for (const SimpleState& s : test::randomGamePositions(seed, 90)) {
      expectLegalMatchesBruteForce(s);
      ASSERT_FALSE(HasFatalFailure());
    }
}

TEST(LegalMoves, MatchBruteForceAroundPawnDropMates) {
  std::mt19937 rng(99);
  int mates = 0;
  for (int i = 0; i < 1500; ++i) {
    const SimpleState s = test::pawnDropMateCandidate(rng);
    const test::BruteBoard b(s);
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) {
        const Move m(Position(x, y), PAWN, s.turn());
        // The two oracle calls differ in the mate rule alone, so a drop that passes the first and
        // fails the second is a mating pawn drop.
        if (b.at(x, y).isEmpty() && test::bruteIsLegalIgnoringDropMate(b, m) && !test::bruteIsLegal(b, m)) ++mates;
      }
    expectLegalMatchesBruteForce(s);
    ASSERT_FALSE(HasFatalFailure()) << "position " << i;
  }
  // Without this lower bound the test could pass on positions where the rule never applies.
  EXPECT_GE(mates, 30);
}

bool contains(const std::vector<Move>& v, Move m) { return std::find(v.begin(), v.end(), m) != v.end(); }

TEST(LegalMoves, PawnDropMate) {
  struct Case {
    const char* sfen;
    Position drop;
    bool legal;
    const char* why;
  };
  // In the first case the silver on (2, 3) supports the pawn and covers (2, 2), while the knight
  // on (3, 3) covers (2, 1), so the king on (1, 1) has no reply. Without the knight, as in the
  // second case, (2, 1) is free and the drop is legal.
  const Case cases[] = {
      {"8k/9/6NS1/9/9/9/9/9/K8 b P 1", Position(1, 2), false, "corner king, every neighbour covered"},
      {"8k/9/7S1/9/9/9/9/9/K8 b P 1", Position(1, 2), true, "free neighbour"},
      {"8k/9/9/9/9/9/9/9/K8 b P 1", Position(1, 2), true, "unsupported pawn"},
      {"7gk/9/6NS1/9/9/9/9/9/K8 b P 1", Position(1, 2), true, "a gold can take the pawn"},
      {"4R2gk/9/6NS1/9/9/9/9/9/K8 b P 1", Position(1, 2), false, "the gold is pinned"},
      {"4k4/R8/2N3N2/9/9/9/9/9/K8 b P 1", Position(5, 2), true, "the pawn cuts the rook's line to 4b"},
      {"4k4/R8/2N2GN2/9/9/9/9/9/K8 b P 1", Position(5, 2), false, "4b covered twice"},
      {"8k/9/9/9/9/9/1sn6/9/K8 w p 1", Position(9, 8), false, "white drops mate on black's corner king"},
      {"8k/9/9/9/9/9/2n6/9/K8 w p 1", Position(9, 8), true, "white's pawn unsupported"},
      // In check: the only interposition is a pawn drop that mates.
      {"4kb2R/9/2N1G4/2K6/9/9/9/9/9 b P 1", Position(5, 2), false, "interposing pawn drop mates"},
  };
  for (const Case& c : cases) {
    const SimpleState simple = test::fromSfen(c.sfen);
    const Move m(c.drop, PAWN, simple.turn());
    const std::vector<Move> moves = legal(NumEffectState(simple));
    EXPECT_EQ(contains(moves, m), c.legal) << c.why;
    EXPECT_EQ(test::sorted(moves), test::sorted(test::bruteLegalMoves(simple))) << c.why;
  }
  // The escape generator itself passes the mating interposition.
  const NumEffectState s(test::fromSfen("4kb2R/9/2N1G4/2K6/9/9/9/9/9 b P 1"));
  // The bishop on (4, 1) checks the king on (7, 4) through (5, 2). It could take the pawn dropped
  // there, but the rook on (1, 1) pins it to its own king, so the drop mates. listLegalMoves must
  // therefore filter the escapes, not pass them on.
  ASSERT_TRUE(s.inCheck());
  MoveVector evasions;
  move_generator::generateCheckEvasions(s, evasions);
  EXPECT_TRUE(contains(test::toVector(evasions), Move(Position(5, 2), PAWN, BLACK)));
}

TEST(LegalMoves, PinsAndKingSteps) {
  // A black rook pinned on its file by a white lance keeps its file moves.
  const SimpleState pinned = test::fromSfen("4k4/4l4/9/9/9/4R4/9/9/4K4 b - 1");
  const std::vector<Move> moves = legal(NumEffectState(pinned));
  const Position rook(5, 6);
  for (Move m : moves)
    if (m.from() == rook) {
      EXPECT_EQ(m.to().x(), 5) << m;
    }
  // A move carries the piece type after the move, so the promoting capture is written with PROOK
  // and the plain one with ROOK.
  EXPECT_TRUE(contains(moves, Move(rook, Position(5, 2), PROOK, LANCE, true, BLACK)));
  EXPECT_TRUE(contains(moves, Move(rook, Position(5, 2), ROOK, LANCE, false, BLACK)));
  EXPECT_TRUE(contains(moves, Move(rook, Position(5, 8), ROOK, PTYPE_EMPTY, false, BLACK)));
  // A bishop pinned on a file has no move at all.
  const SimpleState bishop = test::fromSfen("4k4/4l4/9/9/9/4B4/9/9/4K4 b - 1");
  for (Move m : legal(NumEffectState(bishop))) EXPECT_NE(m.from(), Position(5, 6)) << m;
  // With a second piece between, the rook is free.
  const SimpleState free = test::fromSfen("4k4/4l4/9/4p4/9/4R4/9/9/4K4 b - 1");
  int sideways = 0;
  for (Move m : legal(NumEffectState(free))) sideways += m.from() == rook && m.to().x() != 5;
  // Files 1 to 4 and 6 to 9 on rank 6. The rank lies outside the promotion zone, so each
  // destination counts once.
  EXPECT_EQ(sideways, 8);
}

// The positions where the quick signs of a legal move fail, and the answer
// comes from the full list.
TEST(LegalMoves, HasLegalMoveWhenNoQuickSignShows) {
  struct Case {
    const char* sfen;
    bool has;
    const char* why;
  };
  // In the first case the gold on (9, 7) covers (9, 8) and (8, 8), and the silver on (7, 8) covers
  // (8, 9). Black is not in check but has no move, and the pawn in hand is white's. The pin cases
  // add a bishop on the diagonal through (8, 8), so only a piece that can step to (7, 7) has a
  // move.
  const Case cases[] = {
      {"9/8k/9/9/9/9/g8/2s6/K8 b p 1", false, "the king is boxed in and nothing else moves"},
      {"8k/6S2/8G/9/9/9/9/K8/9 w P 1", false, "the same for WHITE"},
      {"9/8k/9/9/9/9/g8/2s6/K8 b P 1", true, "a pawn drop"},
      {"9/8k/9/9/9/9/g8/2s6/K8 b N 1", true, "a knight drop"},
      {"9/8k/9/9/4b4/9/g8/1Gs6/K8 b - 1", true, "the pinned gold steps along the pin"},
      {"9/8k/9/9/4b4/9/g8/1Ss6/K8 b - 1", true, "the pinned silver too"},
      {"9/8k/9/9/4b4/9/g8/1Rs6/K8 b - 1", false, "a pinned rook has no diagonal move"},
      {"9/8k/9/9/9/9/gs7/PL7/K8 b - 1", true, "the pawn takes the gold"},
      {"9/8k/9/9/9/9/g8/2s6/K8 w - 1", true, "WHITE to move"},
      // In check there is no quick sign: the escapes decide.
      {"9/8k/9/9/9/9/1s7/g8/K8 b - 1", false, "mated"},
      {"9/8k/9/9/9/9/9/g8/K8 b - 1", true, "the king takes the gold"},
  };
  for (const Case& c : cases) {
    const SimpleState simple = test::fromSfen(c.sfen);
    const NumEffectState s(simple);
    // Checks the table itself against the oracle first, so a wrong entry is not mistaken for a
    // generator error.
    EXPECT_EQ(test::bruteLegalMoves(simple).empty(), !c.has) << c.why;
    EXPECT_EQ(move_generator::hasLegalMove(s), c.has) << c.why;
    // The version with the player as template argument must give the same answer as the one that
    // reads the turn.
    EXPECT_EQ(s.turn() == BLACK ? move_generator::hasLegalMove<BLACK>(s) : move_generator::hasLegalMove<WHITE>(s),
              c.has)
        << c.why;
  }
}

TEST(LegalMoves, AppendsBehindExistingMoves) {
  const NumEffectState s{SimpleState(state::HIRATE)};
  MoveVector v;
  // A marker entry: the list must grow to 1 + 30 moves with the marker still in front.
  v.push_back(MOVE_INVALID);
  listLegalMoves(s, v);
  ASSERT_EQ(v.size(), 31u);
  EXPECT_EQ(v[0], MOVE_INVALID);
}

TEST(LegalMoves, FullHandsAndManyPiecesFitTheBuffer) {
  // Many board moves and a full hand of drops together.
  const SimpleState s = test::fromSfen("k8/9/9/4R4/9/2B3B2/9/9/4K3R b GSNLP2g3s3n3l17p 1");
  // All board moves and drops go through one MoveVector inside legal(), so the comparison below
  // also shows that none was lost for lack of room.
  const std::vector<Move> moves = legal(NumEffectState(s));
  EXPECT_EQ(test::sorted(moves), test::sorted(test::bruteLegalMoves(s)));
}

}  // namespace
}  // namespace kiv
