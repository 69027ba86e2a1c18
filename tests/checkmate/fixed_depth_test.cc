/*
 * Checks the fixed-depth mate search against a brute-force search that uses only the legal move
 * list. Problems from the data set are turned into states, searched at depth 2, and claimed mates
 * are replayed by the oracle with 3 plies, because depth 0 already recognises a mate in one. The
 * search plays moves on the caller's state, so several tests also compare that state with a copy
 * taken beforehand. Where the search may miss a mate because of its depth-1 estimate, helper
 * functions recompute the condition for that estimate and accept the miss only then. The remaining
 * tests use small hand-made positions to pin down escape lists, leaf answers, guide moves and the
 * capture test.
 */
#include "checkmate/fixed_depth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "checkmate/capture_checkmate.h"
#include "checkmate/fixed_depth_escape.h"
#include "checkmate/proof_pieces.h"
#include "hash/hash_state.h"
#include "mate_oracle.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;
using HState = hash::HashState<state::NumEffectState>;
using test::fromSfen;

// The position and its key are as they were before the call.
void expectUnchanged(const HState& s, const state::NumEffectState& before, const std::string& what) {
  EXPECT_TRUE(s == before) << what;
  // Compares a key built from the position with the key the state carries, so a key left behind by
  // an undone move shows up even when the board itself is right.
  EXPECT_EQ(hash::HashKey(s), s.hashKey()) << what;
  EXPECT_TRUE(s.checkConsistency(false)) << what;
}

// The fixed-depth defence node after a check answers from an estimate at
// depth 1 when the defender keeps many captures and king moves.
bool depthOneShortcut(state::NumEffectState& s, Player attacker) {
  // Expects the defender to move and in check from the attacker: the legal moves listed here are
  // the defender's replies.
  MoveVector moves;
  move_generator::listLegalMoves(s, moves);
  const Position king = s.kingSquare(alt(attacker));
  const PieceMask checkers = s.effectsOf(attacker, king);
  int captures = 0, kingMoves = 0;
  for (Move m : moves) {
    // A king move that takes the checker counts as a king move only, so no reply is counted twice.
    // In a double check the captures stay at zero, since taking one checker leaves the other.
    if (m.ptype() == KING) ++kingMoves;
    else if (checkers.countBit() == 1 && m.to() == s.pieceOf(checkers.lowestNumber()).square()) ++captures;
  }
  const int f = captures + kingMoves;
  const bool gs = s.hasPieceOnStand(attacker, GOLD) || s.hasPieceOnStand(attacker, SILVER);
  // With one checker, one capture and three king moves give f = 4 and the first condition holds.
  // Without a capture five king moves are needed, or six when the attacker has a gold or silver in
  // hand, as 6 - 1 = 5 is the first value above 4.
  return (checkers.countBit() == 1 && captures >= 1 && f >= 4) || f - (gs ? 1 : 0) > 4;
}

// Every mate in three of the side to move starts with a check after which
// the depth-1 estimate answers without searching.
bool everyMateHitsShortcut(state::NumEffectState& s) {
  MoveVector moves;
  move_generator::listLegalMoves(s, moves);
  const Player attacker = s.turn();
  // Stays true when no move mates, so the result says something only for a position known to have
  // a mate in three.
  bool all = true;
  for (Move m : moves) {
    bool mates = false, shortcut = false;
    auto f = [&](Position) {
      // The check itself is the first ply, which leaves 2 for the reply and the mating move. The
      // test for check comes first because the oracle takes an empty move list as mate without
      // asking whether the king is attacked.
      mates = s.inCheck() && test::bruteDefenderLoses(s, m, 2);
      // Has to run inside the callback, while the check is still on the board and the defender is
      // to move.
      if (mates) shortcut = depthOneShortcut(s, attacker);
    };
    test::playMove(s, m, f);
    if (mates && !shortcut) all = false;
  }
  return all;
}

class MateProblems : public ::testing::Test {
 protected:
  static const std::vector<test::MateProblem>& problems() {
    // GoogleTest creates a new fixture object for each test; the static local lets them all share
    // one reading of the file.
    static const std::vector<test::MateProblem> p = test::loadMateProblems();
    return p;
  }
};

