// The transposition table of the df-pn checkmate search, shared by the
// searchers of every thread: per board (side to move included) the entries
// of the hands seen with it. A lookup uses them by hand dominance: a proof
// holds while the attacker keeps the proof pieces and the defender holds no
// more than when it was proven; a disproof holds while the defender keeps
// the disproof pieces and the attacker holds no more. 256 sub-tables, each
// behind its own spin lock. The table keeps to an entry budget: once it is
// full, new undecided entries are dropped (the search then only learns
// less), and solved ones, and undecided ones marked for a search over all
// defences, are kept within a reserve above the budget.
#ifndef KIV_CHECKMATE_DFPN_TABLE_H
#define KIV_CHECKMATE_DFPN_TABLE_H

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "checkmate/proof_disproof.h"
#include "core/basic_type.h"
#include "hash/hash_key.h"

namespace kiv::checkmate {

struct DfpnTableEntry {
  ProofDisproofPair numbers;
  uint64_t failedChildren = 0;
  Move bestMove = MOVE_INVALID;
  // Proven: proof pieces (attacker's). Disproven: disproof pieces (defender's).
  PieceStand pieces;
  uint32_t spentNodes = 0;
  uint32_t nextOracleSerial = 0;
  Move enteringMove = MOVE_INVALID;
  PieceStand childPiecesMax;
  uint32_t settledMinimum = ProofDisproofPair::INFINITE_NUMBER;
  uint32_t defenseSquare = 0;
  // 0 open, 1 proven, 2 disproven, 3 earlier position of the game (a
  // disproof that holds for exactly these hands only).
  uint32_t solutionKind = 0;
  uint8_t allDefenses = 0;
  uint8_t convergingDefenses = 0;
  PieceStand blackHand;
  PieceStand whiteHand;

  DfpnTableEntry() = default;
  DfpnTableEntry(PieceStand black, PieceStand white) : blackHand(black), whiteHand(white) {}
  bool isSolved() const { return numbers.isSolved(); }
  bool samePosition(const DfpnTableEntry& o) const { return blackHand == o.blackHand && whiteHand == o.whiteHand; }
  // Copies numbers .. convergingDefenses, keeping the two hands.
  void copyResult(const DfpnTableEntry& o) {
    const PieceStand b = blackHand, w = whiteHand;
    *this = o;
    blackHand = b;
    whiteHand = w;
  }
};

class DfpnTable {
 public:
  static constexpr int SUBTABLES = 256;
  // Bounds that undecided entries of other hands give to an initial probe.
  static constexpr uint32_t PROOF_BOUND = 25, DISPROOF_BOUND = 110;

  DfpnTable();
  explicit DfpnTable(Player attacker);
  ~DfpnTable();
  DfpnTable(const DfpnTable&) = delete;
  DfpnTable& operator=(const DfpnTable&) = delete;

  void setAttacker(Player p) { attacker_ = p; }
  Player attacker() const { return attacker_; }
  uint32_t size() const { return size_.load(std::memory_order_relaxed); }
  // The entry budget; the default comes from the configured memory limit.
  void setMaxEntries(uint32_t n) { maxEntries_ = n; }
  uint32_t maxEntries() const { return maxEntries_; }
  // Stores refused since the last clear because the budget was reached.
  uint64_t droppedStores() const { return dropped_.load(std::memory_order_relaxed); }
  bool full() const { return size() >= maxEntries_; }

  DfpnTableEntry probe(const hash::HashKey& key, PieceStand whiteHand) const;
  // A solved entry is never replaced by an undecided one.
  void store(const hash::HashKey& key, const DfpnTableEntry& entry);
  // A proven entry usable for this position, preferring one entered by
  // `move`; the initial entry when there is none.
  DfpnTableEntry findProvenEntry(const hash::HashKey& key, PieceStand whiteHand, Move move) const;
  void clear();
  void printSizes() const;

  // An earlier position of the game: disproven for exactly these hands.
  void storeHistoryPosition(const hash::HashKey& key, PieceStand whiteHand);

  PieceStand attackerHand(const DfpnTableEntry& e) const { return attacker_ == BLACK ? e.blackHand : e.whiteHand; }
  PieceStand defenderHand(const DfpnTableEntry& e) const { return attacker_ == BLACK ? e.whiteHand : e.blackHand; }
  // Whether the solved entry e also settles the position of `current`'s hands.
  bool settles(const DfpnTableEntry& e, const DfpnTableEntry& current) const;

 private:
  struct SubTable;
  struct BoardSlot;
  // Elements that never move, in chunks of doubling size: chunk c holds
  // FIRST << c of them, numbers FIRST * (2^c - 1) on. A chunk is made when
  // an element in it is first needed, by whichever thread gets there first,
  // and kept until the table goes; so the table allocates a few times in
  // its life, not per entry or per board.
  template <class T, uint32_t FIRST, int COUNT>
  class Chunks {
    std::atomic<T*> chunks_[COUNT] = {};

   public:
    static int chunkOf(uint64_t n) { return std::bit_width(n / FIRST + 1) - 1; }
    static uint64_t start(int c) { return uint64_t{FIRST} * ((uint64_t{1} << c) - 1); }
    static size_t size(int c) { return size_t{FIRST} << c; }
    Chunks() = default;
    Chunks(const Chunks&) = delete;
    Chunks& operator=(const Chunks&) = delete;
    ~Chunks() {
      for (int c = 0; c < COUNT; ++c)
        if (T* chunk = chunks_[c].load(std::memory_order_relaxed)) std::allocator<T>().deallocate(chunk, size(c));
    }
    // Element n of a chunk already made.
    T* at(uint64_t n) const {
      const int c = chunkOf(n);
      return chunks_[c].load(std::memory_order_acquire) + (n - start(c));
    }
    // Element n, making its chunk when needed; may throw std::bad_alloc.
    T* make(uint64_t n) {
      const int c = chunkOf(n);
      T* chunk = chunks_[c].load(std::memory_order_acquire);
      if (!chunk) {
        T* made = std::allocator<T>().allocate(size(c));
        if (chunks_[c].compare_exchange_strong(chunk, made, std::memory_order_acq_rel)) chunk = made;
        else std::allocator<T>().deallocate(made, size(c));
      }
      return chunk + (n - start(c));
    }
  };

  // The entries of every sub-table, each linked to the older entry of its
  // board.
  struct Node {
    DfpnTableEntry entry;
    uint32_t next;  // the older entry's number plus 1; 0 at the end
  };
  // A sub-table's board slots beyond its first ones: a sub-table that
  // doubles its slots takes a fresh array here and leaves the old one
  // unused until clear.
  BoardSlot* takeBoardSlots(uint32_t count);
  // Room for one more board in t; may move its slots.
  void reserveBoard(SubTable& t);

  std::unique_ptr<SubTable[]> tables_;
  std::unique_ptr<BoardSlot[]> initialSlots_;
  Chunks<Node, (1u << 14), 19> nodes_;
  Chunks<BoardSlot, (1u << 16), 24> boardSlots_;
  // Board slots handed out since the last clear.
  std::atomic<uint64_t> slotCursor_{0};
  Player attacker_ = BLACK;
  std::atomic<uint32_t> size_{0};
  // Entry numbers handed out since the last clear.
  std::atomic<uint32_t> used_{0};
  std::atomic<uint64_t> dropped_{0};
  uint32_t maxEntries_;
};

}  // namespace kiv::checkmate

#endif
