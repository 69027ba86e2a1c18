#ifndef KIV_CONTAINER_MOVE_LOG_PROB_H
#define KIV_CONTAINER_MOVE_LOG_PROB_H

#include <iosfwd>

#include "core/basic_type.h"

namespace kiv {

// A move with its cost from the move-rating model: the smaller, the more
// likely the move.
struct MoveLogProb {
  Move move;
  int logProb = 0;
  MoveLogProb() = default;
  MoveLogProb(Move m, int cost) : move(m), logProb(cost) {}
  Move getMove() const { return move; }
  int getLogProb() const { return logProb; }
  bool operator==(const MoveLogProb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const MoveLogProb& m);

}  // namespace kiv

#endif
