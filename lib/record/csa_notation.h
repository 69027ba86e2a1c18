// CSA notation of single items: sides, squares, piece types, board cells
// and moves ("+7776FU", "%TORYO", "%KACHI", "%PASS").
#ifndef KIV_RECORD_CSA_NOTATION_H
#define KIV_RECORD_CSA_NOTATION_H

#include <iosfwd>
#include <string>

#include "core/basic_type.h"
#include "record/csa_error.h"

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

std::string toText(Player p);
std::string toText(Position p);
std::string toText(Ptype t);
std::string toText(Piece p);
std::string toText(Move m);
// Fills buf (resized to 7) and returns a copy of it.
std::string toText(Move m, std::string& buf);

std::ostream& toText(Move m, std::ostream& os);
std::ostream& toText(Ptype t, std::ostream& os);
std::ostream& toText(Position p, std::ostream& os);
std::ostream& toText(Piece p, std::ostream& os);

}  // namespace kiv::record::csa

#endif
