/*
 * Turns moves and positions into USI text and back. Squares, piece letters and moves have small
 * converters, and the position reader builds on them: it fills a state from the board and hands
 * fields, then reads the move list word by word. Each move word is checked against a working copy
 * on which the earlier moves have been played, so the caller's state stays at the starting
 * position while the moves go into a separate list. Another entry point replays that list on the
 * state itself. Text that cannot be read is refused with ParseError, by which time the state may
 * already be partly filled.
 */
#include "record/usi.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/tables.h"
#include "move_generator/legal_moves.h"
#include "state/num_effect_state.h"
#include "state/simple_state.h"

namespace kiv::record::usi {

namespace {

bool isPromotableType(Ptype t) {
  return t == PAWN || t == LANCE || t == KNIGHT || t == SILVER || t == BISHOP || t == ROOK;
}

bool isSquareText(char file, char rank) {
  return file >= '1' && file <= '9' && rank >= 'a' && rank <= 'i';
}

// Pieces of each kind placed so far while a position text is read, so that
// a nineteenth pawn or a second king of one side is refused as bad text
// before it reaches the state.
class PieceBudget {
  // A promoted piece counts under its unpromoted type, so pawns and promoted pawns share one
  // limit.
  int used[PTYPE_SIZE] = {};  // by basic type
  int kings[2] = {};