TEST_F(MateProblems, DepthTwoProofsAreRealMatesAndShortMatesAreFound) {
  // A file that cannot be opened yields an empty list, and the loop below would then check
  // nothing.
  ASSERT_EQ(problems().size(), 150u);
  int proven = 0, shortFound = 0, shortcuts = 0;
  for (const auto& p : problems()) {
    const std::string what = "problem " + std::to_string(p.line) + " " + p.sfen;
    HState s(fromSfen(p.sfen));
    const state::NumEffectState before(s);
    FixedDepthCheckmateSearch search(s);
    Move best;
    const PDP r = search.searchCheckmate(2, best);
    expectUnchanged(s, before, what);
    EXPECT_GT(search.nodeCount, 0);
    PieceStand pieces;
    Move bestWithPieces;
    // Collecting proof pieces must not change the verdict, though it may choose another mating
    // move; that is why both moves are checked separately.
    const PDP rp = search.searchCheckmateWithProofPieces(2, bestWithPieces, pieces);
    expectUnchanged(s, before, what);
    EXPECT_EQ(r.isProven(), rp.isProven()) << what;
    if (r.isProven()) {
      ++proven;
      EXPECT_EQ(p.kind, "mate") << what;
      EXPECT_TRUE(test::bruteMoveMates(s, best, 3)) << what << " " << best;
      EXPECT_TRUE(test::bruteMoveMates(s, bestWithPieces, 3)) << what << " " << bestWithPieces;
      // The state is back at the root here, so its side to move is the attacker, and a proof
      // cannot need more than the attacker holds.
      EXPECT_TRUE(pieceStandCovers(PieceStand(s.turn(), s), pieces)) << what;
    }
    if (p.kind == "mate" && p.plies <= 3) {
      if (r.isProven()) {
        ++shortFound;
      } else {
        // A short mate may be missed only if each first move that mates runs into the depth-1
        // estimate; one mating move outside it should have been found.
        EXPECT_TRUE(everyMateHitsShortcut(s)) << what;
        ++shortcuts;
      }
    }
  }
  EXPECT_GE(proven, 26);
  // Each mate of at most three plies lands in exactly one of the two counters, so the sum is the
  // number of such problems. The bound below then allows at most four misses.
  EXPECT_EQ(shortFound + shortcuts, 26);
  EXPECT_GE(shortFound, 22);
}

// With the attacker's hand cut down to the proof pieces (the rest handed to
// the defender) the position is still a mate; with one piece more it stays
// proven.
TEST_F(MateProblems, ProofPiecesSuffice) {
  int checked = 0;
  for (const auto& p : problems()) {
    const std::string what = "problem " + std::to_string(p.line);
    const state::SimpleState original = fromSfen(p.sfen);
    state::NumEffectState s(original);
    const Player attacker = s.turn(), defender = alt(attacker);
    FixedDepthCheckmateSearch search(s);
    Move best;
    PieceStand pieces;
    if (!search.searchCheckmateWithProofPieces(2, best, pieces).isProven()) continue;
    ++checked;
    state::SimpleState reduced = original;
    // Hands over the surplus one piece at a time: with three pawns in hand and one in the proof, n
    // runs through 3 and 2 and two pawns change sides.
    for (Ptype t : PieceStandOrder)
      for (int n = reduced.countPiecesOnStand(attacker, t); n > static_cast<int>(pieces.count(t)); --n)
        reduced = reduced.withHandTransfer(attacker, defender, t);
    state::NumEffectState r(reduced);
    // Giving the surplus to the defender is the harder test, since it adds pieces to interpose as
    // well as taking them from the attacker.
    EXPECT_TRUE(test::bruteMates(r, 3)) << what << " proof pieces " << pieces;
    for (Ptype t : PieceStandOrder) {
      if (!original.hasPieceOnStand(defender, t)) continue;
      // The extra piece comes out of the defender's hand, so the number of pieces in the game
      // stays the same.
      state::NumEffectState more(original.withHandTransfer(defender, attacker, t));
      FixedDepthCheckmateSearch again(more);
      PieceStand morePieces;
      Move m;
      EXPECT_TRUE(again.searchCheckmateWithProofPieces(2, m, morePieces).isProven()) << what << " plus " << t;
      EXPECT_TRUE(pieceStandCovers(PieceStand(attacker, more), morePieces));
    }
  }
  EXPECT_GE(checked, 26);
}

