#include "checkmate/dfpn_table.h"

#include <algorithm>
#include <iostream>
#include <new>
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
uint64_t mix(const BoardKey& k) {
  const uint64_t a = (uint64_t(k.w[0]) << 32 | k.w[1]) ^ (uint64_t(k.w[2]) << 32 | k.w[3]);
  return (a ^ (uint64_t(k.w[4]) * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
}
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

// Boards by open addressing; each board's entries in a list, newest last.
struct DfpnTable::SubTable {
  using List = std::vector<DfpnTableEntry>;
  struct Slot {
    BoardKey key;
    uint32_t list;  // index into lists plus 1; 0 for a free slot
  };
  mutable misc::SpinLock lock;
  std::vector<Slot> slots;
  std::vector<List> lists;

  size_t boards() const { return lists.size(); }
  const List* find(const BoardKey& key) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = mix(key) >> 40 & mask;; i = (i + 1) & mask) {
      const Slot& s = slots[i];
      if (s.list == 0) return nullptr;
      if (s.key == key) return &lists[s.list - 1];
    }
  }
  List* find(const BoardKey& key) { return const_cast<List*>(static_cast<const SubTable*>(this)->find(key)); }
  List& insert(const BoardKey& key) {
    if ((lists.size() + 1) * 2 > slots.size()) grow();
    lists.emplace_back();
    place(key, static_cast<uint32_t>(lists.size()));
    return lists.back();
  }
  void clear() {
    lists.clear();
    std::fill(slots.begin(), slots.end(), Slot{});
  }

 private:
  void place(const BoardKey& key, uint32_t list) {
    const size_t mask = slots.size() - 1;
    size_t i = mix(key) >> 40 & mask;
    while (slots[i].list != 0) i = (i + 1) & mask;
    slots[i] = Slot{key, list};
  }
  void grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots.size() * 2));
    old.swap(slots);
    for (const Slot& s : old)
      if (s.list != 0) place(s.key, s.list);
  }
};

DfpnTable::DfpnTable() : tables_(new SubTable[SUBTABLES]), maxEntries_(defaultMaxEntries()) {}
DfpnTable::DfpnTable(Player attacker) : DfpnTable() { attacker_ = attacker; }
DfpnTable::~DfpnTable() = default;

namespace {

// Whether `side` holding `own` and the other side `other` is no better off
// than in some position with e's pieces in hand (e's two hands together,
// kind by kind) in which `side` holds at most min(own, that total): the
// other side holds no more than the rest of that total.
bool withinStoredTotal(PieceStand own, PieceStand other, PieceStand storedA, PieceStand storedB) {
  for (Ptype t : PieceStandOrder) {
    const unsigned total = storedA.count(t) + storedB.count(t);
    if (other.count(t) + std::min(own.count(t), total) > total) return false;
  }
  return true;
}

}  // namespace

bool DfpnTable::settles(const DfpnTableEntry& e, const DfpnTableEntry& current) const {
  // A proof holds wherever the attacker keeps the proof pieces, a disproof
  // wherever the defender keeps the disproof pieces, both among positions
  // with the same pieces in hand altogether; beyond that total the other
  // side may hold no more than the rest.
  if (e.numbers.isProven())
    return pieceStandCovers(attackerHand(current), e.pieces) &&
           withinStoredTotal(attackerHand(current), defenderHand(current), e.blackHand, e.whiteHand);
  if (e.numbers.isDisproven()) {
    if (e.solutionKind == 3) return e.samePosition(current);
    return pieceStandCovers(defenderHand(current), e.pieces) &&
           withinStoredTotal(defenderHand(current), attackerHand(current), e.blackHand, e.whiteHand);
  }
  return false;
}

DfpnTableEntry DfpnTable::probe(const hash::HashKey& key, PieceStand whiteHand) const {
  DfpnTableEntry result(key.blackStand(), whiteHand);
  const SubTable& t = tables_[subTableIndex(key)];
  misc::SpinLock::Guard guard(t.lock);
  const SubTable::List* list = t.find(boardKey(key));
  if (!list) return result;
  uint32_t proofBound = 1, disproofBound = 1;
  const PieceStand attacker = attackerHand(result);
  for (auto e = list->rbegin(); e != list->rend(); ++e) {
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
  // Beyond the budget, room is kept for what a later visit cannot learn
  // again cheaply: results, and the mark that the node's next visit is to
  // look at every defence (without it, a node proven on its narrower set
  // of defences is proven on that set again at every visit).
  const bool keep = solved || entry.allDefenses != 0;
  const uint32_t n = size();
  try {
    SubTable::List* list = t.find(boardKey(key));
    if (list) {
      for (DfpnTableEntry& e : *list)
        if (e.samePosition(entry)) {
          if (e.isSolved() && !solved) return;
          e = entry;
          return;
        }
    }
    if (n >= maxEntries_ && (!keep || n >= maxEntries_ + maxEntries_ / 4)) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    if (!list) list = &t.insert(boardKey(key));
    list->push_back(entry);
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
  const SubTable::List* list = t.find(boardKey(key));
  if (!list) return result;
  for (auto e = list->rbegin(); e != list->rend(); ++e) {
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
    tables_[i].clear();
  }
}

void DfpnTable::printSizes() const {
  if (size() == 0) return;
  std::cerr << "total " << size() << "\n";
  for (int i = 0; i < SUBTABLES; ++i) {
    misc::SpinLock::Guard guard(tables_[i].lock);
    std::cerr << "DfpnTable " << i << " " << tables_[i].boards() << "\n";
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
