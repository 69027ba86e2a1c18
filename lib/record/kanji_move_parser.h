// Reads one move of kanji move text (▲７六歩, △同　銀, ▲５二金右寄成 ...)
// against the legal moves of a position.
#ifndef KIV_RECORD_KANJI_MOVE_PARSER_H
#define KIV_RECORD_KANJI_MOVE_PARSER_H

#include <string>
#include <unordered_map>
#include <vector>

#include "core/basic_type.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::record {

class KanjiMoveParser {
  std::unordered_map<std::string, Position> squareMap;
  std::unordered_map<std::string, Ptype> ptypeMap;

 public:
  bool verbose = false;

  KanjiMoveParser();

  // 0 when the token is not one of the 81 square names.
  Position lookupSquare(const std::string& token) const;
  // PTYPE_EMPTY when the token is not a piece name.
  Ptype lookupPtype(const std::string& token) const;
  // The legal move of the position that the text denotes; MOVE_INVALID
  // when no legal move fits the text.
  Move strToMove(const std::string& text, const state::NumEffectState& state, Move lastMove) const;
  // One narrowing step by the qualifier at the front of text (consumed),
  // repeated while two or more candidates and some text are left.
  void narrowCandidates(std::vector<Move>& candidates, std::string& text, Position to, Player player) const;
};

}  // namespace kiv::record

#endif
