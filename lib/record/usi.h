// USI notation: square and piece letters, move text in both directions,
// the argument of the "position" command (startpos / sfen ... moves ...),
// the annotated move text and the one-word escape of USI text.
#ifndef KIV_RECORD_USI_H
#define KIV_RECORD_USI_H

#include <stdexcept>
#include <string>

#include "container/move_vector.h"
#include "core/basic_type.h"

namespace kiv::state {
class SimpleState;
}

namespace kiv::record::usi {

// Malformed USI text.
class ParseError : public std::invalid_argument {
 public:
  explicit ParseError(const std::string& message) : std::invalid_argument(message) {}
};
// A position text with more moves than a MoveVector holds.
class MoveListTooLong : public ParseError {
 public:
  using ParseError::ParseError;
};

// "7g7f", "8h2b+", "P*5e"; nothing is checked.
std::string moveToUsi(Move m);
// moveToUsi plus "win" for MOVE_DECLARE_WIN and "resign" for every other
// move without a destination (MOVE_INVALID and passes).
std::string moveToString(Move m);
// "8hx2b+", "8hx2b=" (declined promotion), "pass", "resign".
std::string moveToAnnotatedUsi(Move m);

// Reads one move text against the position it is played in. The squares,
// the promotion mark and the drop letter are checked, and so is the move
// itself on the position; anything else throws ParseError with the word.
Move strToMove(const std::string& text, const state::SimpleState& state);

std::string positionToStr(Position p);
// The square of the first two characters; not checked for the board.
Position strToPosition(const std::string& text);

// Drop letter: G, P, L, N, S, B, R; '!' for any other type.
char ptypeLetter(Ptype t);
// Upper-case letter of K, R, B, G, S, N, L, P to its type; PTYPE_EMPTY otherwise.
Ptype letterToPtype(char c);
// SFEN piece letter with owner (upper case BLACK); throws ParseError.
PtypeO charToPtypeO(char c);

// Fills the state's board from an SFEN board field (the state is cleared
// first, hands included); throws ParseError.
void parseBoard(const std::string& board, state::SimpleState& state);
// Reads the argument of the position command: the position before the
// moves into `state`, the moves into `moves`. Throws ParseError (also for
// a move that is not legal: one that leaves the mover's king attacked, a
// pawn drop that mates; MoveListTooLong past the vector's capacity), and
// csa::CsaIOError for two unpromoted pawns of one side on one file.
void parsePosition(const std::string& text, state::SimpleState& state, MoveVector& moves);
// parsePosition, then plays the moves on `state`.
void applyPosition(const std::string& text, state::SimpleState& state);

// '/' -> '_', '+' -> '@', ' ' -> '.', so that USI text is one word.
void escape(std::string& text);
void unescape(std::string& text);

}  // namespace kiv::record::usi

#endif
