// The records of the dominance checkmate searcher: one position with its
// proof and disproof numbers, its candidate moves (checks or escapes) with
// per-move numbers, the chosen move, links to its parent and to the record
// whose result it adopted, the paths on which it loops, both hands and the
// proof or disproof pieces. Move lists are windows into chunks of a pool
// owned by the table, so no list is allocated on its own.
#ifndef KIV_CHECKMATE_CHECK_HASH_RECORD_H
#define KIV_CHECKMATE_CHECK_HASH_RECORD_H

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <iosfwd>
#include <memory>
#include <unordered_map>

#include "checkmate/proof_disproof.h"
#include "core/basic_type.h"
#include "hash/move_path_hash.h"

namespace kiv::state { class NumEffectState; }

namespace kiv::checkmate {

class CheckHashRecord;
class TwinTableHolder;

struct CheckMove {
  enum Flag : uint8_t {
    SOLVED = 0x01,
    BLOCK = 0x02,
    NO_PROMOTE = 0x04,
    RESERVED_S = 0x08,
    UPWARD = 0x10,
    IMMEDIATE_CHECKMATE = 0x20,
  };
  CheckHashRecord* record = nullptr;
  Move move = MOVE_INVALID;
  uint8_t flags = 0;
  int8_t proofCost = 0;
  int8_t disproofCost = 0;
  uint16_t proofEstimate = 1;
  uint16_t disproofEstimate = 1;

  CheckMove() = default;
  explicit CheckMove(Move m, uint8_t f = 0) : move(m), flags(f) {}
};

// Chunks of at least CHUNK_SIZE entries; entries are handed out once and
// freed only all together.
class CheckMovePool {
  struct Chunk {
    Chunk* next;
    std::unique_ptr<CheckMove[]> entries;
    size_t size;
  };
  Chunk* chunks = nullptr;
  Chunk* current = nullptr;
  size_t used = CHUNK_SIZE;

 public:
  static constexpr size_t CHUNK_SIZE = 128;
  CheckMovePool() = default;
  CheckMovePool(const CheckMovePool&) = delete;
  CheckMovePool& operator=(const CheckMovePool&) = delete;
  ~CheckMovePool() { clear(); }

  void newChunk(size_t n);
  void clear();
  // n > 0 fresh consecutive entries.
  CheckMove* take(size_t n);
  size_t usedInChunk() const { return used; }
  size_t chunkCount() const;
  size_t currentChunkSize() const { return current ? current->size : 0; }
  // Entries of all chunks, handed out or not.
  size_t capacity() const { return capacity_; }

 private:
  size_t capacity_ = 0;
};

class CheckMoveList {
  CheckMove* first = nullptr;
  CheckMove* last = nullptr;

 public:
  void assign(size_t n, CheckMovePool& pool);
  void setSingle(const CheckMove& entry, CheckMovePool& pool);
  // Keeps the first n entries (n not above the size).
  void shrink(size_t n) { last = first + n; }
  CheckMove* find(Move m) const;
  size_t size() const { return static_cast<size_t>(last - first); }
  bool empty() const { return first == last; }
  CheckMove* begin() const { return first; }
  CheckMove* end() const { return last; }
  CheckMove& operator[](size_t i) const { return first[i]; }
};

struct PathTwin {
  search::MovePathHash path;
  CheckHashRecord* record = nullptr;
  Move move = MOVE_INVALID;
  CheckHashRecord* loopTo = nullptr;
  PathTwin* next = nullptr;
};

// A loop entry found for a path: the record and move it names and the
// record through which the path loops.
struct LoopHit {
  bool found = false;
  CheckHashRecord* record = nullptr;
  Move move = MOVE_INVALID;
  CheckHashRecord* loopTo = nullptr;
  explicit operator bool() const { return found; }
};

using BoardList = std::forward_list<CheckHashRecord>;

// The twins of the records of one table, kept by the table for its memory
// bound: twin nodes, and the entries of the path indexes of long lists.
struct TwinTally {
  size_t twins = 0;
  size_t indexEntries = 0;
};

class CheckHashRecord {
 public:
  ProofDisproofPair pdp{1, 1};
  ProofDisproofPair solvedBest{ProofDisproofPair::INFINITE_NUMBER, ProofDisproofPair::INFINITE_NUMBER};
  CheckMoveList moves;
  CheckMove* bestMove = nullptr;
  CheckHashRecord* parent = nullptr;
  CheckHashRecord* final_by_dominance = nullptr;
  BoardList* boardList = nullptr;
  PathTwin* twins = nullptr;
  uint32_t twinCount = 0;
  // Path value -> the first twin carrying it, once the list is longer than
  // INDEXED_TWINS: a position met on ever new paths gathers thousands.
  std::unique_ptr<std::unordered_map<uint64_t, const PathTwin*>> twinIndex;
  // The table's tally of twins, or null for a record outside a table.
  TwinTally* twinTally = nullptr;
  PieceStand blackHand;
  PieceStand whiteHand;
  PieceStand pieces;
  int16_t distance = 0;
  uint8_t skipMask = 0x1f;
  bool maxForSums = false;
  bool visited = false;
  bool separateKingEscapes = false;
  bool kingEscapesConverge = false;
  uint8_t proof_pieces_type = 0;

