/*
 * Prints a shogi position as framed text for a terminal, colouring pieces by owner and the last
 * move's destination in a colour of its own. Colours are found by name in a fixed table and copied
 * into the printer, which wraps one square's text at a time in a ColorScope. The scope writes its
 * sequences on construction and destruction, so its lifetime decides which text is coloured. The
 * printer holds the stream and the character tables by reference, so both must outlive it.
 */
#include "record/colored_board.h"

#include <cctype>
#include <ostream>
#include <vector>

#include "record/characters.h"
#include "record/kanji.h"
#include "state/simple_state.h"

namespace kiv::misc {

namespace {
// Built on first use, so that other files' static objects may look up
// colours during their own initialisation, and never destroyed, as threads
// may still look them up while the process ends.
const std::vector<Color>& colorTable() {
  static const std::vector<Color>& table = *new std::vector<Color>{
    Color("", "NONE", false),      Color("0;30", "BLACK"),      Color("0;31", "RED"),
    Color("0;32", "GREEN"),        Color("0;33", "BROWN"),      Color("0;34", "BLUE"),
    Color("0;35", "PURPLE"),       Color("0;36", "CYAN"),       Color("0;37", "LIGHTGRAY"),
    Color("1;30", "DARKGRAY"),     Color("1;31", "LIGHTRED"),   Color("1;32", "LIGHTGREEN"),
    Color("1;33", "YELLOW"),       Color("1;34", "LIGHTBLUE"),  Color("1;35", "LIGHTPURPLE"),
    Color("1;36", "LIGHTCYAN"),    Color("1;37", "WHITE"),
  };
  return table;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // toupper is undefined for negative values other than EOF and plain char may be signed, hence
  // the casts to unsigned char.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

Color Color::colorFor(const std::string& name) {
  const std::vector<Color>& table = colorTable();
  for (const Color& c : table)
    if (equalIgnoringCase(c.name, name)) return c;
  // An unknown name falls back to entry 0, so "NONE" must stay first in the table.
  return table[0];
}

ColorScope::ColorScope(std::ostream& os, const Color& color) : os(os), color(color) {
  if (color.valid) os << '\033' << '[' << color.escape << 'm';
}

ColorScope::~ColorScope() {
  // The reset clears all attributes instead of restoring an earlier colour, so scopes should not
  // be nested: the outer text would go on uncoloured.
  if (color.valid) os << '\033' << "[0m";
}

}  // namespace kiv::misc

namespace kiv::record {

namespace {
const std::string& handText(Ptype t) {
  switch (t) {
    case ROOK: return kanji::ROOK;
    case BISHOP: return kanji::BISHOP;
    case GOLD: return kanji::GOLD;
    case SILVER: return kanji::SILVER;
    case KNIGHT: return kanji::KNIGHT;
    case LANCE: return kanji::LANCE;
    default: return kanji::PAWN;
  }
}

void printHand(std::ostream& os, const state::SimpleState& state, Player p) {
  os << (p == WHITE ? kanji::WHITE_HAND : kanji::BLACK_HAND) << ' ';
  for (const Ptype t : PieceStandOrder) {
    const int count = state.countPiecesOnStand(p, t);
    // Kinds the player does not hold are left out, and the count is written even when it is 1.
    if (count > 0) os << handText(t) << count << ' ';
  }
  os << std::endl;
}
}  // namespace

ColorBoardPrinter::ColorBoardPrinter(std::ostream& os, const Characters& characters,
                                     const misc::Color& blackColor, const misc::Color& whiteColor,
                                     const misc::Color& lastMoveColor)
    : os(os), characters(characters), blackColor(blackColor), whiteColor(whiteColor),
      lastMoveColor(lastMoveColor) {}

std::ostream& ColorBoardPrinter::print(const state::SimpleState& state, const Move* lastMove) const {
  // The pointer is tested before it is read. When no square is marked, the default Position below
  // is never compared, as marksSquare is checked first.
  const bool marksSquare = lastMove && *lastMove != MOVE_INVALID && *lastMove != MOVE_DECLARE_WIN;
  const Position marked = marksSquare ? lastMove->to() : Position();
  printHand(os, state, WHITE);
  os << ' ';
  for (int x = 9; x >= 1; --x) os << characters.fileText(x);
  os << std::endl;
  // The width is counted in bytes: file texts of 2 bytes give 18 dashes, which fits where such a
  // character also fills two columns.
  const std::string frame = "+" + std::string(9 * characters.fileText(1).size(), '-') + "+";
  os << frame << std::endl;
  for (int y = 1; y <= 9; ++y) {
    os << '|';
    for (int x = 9; x >= 1; --x) {
      const Position square(x, y);
      const Piece piece = state.pieceAt(square);
      const std::string& text = characters.ptypeText(ptypeOIndex(piece.isPiece() ? piece.ptypeO() : PTYPEO_EMPTY));
      // Tested before the owner, so the last-move colour wins over the side's own. Each scope ends
      // with its square, which leaves the frame and rank texts uncoloured.
      if (marksSquare && square == marked) {
        misc::ColorScope scope(os, lastMoveColor);
        os << text;
      } else if (piece.isPiece()) {
        misc::ColorScope scope(os, piece.owner() == WHITE ? whiteColor : blackColor);
        os << text;
      } else {
        os << text;
      }
    }
    os << '|' << characters.rankText(y) << std::endl;
  }
  os << frame << std::endl;
  printHand(os, state, BLACK);
  os << state.turn() << std::endl;
  return os;
}

}  // namespace kiv::record