TEST_F(MateProblems, NonMatesAreNeverProvenAndMirroredProblemsAgree) {
  for (const auto& p : problems()) {
    const std::string what = "problem " + std::to_string(p.line);
    const state::SimpleState original = fromSfen(p.sfen);
    // The turned position is the same problem with the colours exchanged, which puts both colour
    // variants of the search to the same task.
    state::NumEffectState s(original), m(original.turnedAndSwapped());
    FixedDepthCheckmateSearch a(s), b(m);
    Move ma, mb;
    const PDP ra = a.searchCheckmate(2, ma), rb = b.searchCheckmate(2, mb);
    if (p.kind != "mate") {
      EXPECT_FALSE(ra.isProven()) << what;
    }
    EXPECT_EQ(ra, rb) << what;
    // Equal node counts require the same amount of work for both colours, not just the same
    // verdict.
    EXPECT_EQ(a.nodeCount, b.nodeCount) << what;
    if (ra.isProven()) {
      // Squares correspond by a half turn: a move to 5b in one position matches a move to 5h in
      // the other.
      EXPECT_EQ(ma.to().rotate180(), mb.to()) << what;
      EXPECT_TRUE(test::bruteMoveMates(m, mb, 3)) << what;
    }
  }
}

// King steps, supported interpositions and the checked defence call in the
// defender's position after every check of every problem.
TEST_F(MateProblems, EscapeListsMatchTheLegalMoves) {
  for (const auto& p : problems()) {
    state::NumEffectState s(fromSfen(p.sfen));
    MoveVector moves;
    move_generator::listLegalMoves(s, moves);
    for (Move check : moves) {
      auto f = [&](Position) {
        if (!s.inCheck()) return;
        MoveVector legal;
        move_generator::listLegalMoves(s, legal);
        // Sets of encoded moves make the comparison independent of the order in which the two
        // generators list them.
        std::set<unsigned> kingLegal, all;
        for (Move m : legal) {
          all.insert(m.intValue());
          if (m.ptype() == KING) kingLegal.insert(m.intValue());
        }
        MoveVector steps;
        const Player d = s.turn();
        const Piece king = s.kingPiece(d);
        uint32_t flags = 0;
        if (d == BLACK) {
          kingEscapeMoves<BLACK>(s, king, steps);
          kingLibertyFlags<BLACK>(flags, s, king.square());
        } else {
          kingEscapeMoves<WHITE>(s, king, steps);
          kingLibertyFlags<WHITE>(flags, s, king.square());
        }
        std::set<unsigned> got;
        for (Move m : steps) got.insert(m.intValue());
        EXPECT_EQ(got, kingLegal) << p.line << " " << check;
        // Each king step has its own bit in the flags, so the number of set bits must equal the
        // number of legal king moves.
        EXPECT_EQ(__builtin_popcount(flags), static_cast<int>(kingLegal.size()));
        const PieceMask checkers = s.effectsOf(alt(d), king.square());
        // Only a single check can be answered by interposing; against two checkers a block stops
        // one line at most.
        if (checkers.countBit() == 1) {
          MoveVector blocks;
          const Position c = s.pieceOf(checkers.lowestNumber()).square();
          if (d == BLACK) blockingMoves<BLACK>(s, king, c, blocks);
          else blockingMoves<WHITE>(s, king, c, blocks);
          // Checked in one direction only: each listed block must be legal, but legal blocks may
          // be absent from the list.
          for (Move m : blocks) EXPECT_TRUE(all.count(m.intValue())) << p.line << " " << m;
        }
      };
      test::playMove(s, check, f);
    }
  }
}

// Two rooks check at once; each x-rays one square behind the king. Both
// numberings of the rooks occur among the cases.
TEST(KingEscapes, EveryLongCheckerBlocksTheSquareBehindTheKing) {
  // In the first position the rooks on 5a and 1e attack the king on 5e. The squares 5f and 6e look
  // shielded by the king, but once it steps there the line is open and it is still in check; only
  // the four diagonal steps remain.
  for (const char* sfen : {"4R4/9/9/9/4k3R/9/9/9/9 w - 1", "9/9/9/9/R3k4/9/9/9/4R4 w - 1",
                           "4R4/9/9/9/R3k4/9/9/9/9 w - 1", "9/9/9/9/4k3R/9/9/9/4R4 w - 1",
                           "8B/9/9/9/4k4/9/9/9/B8 w - 1", "9/9/9/9/4k4/9/9/9/4L4 w - 1"}) {
    state::NumEffectState s(fromSfen(sfen));
    ASSERT_TRUE(s.inCheck()) << sfen;
    MoveVector steps, legal;
    kingEscapeMoves<WHITE>(s, s.kingPiece(WHITE), steps);
    move_generator::listLegalMoves(s, legal);
    std::set<unsigned> a, b;
    for (Move m : steps) a.insert(m.intValue());
    for (Move m : legal)
      if (m.ptype() == KING) b.insert(m.intValue());
    EXPECT_EQ(a, b) << sfen;
  }
}

