#include "checkmate/dfpn_table.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <type_traits>
#include <iostream>
#include <new>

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

struct DfpnTable::BoardSlot {
  BoardKey key;
  uint32_t head;  // the newest entry's number plus 1; 0 for a free slot
};

// Boards by open addressing, each with the head of its list of entries,
// newest first; the entries themselves are in the table's pool. The first
// slots of all sub-tables are one block of the table, the later ones come
// from its chunks of board slots.
struct DfpnTable::SubTable {
  using Slot = BoardSlot;
  static constexpr uint32_t INITIAL_SLOTS = 256;
  mutable misc::SpinLock lock;
  uint32_t boards = 0;
  uint32_t slotCount = INITIAL_SLOTS;
  Slot* slots = nullptr;

  // The slot of the key's board, or the free slot where it would go.
  Slot& probe(const BoardKey& key) const {
    const size_t mask = slotCount - 1;
    for (size_t i = mix(key) >> 40 & mask;; i = (i + 1) & mask) {
      Slot& s = slots[i];
      if (s.head == 0 || s.key == key) return s;
    }
  }
};

DfpnTable::DfpnTable()
    : tables_(new SubTable[SUBTABLES]),
      initialSlots_(std::make_unique<BoardSlot[]>(size_t{SUBTABLES} * SubTable::INITIAL_SLOTS)),
      maxEntries_(defaultMaxEntries()) {
  static_assert(std::is_trivially_destructible_v<Node> && std::is_trivially_destructible_v<BoardSlot>);
  for (int i = 0; i < SUBTABLES; ++i) tables_[i].slots = &initialSlots_[size_t{SubTable::INITIAL_SLOTS} * i];
  nodes_.make(0);
}
DfpnTable::DfpnTable(Player attacker) : DfpnTable() { attacker_ = attacker; }
DfpnTable::~DfpnTable() = default;

DfpnTable::BoardSlot* DfpnTable::takeBoardSlots(uint32_t count) {
  using Slots = decltype(boardSlots_);
  uint64_t cursor = slotCursor_.load(std::memory_order_relaxed), first;
  do {
    // An array lies within one chunk: it starts at the next chunk that has room.
    int c = Slots::chunkOf(cursor);
    first = cursor;
    while (first + count > Slots::start(c + 1)) first = Slots::start(++c);
  } while (!slotCursor_.compare_exchange_weak(cursor, first + count, std::memory_order_relaxed));
  BoardSlot* slots = boardSlots_.make(first);
  std::fill_n(slots, count, BoardSlot{});
  return slots;
}

void DfpnTable::reserveBoard(SubTable& t) {
  if ((t.boards + 1) * 2 <= t.slotCount) return;
  BoardSlot* const old = t.slots;
  const uint32_t oldCount = t.slotCount;
  t.slots = takeBoardSlots(oldCount * 2);
  t.slotCount = oldCount * 2;
  for (uint32_t i = 0; i < oldCount; ++i)
    if (old[i].head != 0) t.probe(old[i].key) = old[i];
}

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

// The pieces of a result taken over from a position whose hands hold
// `storedA` and `storedB` altogether, for a position where `own` (the side
// the pieces belong to) and `other` hold more of a kind than that: the
// result holds there only because `own` has every piece of that kind
// (withinStoredTotal), so the pieces ask for all of them. Positions built
// on it then ask for what the result really needs.
PieceStand piecesForTotal(PieceStand pieces, PieceStand own, PieceStand other, PieceStand storedA,
                          PieceStand storedB) {
  for (Ptype t : PieceStandOrder) {
    const unsigned total = storedA.count(t) + storedB.count(t), held = own.count(t);
    if (held + other.count(t) > total && held > pieces.count(t)) pieces.add(t, held - pieces.count(t));
  }
  return pieces;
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
  uint32_t proofBound = 1, disproofBound = 1;
  const PieceStand attacker = attackerHand(result);
  for (uint32_t i = t.probe(boardKey(key)).head; i != 0;) {
    const Node& n = *nodes_.at(i - 1);
    i = n.next;
    const DfpnTableEntry* e = &n.entry;
    if (e->samePosition(result)) {
      result = *e;
      if (e->isSolved()) break;
      continue;
    }
    if (e->isSolved()) {
      if (settles(*e, result)) {
        const PieceStand own = e->numbers.isProven() ? attacker : defenderHand(result);
        const PieceStand other = e->numbers.isProven() ? defenderHand(result) : attacker;
        result.copyResult(*e);
        result.pieces = piecesForTotal(result.pieces, own, other, e->blackHand, e->whiteHand);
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
  const BoardKey board = boardKey(key);
  SubTable::Slot* slot = &t.probe(board);
  for (uint32_t i = slot->head; i != 0;) {
    Node& stored = *nodes_.at(i - 1);
    if (stored.entry.samePosition(entry)) {
      if (stored.entry.isSolved() && !solved) return;
      stored.entry = entry;
      return;
    }
    i = stored.next;
  }
  if (n >= maxEntries_ && (!keep || n >= maxEntries_ + maxEntries_ / 4)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  try {
    const bool newBoard = slot->head == 0;
    if (newBoard) reserveBoard(t);
    const uint32_t number = used_.fetch_add(1, std::memory_order_relaxed);
    Node* fresh = nodes_.make(number);
    if (newBoard) {
      slot = &t.probe(board);
      slot->key = board;
      ++t.boards;
    }
    new (fresh) Node{entry, slot->head};
    slot->head = number + 1;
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
  for (uint32_t i = t.probe(boardKey(key)).head; i != 0;) {
    const Node& n = *nodes_.at(i - 1);
    i = n.next;
    if (!n.entry.numbers.isProven() || !settles(n.entry, current)) continue;
    result.copyResult(n.entry);
    if (n.entry.enteringMove == move) break;
  }
  return result;
}

void DfpnTable::clear() {
  size_.store(0, std::memory_order_relaxed);
  used_.store(0, std::memory_order_relaxed);
  dropped_.store(0, std::memory_order_relaxed);
  slotCursor_.store(0, std::memory_order_relaxed);
  for (int i = 0; i < SUBTABLES; ++i) {
    SubTable& t = tables_[i];
    misc::SpinLock::Guard guard(t.lock);
    t.boards = 0;
    t.slotCount = SubTable::INITIAL_SLOTS;
    t.slots = &initialSlots_[size_t{SubTable::INITIAL_SLOTS} * i];
    std::fill_n(t.slots, t.slotCount, BoardSlot{});
  }
}

void DfpnTable::printSizes() const {
  if (size() == 0) return;
  std::cerr << "total " << size() << "\n";
  for (int i = 0; i < SUBTABLES; ++i) {
    misc::SpinLock::Guard guard(tables_[i].lock);
    std::cerr << "DfpnTable " << i << " " << tables_[i].boards << "\n";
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
