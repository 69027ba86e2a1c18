// Test oracle for df-pn proofs: walks the proof a table holds, on the
// effect state and the library's legal moves only. Every attacker move is
// a legal check, every legal defence is answered, every leaf leaves the
// defender without a legal move and was not reached by a pawn drop.
// Every defence must lead to a position the table proves, whose proof is
// walked in turn, or to a mate in one found by the brute-force search (the
// fixed-depth probes store only their first move), or to a position that
// `provedElsewhere`, when given, proves by other means (a proof the table
// holds for other hands need not carry over to every position below).
#ifndef KIV_TESTS_CHECKMATE_PROOF_CHECKER_H
#define KIV_TESTS_CHECKMATE_PROOF_CHECKER_H

#include "support/legal_move.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "checkmate/dfpn_table.h"
#include "hash/hash_key.h"
#include "mate_oracle.h"

namespace kiv::test {

class ProofChecker {
  const checkmate::DfpnTable& table;
  std::set<std::vector<uint32_t>> checked;
  // Keys the proof must not pass through.
  std::set<std::vector<uint32_t>> forbidden;

  static std::vector<uint32_t> id(const hash::HashKey& k, PieceStand white) {
    std::vector<uint32_t> v;
    for (int i = 0; i < 6; ++i) v.push_back(k.word(i));
    v.push_back(white.getFlags());
    return v;
  }

 public:
  std::string failure;
  int attackNodes = 0;
  std::function<bool(state::NumEffectState&)> provedElsewhere;
  int provedElsewhereCount = 0;

  explicit ProofChecker(const checkmate::DfpnTable& t) : table(t) {}
  void forbid(const hash::HashKey& k, PieceStand white) { forbidden.insert(id(k, white)); }

  // The attacker, to move in s, mates by the table's proof.
  bool attack(state::NumEffectState& s, int depth = 0) {
    const hash::HashKey key(s);
    const PieceStand white(WHITE, s);
    if (forbidden.count(id(key, white))) return fail("proof passes a forbidden position");
    if (checked.count(id(key, white))) return true;
    if (depth > 200) return fail("proof too deep");
    ++attackNodes;
    const checkmate::DfpnTableEntry e = table.probe(key, white);
    if (!e.numbers.isProven()) {
      if (provedElsewhere && provedElsewhere(s)) {
        ++provedElsewhereCount;
        return true;
      }
      return fail("attack position not proven in the table");
    }
    if (!test::isLegalMove(s, e.bestMove)) return fail("best move is not legal");
    bool ok = false;
    auto f = [&](Position) {
      if (!s.inCheck()) {
        fail("best move gives no check");
        return;
      }
      ok = defense(s, e.bestMove, depth + 1);
    };
    playMove(s, e.bestMove, f);
    if (ok) checked.insert(id(key, white));
    return ok;
  }

  // The defender, in check after `last`, loses against every defence.
  bool defense(state::NumEffectState& s, Move last, int depth) {
    const hash::HashKey key(s);
    const PieceStand white(WHITE, s);
    if (forbidden.count(id(key, white))) return fail("proof passes a forbidden position");
    MoveVector legal;
    move_generator::listLegalMoves(s, legal);
    if (legal.empty()) return (last.isDrop() && last.ptype() == PAWN) ? fail("mate by a pawn drop") : true;
    for (Move m : legal) {
      bool ok = false;
      auto f = [&](Position) {
        const checkmate::DfpnTableEntry c = table.probe(hash::HashKey(s), PieceStand(WHITE, s));
        ok = c.numbers.isProven() ? attack(s, depth + 1) : bruteMates(s, 1) || (provedElsewhere && attack(s, depth + 1));
        if (!ok && failure.empty()) fail("defence " + std::to_string(m.intValue()) + " is not answered");
      };
      playMove(s, m, f);
      if (!ok) return false;
    }
    return true;
  }

 private:
  bool fail(const std::string& why) {
    if (failure.empty()) failure = why;
    return false;
  }
};

}  // namespace kiv::test

#endif
