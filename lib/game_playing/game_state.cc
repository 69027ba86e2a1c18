/*
 * Keeps a game as a list of moves over a starting position, with a current position that is
 * rebuilt by replay once a removal has outdated it. GameState lays three more records over that
 * history, the move stack, the repetition table and the values, and playMove and takeBackMove grow
 * and shrink all four together. A move is first checked without being made, then made and checked
 * for its mover's king, and removed from the history if that fails.
 */
#include "game_playing/game_state.h"

#include <stdexcept>
#include <string>

#include "misc/align16_new.h"
#include "move_generator/legal_moves.h"

namespace kiv::game_playing {

// ----------------------------------------------------------------
// PositionHistory

PositionHistory::PositionHistory()
    : initial(state::SimpleState(state::HIRATE)), current(state::SimpleState(state::HIRATE)) {}

PositionHistory::PositionHistory(const state::SimpleState& start) : initial(start), current(start) {}

void PositionHistory::setRoot(const state::SimpleState& start) {
  current = state::NumEffectState(start);
  initial = current;
  moves.clear();
  dirty = false;
}

void PositionHistory::update() const {
  current = initial;
  for (Move m : moves) current.makeMove(m);
  dirty = false;
}

// The move joins the list after any replay; otherwise update would already play it and makeMove
// would play it a second time.
void PositionHistory::push(Move m) {
  if (dirty) update();
  current.makeMove(m);
  moves.push_back(m);
}

void PositionHistory::pushPass() { push(Move::PASS(state().turn())); }

void PositionHistory::pop() {
  if (moves.empty()) throw std::logic_error("no move to take back");
  moves.pop_back();
  dirty = true;
}

// The last move must be a pass, which is not checked here. A second pass gives the turn back, so
// an up-to-date position stays valid without a replay.
void PositionHistory::popPass() {
  if (moves.empty()) throw std::logic_error("no move to take back");
  moves.pop_back();
  if (!dirty) current.makeMovePass();
}

// ---------------------------------------------------------------- GameState

struct GameState::Data : misc::Align16New {
  // history must be declared before repetition, whose initialiser reads the starting position from
  // it.
  PositionHistory history;
  RepetitionTable repetition;
  MoveStack moveStack;
  std::vector<int32_t> values;

  explicit Data(const state::SimpleState& start) : history(start), repetition(history.state()) {
    moveStack.reserve(1024 + 2);
  }
  Data(const Data&) = default;
};

GameState::GameState() = default;

GameState::GameState(const state::SimpleState& start) : data(std::make_unique<Data>(start)) {}

GameState::~GameState() = default;

std::shared_ptr<GameState> GameState::clone() const {
  // make_shared could not reach the private default constructor.
  std::unique_ptr<GameState> copy(new GameState());
  copy->data = std::make_unique<Data>(*data);
  return std::shared_ptr<GameState>(std::move(copy));
}

const state::NumEffectState& GameState::state() const { return data->history.state(); }

int GameState::classifyBeforeMove(const state::NumEffectState& state, Move move) {
  if (!state.checkMoveValidity(move, false)) return NOT_PLAYABLE;
  return move_generator::isPawnDropCheckmate(state, move) ? PAWN_DROP_CHECKMATE : LEGAL;
}

bool GameState::kingLeftInCheck(Player mover) const {
  const state::NumEffectState& after = data->history.state();
  const Position king = after.kingSquare(mover);
  // After the push the turn has passed to the opponent, so after.turn() names the side whose
  // attacks count. A side with no king on the board cannot be in check.
  return !king.isPieceStand() && after.hasEffectAt(after.turn(), king);
}

int GameState::classifyMove(Move move) const {
  const int before = classifyBeforeMove(state(), move);
  if (before != LEGAL) return before;
  // The history is the game's own: push and pop leave the moves as they
  // were and only the current position out of date.
  PositionHistory& history = data->history;
  const Player mover = history.state().turn();
  history.push(move);
  // The test must precede pop, which outdates the position it reads. The next read then replays
  // the whole game, a cost that grows with its length.
  const int result = kingLeftInCheck(mover) ? KING_LEFT_IN_CHECK : LEGAL;
  history.pop();
  return result;
}

Sennichite GameState::playMove(Move move, int value) {
  const state::NumEffectState& before = state();
  const Player mover = before.turn();
  const bool pass = move == Move::PASS(mover);
  if (pass ? before.inCheck() : classifyBeforeMove(before, move) != LEGAL)
    throw std::invalid_argument("move not playable in this position: " + std::to_string(move.intValue()));
  // before refers to the history's current position, which push changes in place, so verdict, key
  // and check are worked out first.
  const Sennichite verdict = data->repetition.isSennichiteAfter(before, move);
  const hash::HashKey keyAfter = hash::HashKey(before).afterMove(move);
  const bool givesCheck = !pass && before.moveGivesCheck(move);
  data->history.push(move);
  // The other three records are still untouched, so one pop restores the game.
  if (kingLeftInCheck(mover)) {
    data->history.pop();
    throw std::invalid_argument("move leaves its own king in check: " + std::to_string(move.intValue()));
  }
  data->moveStack.push(move);
  data->repetition.push(keyAfter, givesCheck);
  data->values.push_back(value);
  return verdict;
}

Move GameState::takeBackMove() {
  if (!canTakeBack()) throw std::logic_error("no move to take back");
  const Move last = data->moveStack.lastMove();
  data->moveStack.pop();
  data->repetition.pop();
  data->history.pop();
  data->values.pop_back();
  return last;
}

const MoveStack& GameState::moveHistory() const { return data->moveStack; }
// The stack's size includes two entries that are not played moves: a size of 5 means 3 moves.
int GameState::movesPlayed() const { return static_cast<int>(data->moveStack.size()) - 2; }
bool GameState::canTakeBack() const { return !data->history.playedMoves().empty(); }
const state::NumEffectState& GameState::initialState() const { return data->history.initialState(); }
const RepetitionTable& GameState::repetitionTable() const { return data->repetition; }
const std::vector<hash::HashKey>& GameState::hashHistory() const { return data->repetition.history(); }
const std::vector<int32_t>& GameState::moveValues() const { return data->values; }

}  // namespace kiv::game_playing
