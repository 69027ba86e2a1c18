/*
 * Reads moves and times in CSA notation and explains in words why a text is no move. strToMove
 * builds on the small parsers for sign, square and piece, which throw CsaIOError on text they
 * cannot accept. whyNoMove makes its own checks without throwing that error, gathering the faults
 * it finds in the form before it looks at the board. secondsAfterMove handles the time text that
 * may follow a move.
 */
#include "record/csa_notation.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include "core/tables.h"
#include "state/simple_state.h"

namespace kiv::record::csa {

namespace {

bool isDigit1to9(char c) { return c >= '1' && c <= '9'; }

// Looks at two characters and no further, so callers pass text of exactly that length.
bool isSquare(const std::string& s) { return s == "00" || (isDigit1to9(s[0]) && isDigit1to9(s[1])); }

bool isSpecialWord(const std::string& s) { return s == "%TORYO" || s == "%KACHI" || s == "%PASS"; }

}  // namespace

Player playerFromChar(char c) {
  if (c == '+') return BLACK;
  if (c == '-') return WHITE;
  std::cerr << "oops " << c << "\n";
  throw CsaIOError(std::string("not a csa PlayerCharacter ") + c);
}

// Reads the first two characters and ignores the rest; "00" stands for the piece stand, the origin
// of a drop.
Position strToPosition(const std::string& s) {
  if (s.size() >= 2) {
    if (s[0] == '0' && s[1] == '0') return Position::STAND();
    if (isDigit1to9(s[0]) && isDigit1to9(s[1])) return Position(s[0] - '0', s[1] - '0');
  }
  throw CsaIOError("not a csa square in csa::strToPosition " + s);
}

Ptype strToPtype(const std::string& s) {
  for (int t = 0; t < PTYPE_SIZE; ++t)
    if (s == ptypeTable.csaName[t]) return static_cast<Ptype>(t);
  throw CsaIOError("unknown std::string in csa::strToPtype " + s);
}

// The words starting with % are matched whole, before the length test that some of them would
// fail. For other moves the owner comes from the sign, not from the side to move, and text past
// the seventh character is not read.
Move strToMove(const std::string& s, const state::SimpleState& state) {
  if (s == "%KACHI") return MOVE_DECLARE_WIN;
  if (s == "%TORYO") return MOVE_INVALID;
  if (s == "%PASS") return Move::PASS(state.turn());
  if (s.size() < 7) throw CsaIOError("too short a move in csa::strToMove " + s);
  const Player owner = playerFromChar(s[0]);
  const Position from = strToPosition(s.substr(1, 2));
  const Position to = strToPosition(s.substr(3, 2));
  const Ptype t = strToPtype(s.substr(5, 2));
  if (to.isPieceStand()) throw CsaIOError("no destination in csa::strToMove " + s);
  if (!from.isPieceStand()) {
    const Piece w = state.pieceAt(from);
    const Ptype d = w.ptype();
    // CSA names the piece as it is after the move, so the board must hold that type or its
    // unpromoted form. For +8822UM with a bishop on 88, t is the promoted bishop and d the bishop,
    // so the move promotes. A promoted piece named by its basic type is refused.
    if (!w.isPiece() || !isPiece(t) || (t != d && d != unpromote(t)))
      throw CsaIOError("bad promotion in csa::strToMove " + s);
    return Move(from, to, t, state.pieceAt(to).ptype(), t != d, owner);
  }
  if (!isBasic(t)) throw CsaIOError("drop with promote ?! in csa::strToMove " + s);
  if (t == KING) throw CsaIOError("drop of a king in csa::strToMove " + s);
  return Move(to, t, owner);
}

// Accepts ",T" followed by digits alone, so ",T12" gives 12, while ",T" or ",T12x" gives no value.
std::optional<int> secondsAfterMove(const std::string& rest) {
  if (rest.size() < 3 || rest.compare(0, 2, ",T") != 0) return std::nullopt;
  long long value = 0;
  for (size_t i = 2; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    // Capping at each digit keeps a long run of digits from overflowing. ",T3000000000" is held at
    // INT_MAX + 1 here and returned as INT_MAX.
    value = std::min<long long>(value * 10 + (rest[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  return static_cast<int>(std::min<long long>(value, INT_MAX));
}

// An empty result means that no fault was found. Quoted input is converted to EUC-JP and shortened
// before it enters the message.
std::string whyNoMove(const std::string& text, const state::SimpleState& position, encoding::Encoding textEncoding) {
  const auto quoted = [textEncoding](const std::string& s, size_t limit = 200) {
    return "\"" + encoding::excerpt(encoding::toEucJp(s, textEncoding), limit) + "\"";
  };
  const auto textAfter = [&quoted](const std::string& rest) { return "text after the move: " + quoted(rest, 40); };
  if (!text.empty() && text[0] == '%') {
    // The word ends at the first comma, or at the end of the text without one. "%TORYO,T5" is thus
    // a known word with ",T5" reported as text after the move.
    const std::string word = text.substr(0, text.find(','));
    if (!isSpecialWord(word)) return "no special move is called " + quoted(text);
    return word.size() == text.size() ? "" : textAfter(text.substr(word.size()));
  }
  // From here on the text has at least 7 characters, so the three substr calls below each yield
  // two.
  if (text.size() < 7) return "too short for a move (a sign, two squares and a piece, as +7776FU)";
  const std::string from = text.substr(1, 2), to = text.substr(3, 2), name = text.substr(5, 2);
  Ptype ptype = PTYPE_EMPTY;
  for (int t = 0; t < PTYPE_SIZE; ++t)
    if (name == ptypeTable.csaName[t] && isPiece(static_cast<Ptype>(t))) ptype = static_cast<Ptype>(t);
  std::string faults;
  const auto fault = [&faults](const std::string& what) { faults += (faults.empty() ? "" : "; ") + what; };
  if (text[0] != '+' && text[0] != '-') fault(quoted(text.substr(0, 1)) + " stands where + or - belongs");
  if (!isSquare(from)) fault(quoted(from) + " is not a square");
  if (!isSquare(to)) fault(quoted(to) + " is not a square");
  if (to == "00") fault("a move to the piece stand");
  if (from == to && from != "00") fault("a move from a square to itself");
  if (ptype == PTYPE_EMPTY) fault("no piece is called " + quoted(name));
  if (text.size() > 7) fault(textAfter(text.substr(7)));
  // Faults of form end the check here, because the board lookup below needs a valid square:
  // strToPosition would throw on a bad one.
  if (!faults.empty()) return faults;
  if (from == "00") {
    if (!isBasic(ptype) || ptype == KING) return name + " is never dropped";
    return "";
  }
  const Piece mover = position.pieceAt(strToPosition(from));
  if (!mover.isPiece()) return "no piece on " + from;
  // The same rule as in strToMove: the piece on the board has the named type already or promotes
  // to it.
  if (mover.ptype() != ptype && mover.ptype() != unpromote(ptype))
    return "the piece on " + from + " is " + ptypeTable.csaName[mover.ptype()] + ", not " + name;
  return "";
}

}  // namespace kiv::record::csa
