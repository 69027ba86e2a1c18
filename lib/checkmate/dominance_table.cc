/*
 * Keeps one record for each black hand seen on a board and lets records of other hands on that
 * board decide or seed a new one. A search enters through findOrCreateRoot and goes down with
 * createChildRecord; both rely on findOrCreate, which compares hands. Repetitions depend on the
 * path, so they are stored by path hash, as twins of a record or in the twin table, and findLoopAt
 * asks both. Move entries, parents and dominance links hold plain pointers to records, which are
 * good only until clear.
 */
#include "checkmate/dominance_table.h"

#include <algorithm>
#include <iostream>

#include "checkmate/proof_pieces.h"
#include "misc/config.h"

namespace kiv::checkmate {

namespace {
constexpr uint32_t INF = ProofDisproofPair::INFINITE_NUMBER;

// What an element of a node-based container costs beyond itself: the
// allocator's share of its node, and a hash map's bucket.
constexpr size_t NODE_OVERHEAD = 16;
constexpr size_t BUCKET = sizeof(void*);
constexpr size_t RECORD_BYTES = sizeof(void*) + sizeof(CheckHashRecord) + NODE_OVERHEAD;
constexpr size_t BOARD_BYTES = 2 * sizeof(void*) + 24 + sizeof(BoardList) + NODE_OVERHEAD + BUCKET;
constexpr size_t PATH_ENTRY_BYTES = 3 * sizeof(void*) + sizeof(TwinEntry) + NODE_OVERHEAD + BUCKET;
constexpr size_t TWIN_BYTES = sizeof(PathTwin) + NODE_OVERHEAD;
constexpr size_t TWIN_INDEX_BYTES = 4 * sizeof(void*) + NODE_OVERHEAD + BUCKET;
}  // namespace

size_t DominanceTable::defaultMemoryLimit() {
  // An eighth of the configured limit but at least 4 MiB: a limit of 16 MiB would give 2 MiB and
  // is raised to 4.
  return static_cast<size_t>(std::max<uint64_t>(Config::memoryUseLimit / 8, uint64_t(4) << 20));
}

size_t DominanceTable::memoryInUse() const {
  // An estimate from counters, without walking the records. The move pool counts with its whole
  // capacity, used or not.
  return records * RECORD_BYTES + boards.size() * BOARD_BYTES + twinTable().entryCount() * PATH_ENTRY_BYTES +
         twinTally.twins * TWIN_BYTES + twinTally.indexEntries * TWIN_INDEX_BYTES +
         movePool().capacity() * sizeof(CheckMove);
}

void TwinTable::markOnPath(const search::MovePathHash& path, CheckHashRecord* record, Move move,
                           CheckHashRecord* loopTo) {
  auto [it, inserted] = entries.try_emplace(path.value);
  TwinEntry& e = it->second;
  e.record = record;
  e.move = move;
  e.mark = -1;
  // A path marked again gets the new record and move but keeps the loopTo it already has.
  if (inserted) e.loopTo = loopTo;
}

const TwinEntry* TwinTable::marked(const search::MovePathHash& path) const {
  const auto it = entries.find(path.value);
  if (it == entries.end() || it->second.mark >= 0) return nullptr;
  return &it->second;
}

DominanceTable::DominanceTable(Player attacker) : boards(100), attacker_(attacker) {}

DominanceTable::~DominanceTable() = default;

CheckHashRecord* DominanceTable::find(const hash::HashKey& key) {
  const auto it = boards.find(boardKey(key));
  if (it == boards.end()) return nullptr;
  // The black hand is enough to tell the records of one board apart: the pieces neither on the
  // board nor in it are White's.
  for (CheckHashRecord& r : it->second)
    if (r.blackHand == key.blackStand()) return &r;
  return nullptr;
}

CheckHashRecord* DominanceTable::findOrCreate(const hash::HashKey& key, PieceStand whiteHand,
                                              const search::MovePathHash& path) {
  BoardList& list = boards[boardKey(key)];
  const PieceStand black = key.blackStand();
  const bool blackAttacks = attacker_ == BLACK;
  // N at least as good for the attacker as the request, and the converse.
  auto nAtLeast = [&](const CheckHashRecord& n) {
    return blackAttacks ? pieceStandCovers(n.blackHand, black) : pieceStandCovers(black, n.blackHand);
  };
  auto requestAtLeast = [&](const CheckHashRecord& n) {
    return blackAttacks ? pieceStandCovers(black, n.blackHand) : pieceStandCovers(n.blackHand, black);
  };
  const PieceStand requestAttackerHand = blackAttacks ? black : whiteHand;

  CheckHashRecord *exact = nullptr, *loop = nullptr, *source = nullptr;
  uint32_t proofBound = INF, disproofBound = INF, maxDisproof = 1, maxProof = 1;
  for (CheckHashRecord& n : list) {
    if (n.blackHand == black) {
      exact = &n;
      // A final record, or one with a twin for this path, already has its answer and is returned
      // untouched.
      if (n.isFinal() || n.findTwin(path)) return &n;
      if (proofBound == 0 || disproofBound == 0) break;
      continue;
    }
    // Proof pieces reach further than comparing whole hands. If n was proven with gold and silver
    // in hand but needs only the gold, a request with gold and pawn is proven too, though neither
    // hand covers the other.
    if (n.proof_pieces_type == 1 && pieceStandCovers(requestAttackerHand, n.pieces)) {
      maxDisproof = n.disproof();
      source = &n;
      proofBound = 0;
      if (exact) break;
    }
    if (nAtLeast(n)) {
      // In the hand comparisons a visited record lends no numbers, as it is still undecided; it
      // only marks this path as a loop.
      if (n.visited) {
        loop = &n;
      } else if (n.isDisproven()) {
        disproofBound = 0;
        if (n.proof() >= maxProof) {
          maxProof = n.proof();
          source = &n;
        }
      } else {
        disproofBound = std::min(disproofBound, n.disproof());
        maxProof = std::max(maxProof, n.proof());
      }
    } else if (!n.visited && requestAtLeast(n)) {
      if (n.isProven()) {
        proofBound = 0;
        if (n.disproof() >= maxDisproof) {
          maxDisproof = n.disproof();
          source = &n;
        }
      } else {
        proofBound = std::min(proofBound, n.proof());
        maxDisproof = std::max(maxDisproof, n.disproof());
      }
    }
  }
  auto adopt = [&](CheckHashRecord* r, bool proof) {
    r->pdp = proof ? ProofDisproofPair(0, maxDisproof) : ProofDisproofPair(maxProof, 0);
    r->proof_pieces_type = proof ? 1 : 2;
    r->pieces = source->pieces;
    // Links to the record the result first came from, so a chain of adoptions stays one step long.
    r->final_by_dominance = source->final_by_dominance ? source->final_by_dominance : source;
    r->bestMove = source->bestMove;
  };
  auto addLoop = [&](CheckHashRecord* r) {
    r->pdp = ProofDisproofPair(1, 1);
    r->pushTwin(path, nullptr, MOVE_INVALID, loop);
  };
  if (exact) {
    // The loop goes first because addLoop resets the numbers to (1, 1); a proof or disproof
    // adopted afterwards must overwrite them. Without either, an existing record takes no bounds
    // from other hands.
    if (loop) addLoop(exact);
    if (proofBound == 0) adopt(exact, true);
    else if (disproofBound == 0) adopt(exact, false);
    return exact;
  }
  list.emplace_front(black, whiteHand);
  ++records;
  CheckHashRecord* r = &list.front();
  r->boardList = &list;
  r->twinTally = &twinTally;
  if (proofBound == 0) {
    adopt(r, true);
  } else if (disproofBound == 0) {
    adopt(r, false);
  } else {
    // With fewer attacker pieces a proof is no easier, with more a disproof is no easier. If a
    // stronger hand stands at (4, 7) and a weaker one at (9, 5), the new record starts at (4, 5).
    r->pdp = ProofDisproofPair(maxProof, maxDisproof);
    if (loop) addLoop(r);
  }
  return r;
}

void DominanceTable::clear() {
  TwinTableHolder::clear();
  boards.clear();
  records = 0;
  // The root record stays, but what it pointed into is gone: its move list
  // lived in the pool, its parent and twins named records of the boards.
  root.moves = CheckMoveList();
  root.bestMove = nullptr;
  root.parent = nullptr;
  root.final_by_dominance = nullptr;
  root.clearTwins();
}

void DominanceTable::confirmNoVisitedRecords() const {
  int32_t n = 0;
  for (const auto& [k, list] : boards)
    for (const CheckHashRecord& r : list) n += r.visited ? 1 : 0;
  // Compares a full recount with the running count; a mismatch is only reported and nothing is
  // corrected.
  if (n != count) std::cerr << "DominanceTable::confirmNoVisitedRecords " << n << " visited nodes found\n";
}

CheckHashRecord* createChildRecord(Move move, CheckMove& entry, DominanceTable& table, const hash::HashKey& childKey,
                                   const search::MovePathHash& childPath, CheckHashRecord* parent) {
  PieceStand stand = parent->whiteHand;
  // Only White's hand is updated here, since childKey already carries Black's. A captured piece
  // goes to hand unpromoted.
  if (move.player() == WHITE) {
    if (move.isCapture()) stand.add(unpromote(move.capturePtype()));
    else if (move.isDrop()) stand.sub(move.ptype());
  }
  CheckHashRecord* child = table.findOrCreate(childKey, stand, childPath);
  entry.record = child;
  // A record reached again by another move order keeps its first parent and distance.
  if (!child->parent) {
    child->parent = parent;
    child->distance = static_cast<int16_t>(parent->distance + 1);
  }
  return child;
}

LoopHit findLoopAt(const CheckHashRecord& record, const search::MovePathHash& path, const TwinTableHolder& table) {
  // A record without twins ends the search at once, so the twin table is not asked for it.
  if (!record.twins) return {};
  if (const PathTwin* t = record.findTwin(path)) return {true, t->record, t->move, t->loopTo};
  if (const TwinEntry* e = findOnPath(table, path)) return {true, e->record, e->move, e->loopTo};
  return {};
}

LoopHit findLoopAfterMove(const CheckMove& entry, const search::MovePathHash& path, const TwinTableHolder& table) {
  search::MovePathHash p;
  p.pushMove(path, entry.move);
  // entry.record must be set by now, as createChildRecord does.
  return findLoopAt(*entry.record, p, table);
}

CheckHashRecord* DominanceTable::findOrCreateRoot(const hash::HashKey& key, PieceStand whiteHand,
                                                  const search::MovePathHash& path) {
  if (CheckHashRecord* r = find(key)) return r;
  // One less than the path's depth, so that a new start record gets exactly that depth: at depth 0
  // the root has -1 and its child 0.
  root.distance = static_cast<int16_t>(path.depth - 1);
  CheckHashRecord* r = findOrCreate(key, whiteHand, path);
  if (!r->parent) {
    r->parent = &root;
    r->distance = static_cast<int16_t>(root.distance + 1);
  }
  return r;
}

}  // namespace kiv::checkmate
