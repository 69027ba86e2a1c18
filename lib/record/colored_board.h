// Terminal colours (ANSI escape sequences) and a framed kanji text board
// that sets the two sides' pieces and the last move's square apart by
// colour.
#ifndef KIV_RECORD_COLORED_BOARD_H
#define KIV_RECORD_COLORED_BOARD_H

#include <iosfwd>
#include <string>

#include "core/basic_type.h"

namespace kiv::state {
class SimpleState;
}

namespace kiv::misc {

// A named terminal colour. "BLACK" and "WHITE" here are terminal colours,
// not the players.
class Color {
 public:
  std::string escape;  // written between ESC "[" and "m"
  std::string name;
  bool valid;          // false only for "NONE", which writes no sequences

  Color(const std::string& escape, const std::string& name, bool valid = true)
      : escape(escape), name(name), valid(valid) {}
  // The colour of that name, letter case ignored; "NONE" when none matches.
  static Color colorFor(const std::string& name);
};

// Writes a colour's start sequence when made and its reset sequence when
// it ends; nothing for a colour that is not valid.
class ColorScope {
  std::ostream& os;
  const Color color;

 public:
  ColorScope(std::ostream& os, const Color& color);
  ~ColorScope();
  ColorScope(const ColorScope&) = delete;
  ColorScope& operator=(const ColorScope&) = delete;
};

}  // namespace kiv::misc

namespace kiv::record {

class Characters;

class ColorBoardPrinter {
  std::ostream& os;
  const Characters& characters;
  misc::Color blackColor, whiteColor, lastMoveColor;

 public:
  // The tables and the stream stay the caller's.
  ColorBoardPrinter(std::ostream& os, const Characters& characters,
                    const misc::Color& blackColor = misc::Color::colorFor("BLUE"),
                    const misc::Color& whiteColor = misc::Color::colorFor("RED"),
                    const misc::Color& lastMoveColor = misc::Color::colorFor("YELLOW"));
  // The hands, the framed board and the side to move; the destination of
  // `lastMove` (when given, and neither MOVE_INVALID nor MOVE_DECLARE_WIN)
  // is drawn in the last-move colour.
  std::ostream& print(const state::SimpleState& state, const Move* lastMove = nullptr) const;
};

}  // namespace kiv::record

#endif