TEST(FixedDepth, PositionsOutsideThePremisesAnswerNoCheckmate) {
  // No defender king at all.
  {
    state::NumEffectState s(fromSfen("9/9/9/9/4K4/9/9/9/9 b G 1"));
    FixedDepthCheckmateSearch search(s);
    Move best;
    PieceStand pieces;
    EXPECT_EQ(search.searchCheckmate(2, best), PDP::NoCheckmate());
    EXPECT_EQ(search.searchCheckmate(0, best), PDP::NoCheckmate());
    EXPECT_EQ(search.searchCheckmateWithProofPieces(2, best, pieces), PDP::NoCheckmate());
    EXPECT_EQ(search.searchCheckmateWithGuide(2, best, pieces), PDP::NoCheckmate());
    // The escape search is asked with the defender to move, so the turn is handed to White first.
    s.changeTurn();
    EXPECT_EQ(search.searchEscape(MOVE_INVALID, 2), PDP::NoCheckmate());
    EXPECT_EQ(search.searchEscape(MOVE_INVALID, 0), PDP::NoCheckmate());
    EXPECT_EQ(search.searchAfterDefenseMove(Move(Position(5, 1), GOLD, WHITE), 0), PDP::NoCheckmate());
  }
  // The defender is not in check: never NoEscape.
  {
    state::NumEffectState s(fromSfen("4k4/9/9/9/9/9/9/9/4K4 w - 1"));
    FixedDepthCheckmateSearch search(s);
    for (int depth : {0, 1, 2}) EXPECT_EQ(search.searchEscape(MOVE_INVALID, depth), PDP::NoCheckmate()) << depth;
  }
}

TEST(FixedDepth, LeavesAndDepthOneEstimates) {
  struct Case {
    const char* sfen;
    // The last move decides between the pawn-drop result and an ordinary mate: the same board
    // gives PawnCheckmate after a drop on 5b and NoEscape after a pawn push to it.
    Move last;
    int depth;
    PDP expected;
  };
  const Move pawnDrop(Position(5, 2), PAWN, BLACK);
  const Case cases[] = {
      // A protected pawn dropped in front of a king with no escape.
      {"3nkn3/4P4/4G4/9/9/9/9/9/9 w - 1", pawnDrop, 0, PDP::PawnCheckmate()},
      {"3nkn3/4P4/4G4/9/9/9/9/9/9 w - 1", pawnDrop, 1, PDP::PawnCheckmate()},
      // The same check by a pawn that moved.
      {"3nkn3/4P4/4G4/9/9/9/9/9/9 w - 1", Move(Position(5, 3), Position(5, 2), PAWN, PTYPE_EMPTY, false, BLACK), 0,
       PDP::NoEscape()},
      // Only escape: take the unprotected checker (counted once).
      {"3nkn3/4G4/9/9/9/9/9/9/9 w - 1", MOVE_INVALID, 0, PDP(1, 1)},
      // A knight check with one capture and three king moves: estimated, not searched.
      {"4k4/3p1g3/5N3/9/9/9/9/9/9 w - 1", MOVE_INVALID, 1, PDP(4, 1)},
      // The defender can take the attacker's king.
      {"4k4/4K4/9/9/9/9/9/9/9 w - 1", MOVE_INVALID, 2, PDP::NoCheckmate()},
  };
  for (const Case& c : cases) {
    state::NumEffectState s(fromSfen(c.sfen));
    FixedDepthCheckmateSearch search(s);
    EXPECT_EQ(search.searchEscape(c.last, c.depth), c.expected) << c.sfen << " depth " << c.depth;
    // One node means the answer came from the defence node itself. For the knight check, one
    // capture plus three king moves give the 4 in PDP(4, 1) without trying any of them.
    EXPECT_EQ(search.nodeCount, 1) << c.sfen;
  }
}

