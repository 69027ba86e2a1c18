// Move texts that need the library's kanji notation and text conversion.
#include "board/move_text.h"

#include "misc/text_encoding.h"
#include "record/ki2.h"
#include "state/num_effect_state.h"

namespace kavrel::gui {

QString fromEucJp(const std::string& bytes) { return QString::fromStdString(kiv::misc::eucJpToUtf8(bytes)); }

QString ki2MoveText(kiv::Move move, const kiv::state::NumEffectState& state, kiv::Move previous) {
  std::string text = kiv::record::ki2::moveToString(move, state, previous);
  // Ideographic spaces line up the columns that follow the move.
  while (text.size() < 14) text += "\xa1\xa1";
  return fromEucJp(text);
}

}  // namespace kavrel::gui