 public:
  // False when the set of 40 holds no further piece of this kind.
  bool take(Player owner, Ptype t) {
    const Ptype basic = unpromote(t);
    // The post-increment lets the first king of a side see 0 and pass, while a second sees 1 and
    // is refused.
    if (basic == KING) return kings[playerToIndex(owner)]++ == 0;
    return ++used[basic] <= ptypeTable.count(basic);
  }
};

void replaceAll(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

}  // namespace

// File as a digit, rank as a letter from 'a': file 7, rank 6 gives "7f". Nothing is range-checked,
// so the position must be a square on the board.
std::string positionToStr(Position p) {
  std::string result(2, ' ');
  result[0] = static_cast<char>('0' + p.x());
  result[1] = static_cast<char>('a' + p.y() - 1);
  return result;
}

// The inverse of positionToStr, packed straight into the position's number: "7f" gives x = 7, y =
// 6 and 7 * 16 + 6 + 1 = 119. Other characters are not refused here, so strToMove tests them with
// isSquareText first.
Position strToPosition(const std::string& text) {
  const int x = text.at(0) - '0';
  const int y = text.at(1) - 'a' + 1;
  return Position::makeDirect(static_cast<unsigned>(x * 16 + y + 1) & 0xFF);
}

char ptypeLetter(Ptype t) {
  switch (t) {
    case GOLD: return 'G';
    case PAWN: return 'P';
    case LANCE: return 'L';
    case KNIGHT: return 'N';
    case SILVER: return 'S';
    case BISHOP: return 'B';
    case ROOK: return 'R';
    default: return '!';
  }
}

// Knows capitals only and answers PTYPE_EMPTY for anything else. A drop written with a small
// letter is therefore refused in strToMove, while charToPtypeO raises the letter's case before
// asking.
Ptype letterToPtype(char c) {
  switch (c) {
    case 'K': return KING;
    case 'R': return ROOK;
    case 'B': return BISHOP;
    case 'G': return GOLD;
    case 'S': return SILVER;
    case 'N': return KNIGHT;
    case 'L': return LANCE;
    case 'P': return PAWN;
    default: return PTYPE_EMPTY;
  }
}

PtypeO charToPtypeO(char c) {
  // The ctype functions are undefined for negative values, which a plain char above 0x7f may have.
  const unsigned char u = static_cast<unsigned char>(c);
  const Ptype t = letterToPtype(static_cast<char>(std::toupper(u)));
  if (t == PTYPE_EMPTY) throw ParseError(std::string("Invalid piece character: ") + c);
  // The case of the letter carries the owner: 'P' is a black pawn, 'p' a white one.
  const Player owner = std::isupper(u) ? BLACK : WHITE;
  return newPtypeO(owner, t);
}

std::string moveToUsi(Move m) {
  if (m.isDrop()) {
    std::string result;
    result += ptypeLetter(m.ptype());
    result += '*';
    result += positionToStr(m.to());
    return result;
  }
  std::string result = positionToStr(m.from()) + positionToStr(m.to());
  if (m.isPromotion()) result += '+';
  return result;
}

std::string moveToString(Move m) {
  if (m == MOVE_DECLARE_WIN) return "win";
  if (m.to().isPieceStand()) return "resign";
  return moveToUsi(m);
}

// Adds to the USI form an "x" before the target of a capture and a "=" where a promotion was
// possible but declined: a bishop taking on 2b from 8h without promoting gives "8hx2b=".
std::string moveToAnnotatedUsi(Move m) {
  if (m == MOVE_INVALID || m == MOVE_DECLARE_WIN) return "resign";
  if (m.isPass()) return "pass";
  if (m.isDrop()) return moveToUsi(m);
  std::string result = positionToStr(m.from());
  if (m.capturePtype() != PTYPE_EMPTY) result += 'x';
  result += positionToStr(m.to());
  if (m.isPromotion()) {
    result += '+';
  } else if (isPromotableType(m.ptype()) &&
             (m.from().canPromote(m.player()) || m.to().canPromote(m.player()))) {
    result += '=';
  }
  return result;
}

Move strToMove(const std::string& text, const state::SimpleState& state) {
  const Player turn = state.turn();
  const size_t n = text.size();
  // The length is tested first, which keeps the indexes up to text[3] within the text.
  if (n < 4 || n > 5 || !isSquareText(text[2], text[3])) throw ParseError(text);
  const Position to = strToPosition(text.substr(2, 2));
  Move move;
  if (text[1] == '*') {
    const Ptype t = letterToPtype(text[0]);
    if (n != 4 || t == PTYPE_EMPTY || t == KING) throw ParseError(text);
    move = Move(to, t, turn);
  } else {
    if (!isSquareText(text[0], text[1])) throw ParseError(text);
    if (n == 5 && text[4] != '+') throw ParseError(text);
    const Position from = strToPosition(text.substr(0, 2));
    const Piece piece = state.pieceAt(from);
    const Piece target = state.pieceAt(to);
    if (!piece.isOwnerOf(turn) || from == to) throw ParseError(text);
    const bool promote = n == 5;
    // The move carries the type the piece has after it, so a promotion replaces t before the move
    // is built.
    Ptype t = piece.ptype();
    if (promote) {
      if (!canPromote(t) || isPromoted(t)) throw ParseError(text);
      // The qualifier is needed because the local bool promote hides the function of that name.
      t = kiv::promote(t);
    }
    const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
    if (captured == KING) throw ParseError(text);
    move = Move(from, to, t, captured, promote, turn);
  }
  // The tests above only make sure that a move can be built; whether the piece may go there is
  // asked of the state here.
  if (!state.checkMoveValidity(move, false)) throw ParseError(text);
  return move;
}

void parseBoard(const std::string& board, state::SimpleState& state) {
  if (board.empty()) throw ParseError("");
  state.resetToEmpty();
  PieceBudget budget;
  // x is the next file to fill, running from 9 down to 1, and is 0 once a rank is full. In "1r5b1"
  // the 1 leaves x at 8 for the rook, the 5 takes it from 7 to 2 for the bishop, and the last 1
  // brings it to 0.
  int x = 9, y = 1;
  const auto place = [&](PtypeO o) {
    if (x < 1 || y > 9 || !budget.take(getOwner(o), getPtype(o))) throw ParseError(board);
    state.setPiece(getOwner(o), Position(x, y), getPtype(o));
    --x;
  };
  for (size_t i = 0; i < board.size(); ++i) {
    const char c = board[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      place(charToPtypeO(c));
    } else if (c == '+') {
      if (i + 1 >= board.size() || !std::isalpha(static_cast<unsigned char>(board[i + 1]))) throw ParseError(board);
      // The increment consumes the letter after the "+", so the loop does not place it a second
      // time.
      const PtypeO o = charToPtypeO(board[++i]);
      const Ptype t = getPtype(o);
      if (t == KING || t == GOLD) throw ParseError(board);
      place(newPtypeO(getOwner(o), kiv::promote(t)));
    } else if (c == '/') {
      if (x != 0 || y >= 9) throw ParseError(board);
      x = 9;
      ++y;
    } else if (c >= '1' && c <= '9') {
      x -= c - '0';
      if (x < 0) throw ParseError(board);
    } else if (c == '0') {
      throw ParseError(board);
    } else {
      throw ParseError(std::string("usi: unknown input ") + c);
    }
  }
  // Nine ranks of nine squares each.
  if (x != 0 || y != 9) throw ParseError(board);
}

namespace {

// The hands field: "-" or items of an optional count (1 to 18) and a
// piece letter other than K; more pieces of a kind than the set holds are
// refused.
void parseHands(const std::string& hands, state::SimpleState& state, PieceBudget& budget) {
  if (hands == "-") return;
  int count = 0;  // 0: no digit pending
  for (const char c : hands) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isdigit(u)) {
      if (count == 0 && c == '0') throw ParseError(hands);
      // "18" builds up as 1, then 18. Testing the limit after each digit also keeps a long run of
      // digits from overflowing.
      count = count * 10 + (c - '0');
      if (count > 18) throw ParseError(hands);
    } else if (std::isalpha(u)) {
      const PtypeO o = charToPtypeO(c);
      const Ptype t = getPtype(o);
      if (t == KING) throw ParseError(hands);
      const int n = count == 0 ? 1 : count;
      for (int k = 0; k < n; ++k) {
        // The budget already holds the pieces on the board and runs across items, so "10p9p" fails
        // at the nineteenth pawn even with none on the board.
        if (!budget.take(getOwner(o), t)) throw ParseError(hands);
        state.setPiece(getOwner(o), Position::STAND(), t);
      }
      count = 0;
    } else {
      throw ParseError(hands);
    }
  }
  // a count with no letter after it adds nothing
}

// Counts what parseBoard placed, so that the hands cannot add to it beyond
// the set of 40.
PieceBudget budgetOfBoard(const state::SimpleState& state) {
  PieceBudget budget;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece p = state.pieceAt(Position(x, y));
      // The result can be ignored: parseBoard has already refused a board that goes beyond the
      // set.
      if (p.isPiece()) budget.take(p.owner(), p.ptype());
    }
  return budget;
}