  static constexpr uint32_t INDEXED_TWINS = 16;

  CheckHashRecord() = default;
  CheckHashRecord(PieceStand black, PieceStand white) : blackHand(black), whiteHand(white) {}
  CheckHashRecord(const CheckHashRecord&) = delete;
  CheckHashRecord& operator=(const CheckHashRecord&) = delete;
  ~CheckHashRecord() { clearTwins(); }

  uint32_t proof() const { return pdp.proof(); }
  uint32_t disproof() const { return pdp.disproof(); }
  bool isProven() const { return pdp.isProven(); }
  bool isDisproven() const { return pdp.isDisproven(); }
  bool isFinal() const { return pdp.isSolved(); }
  void setProof(uint32_t p) { pdp = ProofDisproofPair(p, pdp.disproof()); }
  void setDisproof(uint32_t d) { pdp = ProofDisproofPair(pdp.proof(), d); }
  PieceStand hand(Player p) const { return p == BLACK ? blackHand : whiteHand; }

  void pushTwin(const search::MovePathHash& path, CheckHashRecord* record, Move move, CheckHashRecord* loopTo);
  // Resets the numbers to (1, 1) and pushes the twin: the record now loops
  // on that path.
  void addTwin(const search::MovePathHash& path, const CheckMove& entry, CheckHashRecord* loopTo);
  void clearTwins();
  // The first twin carrying the path's value, or null.
  const PathTwin* findTwin(const search::MovePathHash& path) const;
  // Twins non-empty and the path found among them or marked in the table.
  bool hasLoopAt(const search::MovePathHash& path, const TwinTableHolder& table) const;

  // Hands the proof (disproof) pieces to the other records of the board.
  template <Player Attacker>
  void propagateProof();
  template <Player Attacker>
  void propagateDisproof();
  void propagateProof(Player attacker);
  void propagateDisproof(Player attacker);

  void setDisproofPiecesFromBest(Player defender);

  // The record block, then the records along the best moves, depth
  // records in all; nothing for depth 0 or less.
  void dump(std::ostream& os, int depth) const;
  void dump(int depth) const;
  // A pieces kind that does not match the numbers goes to standard error.
  bool checkProofPiecesType() const;

  // Combine the children into the outputs (Attack: an OR node, the
  // attacker to move; Defense: an AND node). Both return the mean estimate
  // of the entries without a child, or 1.
  unsigned summarizeAttack(const search::MovePathHash& path, const TwinTableHolder& table, uint32_t& minProof,
                           uint32_t& secondProof, uint32_t& disproofSum, uint32_t& bestDisproof,
                           ProofDisproofPair& result, CheckMove*& best);
  unsigned summarizeAttackOnce(const search::MovePathHash& path, const TwinTableHolder& table, uint32_t& minProof,
                               uint32_t& secondProof, uint32_t& disproofSum, uint32_t& bestDisproof,
                               ProofDisproofPair& result, CheckMove*& best);
  unsigned summarizeDefense(const search::MovePathHash& path, const TwinTableHolder& table, uint32_t& minDisproof,
                            uint32_t& secondDisproof, uint32_t& proofSum, uint32_t& bestProof,
                            ProofDisproofPair& result, CheckMove*& best);
};

// Preferences between two results: the attacker's (smaller proof number,
// then larger disproof number) and the defender's (the other way round).
// merge keeps `into` on a tie.
constexpr bool attackPrefers(ProofDisproofPair a, ProofDisproofPair b) {
  return a.proof() < b.proof() || (a.proof() == b.proof() && a.disproof() > b.disproof());
}
constexpr bool defensePrefers(ProofDisproofPair a, ProofDisproofPair b) {
  return a.disproof() < b.disproof() || (a.disproof() == b.disproof() && a.proof() > b.proof());
}
inline void mergeAttack(ProofDisproofPair& into, ProofDisproofPair x) {
  if (attackPrefers(x, into)) into = x;
}
inline void mergeDefense(ProofDisproofPair& into, ProofDisproofPair x) {
  if (defensePrefers(x, into)) into = x;
}

inline bool isPawnDropMove(Move m) { return m.isDrop() && m.ptype() == PAWN; }

// Six letters I u n s b S, "-" for a clear bit.
void printFlags(std::ostream& os, uint8_t flags);
void dumpMoves(std::ostream& os, const CheckMoveList& moves);
void dumpMovesCompact(std::ostream& os, const CheckMoveList& moves);
void dumpTwins(std::ostream& os, const PathTwin* twins, uint32_t count);

PieceStand proofPiecesAtDefense(const CheckMoveList& moves, const state::NumEffectState& state,
                                PieceStand attackerHand);
PieceStand disproofPiecesAtAttack(const CheckMoveList& moves, const state::NumEffectState& state,
                                  PieceStand defenderHand);
PieceStand disproofPiecesBeforeEscape(PieceStand childPieces, Move escape, PieceStand defenderHand);
// The defender's hand restricted to the types of which the attacker holds
// none in `state` (each type whole or dropped).
PieceStand disproofPiecesWithoutChecks(const state::NumEffectState& state, Player attacker,
                                       PieceStand defenderHand);

}  // namespace kiv::checkmate

#endif
