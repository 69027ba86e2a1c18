// CSA notation of single items: sides, squares, piece types, board cells
// and moves ("+7776FU", "%TORYO", "%KACHI", "%PASS"), as written text.
#ifndef KIV_CORE_CSA_TEXT_H
#define KIV_CORE_CSA_TEXT_H

#include <iosfwd>
#include <string>

#include "core/basic_type.h"

namespace kiv::record::csa {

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
