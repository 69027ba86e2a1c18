/*
 * Prints records as text for debugging. CheckHashRecord::dump follows the best moves from one
 * record to the next and uses the smaller printers for flags, move lists and twins. Child records
 * are shown by address, so lines of different records can be matched.
 */
#include <iostream>

#include "checkmate/check_hash_record.h"

namespace kiv::checkmate {

// Each bit has a fixed column, so 0x11 prints as "-u---S".
void printFlags(std::ostream& os, uint8_t f) {
  const std::pair<uint8_t, char> letters[] = {{0x20, 'I'}, {0x10, 'u'}, {0x04, 'n'},
                                              {0x08, 's'}, {0x02, 'b'}, {0x01, 'S'}};
  for (auto [bit, c] : letters) os << ((f & bit) ? c : '-');
}

void dumpMoves(std::ostream& os, const CheckMoveList& moves) {
  os << "moves size " << moves.size() << "\n";
  for (const CheckMove& e : moves) {
    os << "moves ";
    printFlags(os, e.flags);
    os << " " << e.move;
    // With a child the numbers come from its record; without one the line shows the estimates
    // after "h" and the costs after "c". The costs are cast to int because an int8_t would print
    // as a character.
    if (e.record)
      os << " " << e.record->pdp << " " << static_cast<const void*>(e.record) << " parent "
         << static_cast<const void*>(e.record->parent);
    else
      os << " h " << e.proofEstimate << " " << e.disproofEstimate << " c " << int(e.proofCost) << " "
         << int(e.disproofCost);
    os << "\n";
  }
}

void dumpMovesCompact(std::ostream& os, const CheckMoveList& moves) {
  for (const CheckMove& e : moves) os << e.move << " ";
  os << "\n";
}

// count is printed as given, while the walk runs to the null link, so a mismatch between the two
// shows up in the output.
void dumpTwins(std::ostream& os, const PathTwin* twins, uint32_t count) {
  os << "twin list " << count << "\n";
  for (const PathTwin* t = twins; t; t = t->next) {
    os << "twins " << t->path << " " << t->move << " loop to " << static_cast<const void*>(t->loopTo);
    if (t->record)
      os << " " << t->record->pdp << " " << static_cast<const void*>(t->record) << " #next-twins "
         << t->record->twinCount;
    os << "\n";
  }
}

void CheckHashRecord::dump(std::ostream& os, int depth) const {
  const CheckHashRecord* r = this;
  for (int d = depth; d > 0 && r; --d) {
    os << "+ CheckHashRecord::dump(" << d << ") " << static_cast<const void*>(r) << " distance " << r->distance
       << " " << r->pdp << " ";
    // The mask is inverted, so a letter marks a kind that is not skipped. The initial 0x1f prints
    // "I-----", and clearing UPWARD gives "Iu----".
    printFlags(os, static_cast<uint8_t>(~r->skipMask));
    if (r->isFinal()) os << " " << r->solvedBest;
    os << "\n";
    os << " black " << r->blackHand << " white " << r->whiteHand << "\n";
    os << " bestMove " << static_cast<const void*>(r->bestMove);
    if (r->bestMove) os << " " << r->bestMove->move << " " << static_cast<const void*>(r->bestMove->record);
    if (r->proof_pieces_type == 1) os << " pp " << r->pieces;
    if (r->proof_pieces_type == 2) os << " dp " << r->pieces;
    os << "\n";
    if (r->final_by_dominance) {
      os << "--- final_by_dominance " << static_cast<const void*>(r->final_by_dominance) << "\n";
      // Depth 1 limits the walk along best moves but not this link: the nested call follows its
      // own final_by_dominance in turn, so the chain must not run in a circle.
      r->final_by_dominance->dump(os, 1);
      os << "+++ final_by_dominance\n";
    }
    if (const CheckHashRecord* p = r->parent) {
      os << "parent " << static_cast<const void*>(p) << " " << p->pdp << " ";
      printFlags(os, static_cast<uint8_t>(~p->skipMask));
      if (p->bestMove) {
        os << " " << p->bestMove->move << " " << static_cast<const void*>(p->bestMove->record);
        printFlags(os, p->bestMove->flags);
      }
      if (p->final_by_dominance) os << " f " << static_cast<const void*>(p->final_by_dominance);
      os << "\n";
    }
    dumpMoves(os, r->moves);
    dumpTwins(os, r->twins, r->twinCount);
    if (!r->bestMove) return;
    os << "depth " << d << " " << static_cast<const void*>(r->bestMove->record) << "\n";
    // A best move without a child record makes r null, which ends the loop.
    r = r->bestMove->record;
  }
}

void CheckHashRecord::dump(int depth) const { dump(std::cerr, depth); }

// remembered is shared by all records and holds the kind seen by the previous call, whichever
// record that was. The message appears when pieces are set on an unsolved record; the return value
// is true either way.
bool CheckHashRecord::checkProofPiecesType() const {
  static int remembered = 0;
  if (proof_pieces_type != 0 && !isFinal())
    std::cerr << "record->proof_pieces_type " << remembered << " => " << int(proof_pieces_type) << "\n";
  remembered = proof_pieces_type;
  return true;
}

}  // namespace kiv::checkmate
