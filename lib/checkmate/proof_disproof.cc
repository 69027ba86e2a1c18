/*
 * Prints a pair by name when both numbers match a named result and as raw numbers otherwise, so a
 * pair solved with other numbers, such as (0, 5), gives pdp-0,5.
 */
#include "checkmate/proof_disproof.h"

#include <ostream>

namespace kiv::checkmate {

std::ostream& operator<<(std::ostream& os, const ProofDisproofPair& pdp) {
  using P = ProofDisproofPair;
  if (pdp == P::Checkmate()) return os << "Checkmate";
  if (pdp == P::NoEscape()) return os << "NoEscape";
  if (pdp == P::NoCheckmate()) return os << "NoCheckmate";
  if (pdp == P::PawnCheckmate()) return os << "PawnCheckmate";
  if (pdp == P::LoopDetection()) return os << "LoopDetection";
  if (pdp == P::AttackBack()) return os << "AttackBack";
  return os << "pdp-" << pdp.proof() << "," << pdp.disproof();
}

}  // namespace kiv::checkmate