// Checks nothing itself; the move must already have been accepted for exactly this position, as
// the moves from parsePosition are when played in order.
void playMove(state::SimpleState& state, Move m) {
  if (m.isPass()) {
    // the board stays as it is
  } else if (m.isDrop()) {
    state.dropPieceFromStand(m.to(), m.ptype());
  } else {
    const Piece target = state.pieceAt(m.to());
    if (target.isEmpty())
      state.movePieceOnBoard(m.from(), m.to(), m.promoteMask());
    else
      state.capturePieceAndMove(m.from(), m.to(), target, m.promoteMask());
  }
  state.changeTurn();
}

// Looks at the characters without converting them, so a number of any length passes; a sign alone
// does not.
bool isInteger(const std::string& word) {
  if (word.empty()) return false;
  size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
  if (i == word.size()) return false;
  for (; i < word.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
  return true;
}

}  // namespace

void parsePosition(const std::string& text, state::SimpleState& state, MoveVector& moves) {
  moves.clear();
  std::istringstream is(text);
  std::string word;
  if (!(is >> word)) throw ParseError("");
  bool haveWord = false;  // `word` already holds the next unread word
  if (word == "startpos") {
    state.initFromHandicap(state::HIRATE);
  } else if (word == "sfen") {
    std::string board, side, hands;
    if (!(is >> board)) throw ParseError("sfen");
    parseBoard(board, state);
    if (!(is >> side)) throw ParseError(board);
    if (side == "b")
      state.setTurn(BLACK);
    else if (side == "w")
      state.setTurn(WHITE);
    else
      throw ParseError(side);
    if (!(is >> hands)) throw ParseError(side);
    PieceBudget budget = budgetOfBoard(state);
    parseHands(hands, state, budget);
    state.recountHandsAndPawnFiles();
    // The move number is not used; when it is left out, the word read in
    // its place is the next one.
    if (is >> word) haveWord = !isInteger(word);
  } else {
    throw ParseError(word);
  }
  // After a move number the next word is still to be read; if "moves" stood in its place, it is
  // already in hand. Text that ends here is a position without moves.
  if (!haveWord && !(is >> word)) return;
  if (word != "moves") throw ParseError(word);
  // Built only once the starting position is complete. Each move word has to be read against the
  // position the earlier ones led to, and playing them here leaves state untouched.
  state::NumEffectState current(state);
  while (is >> word) {
    // Tested before the word is parsed, so a list that is too long is reported as such even when
    // its next word is bad.
    if (moves.size() == moves.capacity())
      throw MoveListTooLong("the move list is longer than the " + std::to_string(moves.capacity()) +
                            " moves a position keeps");
    const Move m = strToMove(word, current);
    // A pawn drop that mates is illegal, and so is a move that leaves the
    // mover's king attacked; strToMove has checked the rest.
    if (move_generator::isPawnDropCheckmate(current, m))
      throw ParseError("illegal move " + word + ": a pawn drop may not checkmate");
    current.makeMove(m);
    // The turn has passed to the opponent by now, so the mover is taken from the move. The test
    // needs the move already played, unlike the pawn drop test above.
    if (current.inCheck(m.player()))
      throw ParseError("illegal move " + word + ": it leaves the mover's king in check");
    moves.push_back(m);
  }
}

// Unlike parsePosition, leaves state after the last move. The whole list is checked before the
// first move is played on it.
void applyPosition(const std::string& text, state::SimpleState& state) {
  MoveVector moves;
  parsePosition(text, state, moves);
  for (const Move m : moves) playMove(state, m);
}

// Works in place, one character for one: "8h2b+ 3a2b" becomes "8h2b@.3a2b".
void escape(std::string& text) {
  replaceAll(text, '/', '_');
  replaceAll(text, '+', '@');
  replaceAll(text, ' ', '.');
}

// Undoes escape only for text that held no '_', '@' or '.' of its own, since those would turn into
// '/', '+' and a space.
void unescape(std::string& text) {
  replaceAll(text, '_', '/');
  replaceAll(text, '@', '+');
  replaceAll(text, '.', ' ');
}

}  // namespace kiv::record::usi
