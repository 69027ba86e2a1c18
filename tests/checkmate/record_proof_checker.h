// Test oracle for the proofs held in a dominance table: walks the records
// on the effect state and the library's legal moves only. Every attacker
// move is a legal check, every legal defence leads to a proven record whose
// proof is walked in turn (a record of the same board whose proof pieces
// the attacker holds serves too; without one, a mate of at most three
// plies by the brute-force search); an entry marked as an immediate mate without a
// child must mate within three plies by the brute-force search; no leaf is
// a pawn-drop mate.
#ifndef KIV_TESTS_CHECKMATE_RECORD_PROOF_CHECKER_H
#define KIV_TESTS_CHECKMATE_RECORD_PROOF_CHECKER_H

#include "support/legal_move.h"

#include <set>
#include <string>
#include <vector>

#include "checkmate/dominance_table.h"
#include "checkmate/proof_pieces.h"
#include "hash/hash_key.h"
#include "mate_oracle.h"

namespace kiv::test {

class RecordProofChecker {
  checkmate::DominanceTable& table;
  std::set<std::vector<uint32_t>> checked;

  static std::vector<uint32_t> id(const hash::HashKey& k) {
    std::vector<uint32_t> v;
    for (int i = 0; i < 6; ++i) v.push_back(k.word(i));
    return v;
  }
  bool fail(const std::string& why) {
    if (failure.empty()) failure = why;
    return false;
  }

 public:
  std::string failure;
  int attackNodes = 0;
  explicit RecordProofChecker(checkmate::DominanceTable& t) : table(t) {}

  bool attack(state::NumEffectState& s, int depth = 0) {
    const hash::HashKey key(s);
    if (checked.count(id(key))) return true;
    if (depth > 200) return fail("proof too deep");
    ++attackNodes;
    const checkmate::CheckHashRecord* r = table.find(key);
    if (!r || !r->isProven()) {
      // A proof taken over from a record of the same board whose proof
      // pieces the attacker holds: its moves must work here too.
      r = nullptr;
      const PieceStand hand(s.turn(), s);
      if (checkmate::BoardList* list = table.boardOf(key))
        for (const checkmate::CheckHashRecord& n : *list)
          if (n.isProven() && n.proof_pieces_type == 1 && n.bestMove && checkmate::pieceStandCovers(hand, n.pieces)) {
            r = &n;
            break;
          }
    }
    if (!r) {
      // Proofs stored by the fixed-depth probes end in short mates.
      if (bruteMates(s, 3)) return true;
      return fail("attack position not proven at depth " + std::to_string(depth));
    }
    if (!r->bestMove) return fail("proven attack record without a best move");
    const checkmate::CheckMove& e = *r->bestMove;
    if (!test::isLegalMove(s, e.move)) return fail("best move is not legal");
    bool ok = false;
    auto f = [&](Position) {
      if (!s.inCheck()) {
        fail("best move gives no check");
        return;
      }
      if ((e.flags & checkmate::CheckMove::IMMEDIATE_CHECKMATE) && (!e.record || !e.record->isProven())) {
        ok = bruteDefenderLoses(s, e.move, 2);
        if (!ok) fail("immediate mate does not mate");
        return;
      }
      ok = defense(s, e.move, depth + 1);
    };
    playMove(s, e.move, f);
    if (ok) checked.insert(id(key));
    return ok;
  }

  bool defense(state::NumEffectState& s, Move last, int depth) {
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    if (legal.empty()) return (last.isDrop() && last.ptype() == PAWN) ? fail("mate by a pawn drop") : true;
    for (Move m : legal) {
      bool ok = false;
      auto f = [&](Position) { ok = attack(s, depth + 1); };
      playMove(s, m, f);
      if (!ok) return false;
    }
    return true;
  }
};

}  // namespace kiv::test

#endif
