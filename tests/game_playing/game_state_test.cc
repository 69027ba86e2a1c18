/*
 * Plays, passes, takes back and refuses moves on a position history and on a whole game, then
 * compares what is left with hash keys or positions noted beforehand. The history tests watch when
 * the current position goes out of date: a popped move marks it dirty and the next read of state()
 * rebuilds it, so isDirty() has to be asked before state(). The game tests check that the
 * position, the hash history, the move values and the move count stay in step. Move classification
 * is checked twice, against a table of named cases and against slow brute-force rules. Repetition
 * verdicts come from replaying a four-move cycle three times.
 */
#include "game_playing/game_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "game_test_util.h"
#include "hash/hash_key.h"
#include "support/brute_force.h"
#include "support/placed_position.h"

namespace kiv::game_playing {
namespace {

using test::csaMove;
using test::fromSfen;
using test::placedPosition;

const state::SimpleState hirate{state::HIRATE};

TEST(PositionHistoryTest, DefaultStartsFromTheEvenGameWithBlackToMove) {
  PositionHistory history;
  EXPECT_TRUE(static_cast<const state::SimpleState&>(history.state()) == hirate);
  EXPECT_EQ(history.state().turn(), BLACK);
  EXPECT_FALSE(history.isDirty());
}

TEST(PositionHistoryTest, PassAndTakeBackWithoutRebuild) {
  PositionHistory history;
  history.push(csaMove(history.state(), "+7776FU"));
  // Taken with WHITE to move, after one BLACK move. The pass hands the turn to BLACK, and popPass
  // has to bring back this same key.
  const hash::HashKey before(history.state());
  history.pushPass();
  EXPECT_EQ(history.state().turn(), BLACK);
  history.popPass();
  // Asked before state() is read again, because a read rebuilds a dirty position and would hide a
  // popPass that left one.
  EXPECT_FALSE(history.isDirty());
  EXPECT_EQ(hash::HashKey(history.state()), before);
  EXPECT_EQ(history.state().turn(), WHITE);
  // After the pass is popped, both sides' masks of changed effects must still hold something; a
  // popPass that left either one empty fails here.
  EXPECT_FALSE(history.state().changedEffectsOf(BLACK) == BoardMask());
  EXPECT_FALSE(history.state().changedEffectsOf(WHITE) == BoardMask());
}

TEST(PositionHistoryTest, PopRebuildsOnTheNextReadAndRefusesAnEmptyHistory) {
  PositionHistory history;
  // Both kinds of pop are tried before the first push, so an empty history must throw rather than
  // step back past its start.
  EXPECT_THROW(history.pop(), std::logic_error);
  EXPECT_THROW(history.popPass(), std::logic_error);
  history.push(csaMove(history.state(), "+7776FU"));
  history.push(csaMove(history.state(), "-3334FU"));
  // Two pops with no read between them: the single read that follows has to make up for both and
  // arrive at the start position.
  history.pop();
  history.pop();
  EXPECT_TRUE(history.isDirty());
  EXPECT_TRUE(static_cast<const state::SimpleState&>(history.state()) == hirate);
  EXPECT_FALSE(history.isDirty());
}

TEST(GameStateTest, NewGame) {
  GameState game(hirate);
  EXPECT_EQ(game.movesPlayed(), 0);
  EXPECT_FALSE(game.canTakeBack());
  // With no move played the history already holds two MOVE_INVALID entries, so lastMove(1) and
  // lastMove(2) can be asked for from the start.
  ASSERT_EQ(game.moveHistory().size(), 2u);
  EXPECT_EQ(game.moveHistory().lastMove(1), MOVE_INVALID);
  EXPECT_EQ(game.moveHistory().lastMove(2), MOVE_INVALID);
  // The start position has its own entry, so the hash history is one longer than the number of
  // moves, and index n is the position after n moves.
  ASSERT_EQ(game.hashHistory().size(), 1u);
  EXPECT_EQ(game.hashHistory()[0], hash::HashKey(game.state()));
  EXPECT_TRUE(game.moveValues().empty());
  EXPECT_THROW(game.takeBackMove(), std::logic_error);
  EXPECT_EQ(game.movesPlayed(), 0);
}

TEST(GameStateTest, TakeBackUndoesPlay) {
  GameState game(hirate);
  test::playCsa(game, {"+7776FU", "-3334FU"});
  const hash::HashKey key(game.state());
  // A copy, not a reference, so the comparison after the take-back is with the history as it stood
  // after two moves.
  const auto hashes = game.hashHistory();
  // The bishop captures on 2b and promotes, so the take-back has to restore a captured piece as
  // well as an unpromoted one.
  const Move m = csaMove(game.state(), "+8822UM");
  // The value 7 differs from the 0 that playCsa gives its moves, so finding it last shows that
  // this move's value was stored.
  EXPECT_TRUE(game.playMove(m, 7).isNormal());
  EXPECT_EQ(game.movesPlayed(), 3);
  EXPECT_EQ(game.moveValues().back(), 7);
  EXPECT_EQ(game.hashHistory().back(), hash::HashKey(game.state()));
  EXPECT_EQ(game.takeBackMove(), m);
  EXPECT_EQ(hash::HashKey(game.state()), key);
  EXPECT_TRUE(game.hashHistory() == hashes);
  EXPECT_EQ(game.movesPlayed(), 2);
  EXPECT_EQ(game.moveValues().size(), 2u);
  EXPECT_TRUE(game.state().checkConsistency());
}

TEST(GameStateTest, RefusesMovesThatAreNotLegalAndKeepsTheGame) {
  // WHITE king 1a, BLACK gold 1c and 3b, pawn in hand: P*1b mates.
  GameState game(placedPosition(
      {{WHITE, KING, 1, 1}, {BLACK, GOLD, 1, 3}, {BLACK, GOLD, 3, 2}, {BLACK, KING, 5, 9}, {BLACK, PAWN, 0, 0}}));
  const hash::HashKey key(game.state());
  // The gold on 1c guards the pawn and the gold on 3b covers 2a and 2b, which leaves the king no
  // reply.
  const Move pawnDropMate(Position(1, 2), PAWN, BLACK);
  const Move whiteMove(Position(1, 1), Position(2, 1), KING, PTYPE_EMPTY, false, WHITE);
  for (Move bad : {pawnDropMate, whiteMove, MOVE_INVALID, MOVE_DECLARE_WIN}) {
    EXPECT_THROW(game.playMove(bad, 0), std::invalid_argument) << bad;
    // Checked after every refusal, so a move that was partly played before the throw shows up at
    // once instead of disturbing the next case.
    EXPECT_EQ(game.movesPlayed(), 0);
    EXPECT_EQ(game.hashHistory().size(), 1u);
    EXPECT_EQ(hash::HashKey(game.state()), key);
  }
  // A BLACK king stepping next to the WHITE rook's file.
  GameState pinned(placedPosition({{BLACK, KING, 5, 9}, {WHITE, ROOK, 4, 1}, {WHITE, KING, 1, 1}}));
  // The rook on 4a looks down the empty file to 4i, so the king would step into check.
  const Move onTheFile(Position(5, 9), Position(4, 9), KING, PTYPE_EMPTY, false, BLACK);
  EXPECT_THROW(pinned.playMove(onTheFile, 0), std::invalid_argument);
  EXPECT_EQ(pinned.movesPlayed(), 0);
  EXPECT_TRUE(pinned.state().checkConsistency());
  EXPECT_EQ(hash::HashKey(pinned.state()), hash::HashKey(pinned.initialState()));
}

// The classification against the slow rules: every piece-movement move of
// the side to move, and a move of the other side.
void expectClassificationMatchesRules(const state::SimpleState& position) {
  GameState game(position);
  const test::BruteBoard board(position);
  std::vector<Move> pseudo;
  test::brutePseudoMoves(board, pseudo);
  // An empty list would let the loop pass without testing anything. The ASSERT leaves only this
  // helper, and the caller goes on to its next position.
  ASSERT_FALSE(pseudo.empty());
  for (Move m : pseudo) {
    const int type = game.classifyMove(m);
    // The branches go from legal, to illegal even when the pawn-drop-mate rule is ignored, to what
    // remains: moves that this rule alone forbids. Only the last group must get
    // PAWN_DROP_CHECKMATE; for the middle one any type but LEGAL will do.
    if (test::bruteIsLegal(board, m)) {
      EXPECT_EQ(type, GameState::LEGAL) << m;
    } else if (!test::bruteIsLegalIgnoringDropMate(board, m)) {
      EXPECT_NE(type, GameState::LEGAL) << m;
    } else {
      EXPECT_EQ(type, GameState::PAWN_DROP_CHECKMATE) << m;
    }
  }
  // Classifying is a question, not a move: after the whole list the position, its consistency and
  // the move count must be as at the start.
  EXPECT_EQ(hash::HashKey(game.state()), hash::HashKey(position));
  EXPECT_TRUE(game.state().checkConsistency());
  EXPECT_EQ(game.movesPlayed(), 0);
}

TEST(GameStateTest, ClassifyMove) {
  const state::SimpleState dropMate = placedPosition(
      {{WHITE, KING, 1, 1}, {BLACK, GOLD, 1, 3}, {BLACK, GOLD, 3, 2}, {BLACK, KING, 5, 9}, {BLACK, PAWN, 0, 0}});
  // Without the gold on 3b the king escapes to 2a or 2b.
  const state::SimpleState escape =
      placedPosition({{WHITE, KING, 1, 1}, {BLACK, GOLD, 1, 3}, {BLACK, KING, 5, 9}, {BLACK, PAWN, 0, 0}});
  // Without the gold on 1c the king takes the pawn.
  const state::SimpleState takes =
      placedPosition({{WHITE, KING, 1, 1}, {BLACK, GOLD, 3, 2}, {BLACK, KING, 5, 9}, {BLACK, PAWN, 0, 0}});
  // The BLACK silver on 5h is pinned by the WHITE rook on 5a.
  const state::SimpleState pin =
      placedPosition({{BLACK, KING, 5, 9}, {BLACK, SILVER, 5, 8}, {WHITE, ROOK, 5, 1}, {WHITE, KING, 1, 1}});
  const Move drop(Position(1, 2), PAWN, BLACK);
  // From 5h to 4g the silver leaves file 5 and opens the rook's line to the king on 5i; from 5h to
  // 5g it still stands between them.
  const Move pinnedOff(Position(5, 8), Position(4, 7), SILVER, PTYPE_EMPTY, false, BLACK);
  const Move pinnedAlong(Position(5, 8), Position(5, 7), SILVER, PTYPE_EMPTY, false, BLACK);
  // The WHITE move is read from the even game with WHITE to move and then offered to hirate, where
  // BLACK is to move.
  struct Case {
    const char* name;
    // A reference, so the positions named in the table must outlive it, as the locals above and
    // hirate do.
    const state::SimpleState& position;
    Move move;
    int expected;
  } cases[] = {
      {"pawn drop mate", dropMate, drop, GameState::PAWN_DROP_CHECKMATE},
      {"pawn drop check, king escapes", escape, drop, GameState::LEGAL},
      {"pawn drop check, king takes", takes, drop, GameState::LEGAL},
      {"pinned piece off its line", pin, pinnedOff, GameState::KING_LEFT_IN_CHECK},
      {"pinned piece along its line", pin, pinnedAlong, GameState::LEGAL},
      {"move of the side not to move", hirate,
       csaMove(fromSfen("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/"
                        "LNSGKGSNL w - 1"),
               "-3334FU"),
       GameState::NOT_PLAYABLE},
      {"not a move", hirate, MOVE_INVALID, GameState::NOT_PLAYABLE},
  };
  for (const Case& c : cases) {
    GameState game(c.position);
    EXPECT_EQ(game.classifyMove(c.move), c.expected) << c.name;
    EXPECT_EQ(hash::HashKey(game.state()), hash::HashKey(c.position)) << c.name;
  }
  for (const state::SimpleState* p : {&dropMate, &escape, &takes, &pin, &hirate}) expectClassificationMatchesRules(*p);
}

TEST(GameStateTest, FourthOccurrenceIsADrawAndTheMoveIsPlayed) {
  GameState game(hirate);
  for (int cycle = 0; cycle < 3; ++cycle) {
    for (size_t i = 0; i < test::rookShuffle().size(); ++i) {
      const Move m = csaMove(game.state(), test::rookShuffle()[i]);
      const Sennichite verdict = game.playMove(m, 0);
      // The start counts as the first occurrence and each cycle adds one, so the fourth comes with
      // the last move of the third cycle: 1 + 3 = 4. Positions inside the cycle have occurred only
      // three times by then.
      if (cycle == 2 && i == 3)
        EXPECT_EQ(verdict, Sennichite::DRAW());
      else
        EXPECT_TRUE(verdict.isNormal()) << cycle << " " << i;
    }
  }
  // All 3 x 4 = 12 moves count, including the one that brought the draw.
  EXPECT_EQ(game.movesPlayed(), 12);
  EXPECT_EQ(hash::HashKey(game.state()), hash::HashKey(hirate));
}

TEST(GameStateTest, PerpetualCheckLosesForTheChecker) {
  GameState game(fromSfen(test::perpetualCheckStart()));
  // Overwritten by every move, so what is tested is the verdict on the twelfth, WHITE's king step
  // that completes the fourth occurrence.
  Sennichite verdict;
  for (int cycle = 0; cycle < 3; ++cycle)
    for (const std::string& text : test::perpetualCheckCycle()) verdict = game.playMove(csaMove(game.state(), text), 0);
  EXPECT_EQ(verdict, Sennichite::WHITE_WINS());
  EXPECT_EQ(verdict.winner(), WHITE);
}

TEST(GameStateTest, CloneIsIndependentAndRebuildsAPendingPosition) {
  GameState game(hirate);
  test::playCsa(game, {"+7776FU", "-3334FU", "+8822UM"});
  // Index 2 is the position after two moves, noted before the third is taken back.
  const hash::HashKey afterTwo = game.hashHistory()[2];
  game.takeBackMove();  // the current position is now out of date
  // Cloned before game.state() is read, so that the copy is made while the position is still
  // pending.
  std::shared_ptr<GameState> copy = game.clone();
  EXPECT_EQ(hash::HashKey(copy->state()), afterTwo);
  EXPECT_TRUE(copy->state().checkConsistency());
  EXPECT_TRUE(copy->hashHistory() == game.hashHistory());
  EXPECT_EQ(copy->movesPlayed(), 2);
  // A move on the copy must leave the original at two moves and at the same position.
  copy->playMove(csaMove(copy->state(), "+2726FU"), 0);
  EXPECT_EQ(game.movesPlayed(), 2);
  EXPECT_EQ(hash::HashKey(game.state()), afterTwo);
}

TEST(GameStateTest, PassIsPlayedWhenNotInCheck) {
  GameState game(hirate);
  EXPECT_TRUE(game.playMove(Move::PASS(BLACK), 0).isNormal());
  EXPECT_EQ(game.state().turn(), WHITE);
  // A pass adds its position to the hash history as a move does, with the turn changed.
  EXPECT_EQ(game.hashHistory().back(), hash::HashKey(game.state()));
  GameState checked(fromSfen(test::perpetualCheckStart()));
  // The rook reaches 1i and checks the king on 1a along the open file, so WHITE may not pass.
  checked.playMove(csaMove(checked.state(), "+2919HI"), 0);
  EXPECT_THROW(checked.playMove(Move::PASS(WHITE), 0), std::invalid_argument);
}

}  // namespace
}  // namespace kiv::game_playing
