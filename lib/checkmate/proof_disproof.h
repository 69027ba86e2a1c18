// What a checkmate search knows about a position: a proof number (work left
// to show that the attacker mates) and a disproof number (work left to show
// that he does not). A 0 on either side means solved; the other number then
// names the kind of result.
#ifndef KIV_CHECKMATE_PROOF_DISPROOF_H
#define KIV_CHECKMATE_PROOF_DISPROOF_H

#include <cstdint>
#include <iosfwd>

namespace kiv::checkmate {

class ProofDisproofPair {
  // Disproof first, as in the table entries and the node stack.
  uint32_t disproof_;
  uint32_t proof_;

 public:
  static constexpr uint32_t INFINITE_NUMBER = 0xfffffffu;
  static constexpr uint32_t ROOT_THRESHOLD = 0x4000000u;
  // Numbers above this are result kinds, not ordinary numbers.
  static constexpr uint32_t MAX_ORDINARY = 0xffffff9u;

  constexpr ProofDisproofPair(uint32_t proof = 1, uint32_t disproof = 1) : disproof_(disproof), proof_(proof) {}
  static constexpr ProofDisproofPair makeDirect(uint64_t value) {
    return ProofDisproofPair(static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value));
  }
  constexpr uint64_t ulonglongValue() const { return (uint64_t(proof_) << 32) | disproof_; }

  constexpr uint32_t proof() const { return proof_; }
  constexpr uint32_t disproof() const { return disproof_; }
  constexpr bool isProven() const { return proof_ == 0; }
  constexpr bool isDisproven() const { return disproof_ == 0; }
  constexpr bool isSolved() const { return proof_ == 0 || disproof_ == 0; }
  constexpr bool isFinal() const { return isSolved(); }
  constexpr bool operator==(const ProofDisproofPair&) const = default;

  static constexpr ProofDisproofPair Initial() { return ProofDisproofPair(1, 1); }
  static constexpr ProofDisproofPair Checkmate() { return ProofDisproofPair(0, 0xffffffdu); }
  static constexpr ProofDisproofPair NoEscape() { return ProofDisproofPair(0, 0xffffffeu); }
  static constexpr ProofDisproofPair NoCheckmate() { return ProofDisproofPair(0xffffffeu, 0); }
  static constexpr ProofDisproofPair PawnCheckmate() { return ProofDisproofPair(0xffffffdu, 0); }
  static constexpr ProofDisproofPair LoopDetection() { return ProofDisproofPair(0xffffffcu, 0); }
  static constexpr ProofDisproofPair AttackBack() { return ProofDisproofPair(0xffffffbu, 0); }
};

// Sums of proof and disproof numbers stop at INFINITE_NUMBER instead of
// wrapping around (a wrapped 0 would read as solved).
constexpr uint32_t saturatingAdd(uint32_t a, uint32_t b) {
  const uint64_t s = uint64_t(a) + b;
  return s >= ProofDisproofPair::INFINITE_NUMBER ? ProofDisproofPair::INFINITE_NUMBER : static_cast<uint32_t>(s);
}

// "Checkmate", "NoEscape", "NoCheckmate", "PawnCheckmate", "LoopDetection",
// "AttackBack" for the exact named pairs, else "pdp-<proof>,<disproof>".
std::ostream& operator<<(std::ostream& os, const ProofDisproofPair& pdp);

}  // namespace kiv::checkmate

#endif
