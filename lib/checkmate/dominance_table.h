// The records of one attacker's dominance checkmate searches, grouped by
// board: a position is answered from records of the same board whose hands
// dominate it (a proof with no more pieces for the attacker) or are
// dominated by it (a disproof with more). The table also keeps the path
// map of loops, the move-entry pool and a root record.
#ifndef KIV_CHECKMATE_DOMINANCE_TABLE_H
#define KIV_CHECKMATE_DOMINANCE_TABLE_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "checkmate/check_hash_record.h"
#include "hash/hash_key.h"

namespace kiv::checkmate {

struct TwinEntry {
  CheckHashRecord* record = nullptr;
  Move move = MOVE_INVALID;
  CheckHashRecord* loopTo = nullptr;
  int32_t mark = 0;
};

// Path value -> entry; depths are not compared.
class TwinTable {
  struct PathHasher {
    size_t operator()(uint64_t v) const { return static_cast<uint32_t>(v); }
  };
  std::unordered_map<uint64_t, TwinEntry, PathHasher> entries;

 public:
  TwinEntry& findOrInsert(const search::MovePathHash& path) { return entries[path.value]; }
  void markOnPath(const search::MovePathHash& path, CheckHashRecord* record, Move move, CheckHashRecord* loopTo);
  // The entry at the path when it is marked (mark < 0), else null.
  const TwinEntry* marked(const search::MovePathHash& path) const;
  void clearEntries() { entries.clear(); }
  size_t entryCount() const { return entries.size(); }
};

class TwinTableHolder : private TwinTable {
  CheckMovePool pool;

 public:
  TwinTable& twinTable() { return *this; }
  const TwinTable& twinTable() const { return *this; }
  CheckMovePool& movePool() { return pool; }
  const CheckMovePool& movePool() const { return pool; }
  void clear() {
    pool.clear();
    clearEntries();
  }
};

// The TwinTable entry of the path while it is marked, else null.
inline const TwinEntry* findOnPath(const TwinTableHolder& holder, const search::MovePathHash& path) {
  return holder.twinTable().marked(path);
}

class VisitedCounter {
 public:
  int32_t count = 0;
  virtual ~VisitedCounter() = default;
};

class DominanceTable : public TwinTableHolder, public VisitedCounter {
  struct BoardKey {
    uint32_t words[5];
    bool operator==(const BoardKey& o) const {
      return words[4] == o.words[4] && words[0] == o.words[0] && words[1] == o.words[1] &&
             words[2] == o.words[2] && words[3] == o.words[3];
    }
  };
  struct BoardHasher {
    size_t operator()(const BoardKey& k) const { return k.words[4]; }
  };
  static BoardKey boardKey(const hash::HashKey& key) {
    return BoardKey{{key.word(0), key.word(1), key.word(2), key.word(3), key.word(4)}};
  }

  // Before the boards: the records leave the tally as they are freed.
  TwinTally twinTally;
  std::unordered_map<BoardKey, BoardList, BoardHasher> boards;
  Player attacker_;
  CheckHashRecord root;
  size_t records = 0;
  size_t memoryLimit_ = defaultMemoryLimit();

 public:
  explicit DominanceTable(Player attacker);
  DominanceTable(const DominanceTable&) = delete;
  DominanceTable& operator=(const DominanceTable&) = delete;
  ~DominanceTable() override;

  Player attacker() const { return attacker_; }
  CheckHashRecord* rootRecord() { return &root; }

  CheckHashRecord* find(const hash::HashKey& key);
  // The records of the key's board (any hands), or null.
  BoardList* boardOf(const hash::HashKey& key) {
    const auto it = boards.find(boardKey(key));
    return it == boards.end() ? nullptr : &it->second;
  }
  CheckHashRecord* findOrCreate(const hash::HashKey& key, PieceStand whiteHand, const search::MovePathHash& path);
  // The record of a search's root at `path`: found, or made and hung under
  // the table's root record one step below the path's depth.
  CheckHashRecord* findOrCreateRoot(const hash::HashKey& key, PieceStand whiteHand, const search::MovePathHash& path);
  // Distinct boards.
  size_t size() const { return boards.size(); }
  // Records of all boards.
  size_t recordCount() const { return records; }
  // Twins of all records.
  size_t twinCount() const { return twinTally.twins; }
  // Heap bytes held by the records, their twins, the boards, the path map
  // and the move pool (counted by element, with the allocator's share).
  size_t memoryInUse() const;
  // The bytes at which the searches on this table stop as undecided.
  size_t memoryLimit() const { return memoryLimit_; }
  void setMemoryLimit(size_t bytes) { memoryLimit_ = bytes; }
  bool full() const { return memoryInUse() > memoryLimit_; }
  // An eighth of the configured memory limit, at least 4 MB.
  static size_t defaultMemoryLimit();
  void clear();
  void confirmNoVisitedRecords() const;
  template <class F>
  void forEachRecord(F f) {
    for (auto& [k, list] : boards)
      for (CheckHashRecord& r : list) f(r);
  }
};

// The child record behind entry (created or found with dominance); a new
// child gets parent and the parent's distance + 1.
CheckHashRecord* createChildRecord(Move move, CheckMove& entry, DominanceTable& table, const hash::HashKey& childKey,
                                   const search::MovePathHash& childPath, CheckHashRecord* parent);
inline void registerPathLoop(TwinTableHolder& table, const search::MovePathHash& path, const CheckMove& entry,
                             CheckHashRecord* loopTo) {
  table.twinTable().markOnPath(path, entry.record, entry.move, loopTo);
}
// The loop entry of entry's child at the path after its move (parent path
// given), or nothing; a child without twins never loops.
LoopHit findLoopAfterMove(const CheckMove& entry, const search::MovePathHash& path, const TwinTableHolder& table);
LoopHit findLoopAt(const CheckHashRecord& record, const search::MovePathHash& path, const TwinTableHolder& table);

}  // namespace kiv::checkmate

#endif
