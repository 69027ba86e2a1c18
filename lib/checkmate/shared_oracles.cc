/*
 * Lets a search reuse results found in other positions that look alike near the defender's king.
 * OraclePool keeps one table of proofs and one of disproofs for an attacker, keyed by the pieces
 * around that king, while MoveOracleTable is keyed by the last move and the king's square. A key
 * match is just a candidate, so the finders also compare hands and, for proofs, the best move. The
 * tables hold plain pointers to records, and each access to a map is made under its table's lock.
 */
#include "checkmate/shared_oracles.h"

#include "checkmate/proof_pieces.h"
#include "core/tables.h"

namespace kiv::checkmate {

// Adds one random value per square of the 3x3 block. Hands, the rest of the board and the side to
// move are not part of the key.
hash::HashKey kingNeighbourhoodKey(const state::NumEffectState& state, Player defender) {
  const Position centre = centering3x3(state.kingSquare(defender));
  hash::HashKey key;
  const hash::HashRandomTable& t = hash::hashRandomTable();
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const Position s(centre.x() + dx, centre.y() + dy);
      key += t.value(s, state.pieceAt(s).ptypeO());
    }
  return key;
}

void OracleTable::add(const state::NumEffectState& state, CheckHashRecord* record, int nodeCount) {
  misc::SpinLock::Guard guard(lock);
  std::vector<OracleEntry>& list = map[kingNeighbourhoodKey(state, defender)];
  if (!list.empty()) {
    const OracleEntry& last = list.back();
    // Just the latest entry is compared, so an equal one further back does not stop the insertion.
    if (last.record->bestMove && record->bestMove && last.record->bestMove->move == record->bestMove->move &&
        last.nodeCount == nodeCount)
      return;
  }
  // A full list keeps its oldest entries and drops the new one.
  if (list.size() >= MAX_ENTRIES) return;
  OracleEntry e{record, 0, 0, nodeCount};
  if (record->bestMove) {
    const Position to = record->bestMove->move.to();
    e.attackerEffects = static_cast<int16_t>(state.countEffect(alt(defender), to));
    e.defenderEffects = static_cast<int16_t>(state.countEffect(defender, to));
  }
  list.push_back(e);
}

template <class F>
CheckHashRecord* OracleTable::find(const state::NumEffectState& state, uint16_t& cursor, F usable) const {
  misc::SpinLock::Guard guard(lock);
  const auto it = map.find(kingNeighbourhoodKey(state, defender));
  if (it == map.end()) return nullptr;
  const std::vector<OracleEntry>& list = it->second;
  // The cursor also moves past refused entries, so a caller that starts at 0 and passes it back
  // gets the next candidate. If the second of three entries fits, the cursor is left at 2 and the
  // next call tests the third.
  while (cursor < list.size()) {
    const OracleEntry& e = list[cursor++];
    if (usable(e)) return e.record;
  }
  return nullptr;
}

size_t OracleTable::keyCount() const {
  misc::SpinLock::Guard guard(lock);
  return map.size();
}

int OracleTable::entryCount() const {
  misc::SpinLock::Guard guard(lock);
  int n = 0;
  for (const auto& [k, list] : map) n += static_cast<int>(list.size());
  return n;
}

OraclePool::OraclePool(Player a)
    : proofTable(std::make_unique<OracleTable>(alt(a))), disproofTable(std::make_unique<OracleTable>(alt(a))),
      attacker(a) {}

void OraclePool::addProof(const state::NumEffectState& state, CheckHashRecord* record, int nodeCount) {
  proofTable->add(state, record, nodeCount);
}

void OraclePool::addDisproof(const state::NumEffectState& state, CheckHashRecord* record, int nodeCount) {
  if (record->proof_pieces_type != 2) return;
  disproofTable->add(state, record, nodeCount);
}

namespace {
// Black's hand comes from the caller and not from the board, so blackStand must be up to date even
// when state is.
PieceStand handOf(Player p, const state::NumEffectState& state, PieceStand blackStand) {
  return p == BLACK ? blackStand : PieceStand(p, state);
}
}  // namespace

CheckHashRecord* OraclePool::findProof(const state::NumEffectState& state, PieceStand blackStand,
                                       uint16_t& cursor) const {
  const PieceStand hand = handOf(attacker, state, blackStand);
  const Player defender = alt(attacker);
  return proofTable->find(state, cursor, [&](const OracleEntry& e) {
    if (e.record->bestMove) {
      const Move m = e.record->bestMove->move;
      // The stored move must be at least as well supported here. An entry with 2 attacking and 1
      // defending effects is refused if the defender now has 2, but accepted if the attacker has
      // 3.
      if (e.defenderEffects < state.countEffect(defender, m.to()) ||
          e.attackerEffects > state.countEffect(attacker, m.to()))
        return false;
      // Pieces outside the 3x3 block may differ, so the mover may be absent or its path blocked.
      if (!state.isPossibleMove(m)) return false;
    }
    return pieceStandCovers(hand, e.record->pieces);
  });
}

CheckHashRecord* OraclePool::findDisproof(const state::NumEffectState& state, PieceStand blackStand,
                                          uint16_t& cursor) const {
  const PieceStand hand = handOf(alt(attacker), state, blackStand);
  // For a disproof the defender's hand must cover the recorded pieces; extra pieces do no harm.
  return disproofTable->find(state, cursor,
                             [&](const OracleEntry& e) { return pieceStandCovers(hand, e.record->pieces); });
}

// The two tables are locked one after the other, so the sum may mix two moments while other
// threads add entries.
unsigned OraclePool::keyCount() const {
  return static_cast<unsigned>(proofTable->keyCount() + disproofTable->keyCount());
}

int OraclePool::entryCount() const { return proofTable->entryCount() + disproofTable->entryCount(); }

uint32_t MoveOracleTable::moveKey(const state::NumEffectState& state, Move lastMove, Player defender) {
  // A promoting move is set 8 apart from a plain one: type value 2 gives 10 with promotion and 2
  // without. The remainder fits the four bits below the move's sixteen, and the king's square
  // starts at bit 20.
  const unsigned before = (static_cast<unsigned>(lastMove.ptype()) + (lastMove.isPromotion() ? 8 : 0)) % 16;
  return before | ((lastMove.intValue() & 0xffff) << 4) | (state.kingSquare(defender).uintValue() << 20);
}

void MoveOracleTable::store(const state::NumEffectState& state, Move lastMove, CheckHashRecord* record) {
  if ((lastMove.intValue() & 0xffff) == 0) return;
  misc::SpinLock::Guard guard(lock);
  // A later record replaces the earlier one, so each key has a single candidate.
  map[moveKey(state, lastMove, defender)] = record;
}

CheckHashRecord* MoveOracleTable::find(const state::NumEffectState& state, Move lastMove, PieceStand blackStand,
                                       uint16_t& cursor) const {
  // With one candidate per key, a cursor other than 0 means it was already tried. A move whose low
  // 16 bits are 0 was not stored.
  if (cursor != 0 || (lastMove.intValue() & 0xffff) == 0) return nullptr;
  CheckHashRecord* r = nullptr;
  {
    misc::SpinLock::Guard guard(lock);
    const auto it = map.find(moveKey(state, lastMove, defender));
    if (it != map.end()) r = it->second;
  }
  if (!r) return nullptr;
  // The cursor advances even if the hand test below refuses the record, which ends the caller's
  // loop.
  ++cursor;
  const Player attacker = alt(defender);
  return pieceStandCovers(handOf(attacker, state, blackStand), r->pieces) ? r : nullptr;
}

}  // namespace kiv::checkmate
