#include "checkmate/dfpn_table.h"

#include <algorithm>
#include <iostream>
#include <new>
#include <unordered_map>
#include <vector>

#include "checkmate/proof_pieces.h"
#include "misc/config.h"
#include "misc/spin_lock.h"

namespace kiv::checkmate {

namespace {

struct BoardKey {
  uint32_t w[5];
  bool operator==(const BoardKey&) const = default;
};
struct BoardKeyHash {
  size_t operator()(const BoardKey& k) const { return (size_t(k.w[4]) << 32) ^ k.w[0] ^ (size_t(k.w[1]) << 7); }
};
BoardKey boardKey(const hash::HashKey& key) {
  return BoardKey{{key.word(0), key.word(1), key.word(2), key.word(3), key.word(4)}};
}
int subTableIndex(const hash::HashKey& key) { return static_cast<int>(key.signature() >> 24); }

uint32_t defaultMaxEntries() {
  // A sixteenth of the memory limit at some 160 bytes an entry.
  const uint64_t n = Config::memoryUseLimit / 16 / 160;
  return static_cast<uint32_t>(std::clamp<uint64_t>(n, 1u << 12, 1u << 23));
}

}  // namespace

struct DfpnTable::SubTable {
  mutable misc::SpinLock lock;
  // Newest entry last.
  std::unordered_map<BoardKey, std::vector<DfpnTableEntry>, BoardKeyHash> map;
};

DfpnTable::DfpnTable() : tables_(new SubTable[SUBTABLES]), maxEntries_(defaultMaxEntries()) {}
DfpnTable::DfpnTable(Player attacker) : DfpnTable() { attacker_ = attacker; }
DfpnTable::~DfpnTable() = default;

bool DfpnTable::settles(const DfpnTableEntry& e, const DfpnTableEntry& current) const {
  if (e.numbers.isProven())
    return pieceStandCovers(attackerHand(current), e.pieces) &&
           pieceStandCovers(defenderHand(e), defenderHand(current));
  if (e.numbers.isDisproven()) {
    if (e.solutionKind == 3) return e.samePosition(current);
    return pieceStandCovers(defenderHand(current), e.pieces) &&
           pieceStandCovers(attackerHand(e), attackerHand(current));
  }
  return false;
}

DfpnTableEntry DfpnTable::probe(const hash::HashKey& key, PieceStand whiteHand) const {
  DfpnTableEntry result(key.blackStand(), whiteHand);
  const SubTable& t = tables_[subTableIndex(key)];
  misc::SpinLock::Guard guard(t.lock);
  const auto it = t.map.find(boardKey(key));
  if (it == t.map.end()) return result;
  uint32_t proofBound = 1, disproofBound = 1;
  const PieceStand attacker = attackerHand(result);
  for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
    if (e->samePosition(result)) {
      result = *e;
      if (e->isSolved()) break;
      continue;
    }
    if (e->isSolved()) {
      if (settles(*e, result)) {
        result.copyResult(*e);
        break;
      }
      continue;
    }
    if (pieceStandCovers(attackerHand(*e), attacker) &&
        pieceStandCovers(defenderHand(result), defenderHand(*e)))
      proofBound = std::max(proofBound, e->numbers.proof());
    else if (pieceStandCovers(attacker, attackerHand(*e)) &&
             pieceStandCovers(defenderHand(*e), defenderHand(result)))
      disproofBound = std::max(disproofBound, e->numbers.disproof());
  }
  if (result.numbers == ProofDisproofPair(1, 1))
    result.numbers = ProofDisproofPair(std::min(proofBound, PROOF_BOUND), std::min(disproofBound, DISPROOF_BOUND));
  return result;
}

void DfpnTable::store(const hash::HashKey& key, const DfpnTableEntry& entry) {
  SubTable& t = tables_[subTableIndex(key)];
  misc::SpinLock::Guard guard(t.lock);
  const bool solved = entry.isSolved();
  const uint32_t n = size();
  try {
    auto it = t.map.find(boardKey(key));
    if (it != t.map.end()) {
      for (DfpnTableEntry& e : it->second)
        if (e.samePosition(entry)) {
          if (e.isSolved() && !solved) return;
          e = entry;
          return;
        }
    }
    if (n >= maxEntries_ && (!solved || n >= maxEntries_ + maxEntries_ / 4)) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if (it == t.map.end()) it = t.map.emplace(boardKey(key), std::vector<DfpnTableEntry>()).first;
    it->second.push_back(entry);
    size_.fetch_add(1, std::memory_order_relaxed);
  } catch (const std::bad_alloc&) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
  }
}

DfpnTableEntry DfpnTable::findProvenEntry(const hash::HashKey& key, PieceStand whiteHand, Move move) const {
  DfpnTableEntry result(key.blackStand(), whiteHand);
  const DfpnTableEntry current = result;
  const SubTable& t = tables_[subTableIndex(key)];
  misc::SpinLock::Guard guard(t.lock);
  const auto it = t.map.find(boardKey(key));
  if (it == t.map.end()) return result;
  for (auto e = it->second.rbegin(); e != it->second.rend(); ++e) {
    if (!e->numbers.isProven() || !settles(*e, current)) continue;
    result.copyResult(*e);
    if (e->enteringMove == move) break;
  }
  return result;
}

void DfpnTable::clear() {
  size_.store(0, std::memory_order_relaxed);
  dropped_.store(0, std::memory_order_relaxed);
  for (int i = 0; i < SUBTABLES; ++i) {
    misc::SpinLock::Guard guard(tables_[i].lock);
    tables_[i].map.clear();
  }
}

void DfpnTable::printSizes() const {
  if (size() == 0) return;
  std::cerr << "total " << size() << "\n";
  for (int i = 0; i < SUBTABLES; ++i) {
    misc::SpinLock::Guard guard(tables_[i].lock);
    std::cerr << "DfpnTable " << i << " " << tables_[i].map.size() << "\n";
  }
}

void DfpnTable::storeHistoryPosition(const hash::HashKey& key, PieceStand whiteHand) {
  DfpnTableEntry e(key.blackStand(), whiteHand);
  e.numbers = ProofDisproofPair::NoCheckmate();
  e.solutionKind = 3;
  e.pieces = defenderHand(e);
  store(key, e);
}

}  // namespace kiv::checkmate
