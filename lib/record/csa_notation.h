// Reading the CSA notation of single items: sides, squares, piece types and
// moves. The writers are in core/csa_text.h.
#ifndef KIV_RECORD_CSA_NOTATION_H
#define KIV_RECORD_CSA_NOTATION_H

#include <iosfwd>
#include <optional>
#include <string>

#include "core/basic_type.h"
#include "core/csa_error.h"
#include "core/csa_text.h"
#include "record/text_encoding.h"

namespace kiv::state {
class SimpleState;
}

namespace kiv::record::csa {

// '+' is BLACK, '-' is WHITE; anything else throws CsaIOError.
Player playerFromChar(char c);
// The first two characters: "00" is the stand (0), else file and rank
// digits 1-9. Anything else (a short text too) throws CsaIOError.
Position strToPosition(const std::string& s);
// The two-letter names, plus ".." (empty) and "XX" (edge).
Ptype strToPtype(const std::string& s);
// A seven-character move read against the position it is played in, or
// one of the special words. The move is not tested for legality.
Move strToMove(const std::string& s, const state::SimpleState& state);

// Why `text` is no move that strToMove reads in `position`, in plain words
// ("no piece on 55", "the piece on 77 is FU, not KI", "text after the move:
// ..."); empty when it is one, the special words included. Nothing may
// follow the move. Text quoted from `text` is turned into EUC-JP from
// `textEncoding`. Legality is not looked at.
std::string whyNoMove(const std::string& text, const state::SimpleState& position,
                      encoding::Encoding textEncoding = encoding::ASCII);
// The seconds that `rest`, the text after a move, gives as a game server
// writes them: ",T" and ASCII digits, a number past the largest int counted
// as the largest. None for any other text, the empty one too.
std::optional<int> secondsAfterMove(const std::string& rest);

}  // namespace kiv::record::csa

#endif
