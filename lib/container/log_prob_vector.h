/*
 * Holds up to 600 moves with their costs in place and sorts them by cost, where ascending order
 * puts the likeliest first.
 */
#ifndef KIV_CONTAINER_LOG_PROB_VECTOR_H
#define KIV_CONTAINER_LOG_PROB_VECTOR_H

#include <iosfwd>

#include "container/bounded_vector.h"
#include "container/move_log_prob.h"

namespace kiv {

class LogProbVector : public container::BoundedVector<MoveLogProb, 600> {
 public:
  // Smallest cost first.
  void sortByProbability();
  // Largest cost first.
  void sortByProbabilityReverse();
};
std::ostream& operator<<(std::ostream& os, const LogProbVector& v);

}  // namespace kiv

#endif