TEST(FixedDepth, AttackLeafAndNodeCount) {
  // A gold drop mates in one; at depth 0 it is found by the immediate test.
  state::NumEffectState s(fromSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1"));
  FixedDepthCheckmateSearch search(s);
  Move best;
  EXPECT_EQ(search.searchCheckmate(0, best), PDP::Checkmate());
  EXPECT_EQ(best, Move(Position(5, 2), GOLD, BLACK));
  EXPECT_EQ(search.nodeCount, 1);
  PieceStand pieces;
  Move m;
  EXPECT_TRUE(search.searchCheckmateWithProofPieces(2, m, pieces).isProven());
  EXPECT_EQ(pieces.count(GOLD), 1u);
  // Adding one gold to the flags of an empty stand gives the exact expected value, so any further
  // piece in the proof would fail here.
  EXPECT_EQ(pieces.getFlags(), PieceStand().getFlags() + (1u << PieceStand::shift(GOLD)));
  // No check at all: an estimate at depth 0, NoCheckmate deeper.
  state::NumEffectState quiet(fromSfen("4k4/9/9/9/9/9/9/9/4K4 b - 1"));
  FixedDepthCheckmateSearch q(quiet);
  // Depth 0 only tests for an immediate mate and leaves the rest open; from depth 1 the absence of
  // any check is a disproof.
  EXPECT_FALSE(q.searchCheckmate(0, best).isSolved());
  EXPECT_EQ(q.searchCheckmate(1, best), PDP::NoCheckmate());
}

TEST(FixedDepth, GuideMoveIsTriedFirstAndRewritten) {
  // 2-ply problem: the guide G*5b mates; a stale capture field is refreshed.
  state::NumEffectState s(fromSfen("4k4/9/4P4/9/9/9/9/9/9 b G 1"));
  FixedDepthCheckmateSearch search(s);
  PieceStand pieces;
  Move guide(Position(5, 2), GOLD, BLACK);
  // The guide is both input and output: the search reads it as a suggestion and leaves the mating
  // move in it.
  EXPECT_EQ(search.searchCheckmateWithGuide(2, guide, pieces), PDP::Checkmate());
  EXPECT_EQ(guide, Move(Position(5, 2), GOLD, BLACK));
  // An impossible guide falls back to the plain search.
  Move bogus(Position(1, 1), Position(1, 2), ROOK, PTYPE_EMPTY, false, BLACK);
  EXPECT_EQ(search.searchCheckmateWithGuide(2, bogus, pieces), PDP::Checkmate());
  // The oracle rejects illegal moves, so this passes only if the impossible rook move was replaced
  // by a real mating move.
  EXPECT_TRUE(test::bruteMoveMates(s, bogus, 3));
}

TEST_F(MateProblems, CheckmateIfCaptureAgreesWithBruteForce) {
  int positive = 0;
  for (const auto& p : problems()) {
    HState s(fromSfen(p.sfen));
    const state::NumEffectState before(s);
    // Saved before any move is played, because the turn has changed inside the callbacks.
    const Player mover = s.turn();
    EXPECT_FALSE(everyCaptureLeadsToCheckmate(s, Move::PASS(mover), 0));
    MoveVector moves;
    move_generator::listLegalMoves(s, moves);
    for (Move m : moves) {
      const bool answer = everyCaptureLeadsToCheckmate(s, m, 0);
      expectUnchanged(s, before, p.sfen);
      if (!answer) continue;
      ++positive;
      auto f = [&](Position) {
        // The opponent must attack the target square; a move that nothing can take must not get a
        // yes merely because there is no capture to refute it.
        EXPECT_TRUE(s.hasEffectAt(alt(mover), m.to())) << p.line << " " << m;
        MoveVector replies;
        move_generator::listLegalMoves(s, replies);
        for (Move r : replies) {
          if (r.to() != m.to()) continue;
          bool mated = false;
          // After the capture the original mover is to move again, and one ply matches the depth 0
          // passed to the function under test.
          auto g = [&](Position) { mated = test::bruteMates(s, 1); };
          test::playMove(s, r, g);
          EXPECT_TRUE(mated) << p.line << " " << m << " " << r;
        }
      };
      test::playMove(s, m, f);
    }
  }
  EXPECT_GT(positive, 0);
}

}  // namespace
}  // namespace kiv::checkmate
