// A seeded stress test of the checkmate solvers where the shared problems do
// not look: random sparse endgames of both colours (two kings, a few pieces
// on the board and in hand). Mating positions are proven, then changed a
// little (a piece moved or taken away, a hand changed), and the stored
// proofs and refutations are replayed on the changed positions by the
// oracle prover, the oracle disprover, the light prover and the df-pn
// oracle replays. Every answer is checked on the legal moves alone: a
// proof's line by replay to mate, a best move for legality and check, the
// position as it was after each search; and no two of df-pn, the two-sided
// df-pn handle, the dominance searcher, the fixed-depth search and a
// brute-force search of short mates may disagree where both decide. Every
// failure names the position.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checkmate/dfpn.h"
#include "checkmate/dual_checkmate_searcher.h"
#include "checkmate/dual_dfpn.h"
#include "checkmate/fixed_depth.h"
#include "checkmate/light_prover.h"
#include "checkmate/oracle_disprover.h"
#include "checkmate/oracle_prover.h"
#include "proof_checker.h"
#include "record/usi.h"
#include "record_proof_checker.h"
#include "support/placed_position.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;
using test::Placed;

constexpr uint64_t BUDGET = 3000;

// USI text of a position, for the failure messages.
std::string sfenOf(const state::SimpleState& s) {
  std::ostringstream os;
  for (int y = 1; y <= 9; ++y) {
    int empty = 0;
    for (int x = 9; x >= 1; --x) {
      const Piece p = s.pieceAt(Position(x, y));
      if (p.isEmpty()) {
        ++empty;
        continue;
      }
      if (empty) os << empty;
      empty = 0;
      if (isPromoted(p.ptype())) os << '+';
      const Ptype basic = unpromote(p.ptype());
      const char c = basic == KING ? 'K' : record::usi::ptypeLetter(basic);
      os << static_cast<char>(p.owner() == BLACK ? c : c - 'A' + 'a');
    }
    if (empty) os << empty;
    if (y < 9) os << '/';
  }
  os << (s.turn() == BLACK ? " b " : " w ");
  std::string hands;
  for (Player p : {BLACK, WHITE})
    for (Ptype t : {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN}) {
      const int n = s.countPiecesOnStand(p, t);
      if (n == 0) continue;
      if (n > 1) hands += std::to_string(n);
      const char c = record::usi::ptypeLetter(t);
      hands += static_cast<char>(p == BLACK ? c : c - 'A' + 'a');
    }
  os << (hands.empty() ? "-" : hands) << " 1";
  return os.str();
}

// A piece that could never move again (a pawn or lance on the last rank, a
// knight on the last two) may not stand there.
bool dead(const Placed& p) {
  if (p.x == 0) return false;
  const int ahead = p.owner == BLACK ? p.y - 1 : 9 - p.y;  // ranks in front of it
  if (p.ptype == PAWN || p.ptype == LANCE) return ahead < 1;
  if (p.ptype == KNIGHT) return ahead < 2;
  return false;
}

// The position of the pieces with `turn` to move, when it is one: pieces on
// distinct squares, none dead, at most one unpromoted pawn of a side on a
// file, no more pieces of a kind than the game has, and the side not to
// move not in check.
bool build(const std::vector<Placed>& pieces, Player turn, state::SimpleState& out) {
  int counts[16] = {};
  for (const Placed& p : pieces) ++counts[unpromote(p.ptype)];
  if (counts[ROOK] > 2 || counts[BISHOP] > 2 || counts[GOLD] > 4 || counts[SILVER] > 4 || counts[KNIGHT] > 4 ||
      counts[LANCE] > 4 || counts[PAWN] > 18)
    return false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (dead(pieces[i])) return false;
    for (size_t j = 0; j < i; ++j)
      if (pieces[i].x != 0 && pieces[i].x == pieces[j].x && pieces[i].y == pieces[j].y) return false;
  }
  try {
    out = test::placedPosition(pieces, turn);
  } catch (const std::exception&) {
    return false;
  }
  const state::NumEffectState e(out);
  return !e.inCheck(alt(turn));
}

class Stress {
 public:
  explicit Stress(uint32_t seed) : rng(seed) {}

  // Random sparse positions, one attacker colour each, until `mates` proven
  // mates and `refuted` refutations by the dominance searcher are found;
  // each is checked, changed `changes` times and checked again with the
  // replays of its proof or refutation.
  void run(int mates, int refuted, int changes) {
    for (int tries = 0; tries < 400 && (mates > 0 || refuted > 0); ++tries) {
      const Player attacker = chance(50) ? BLACK : WHITE;
      std::vector<Placed> pieces;
      state::SimpleState start;
      if (!randomPosition(attacker, pieces, start)) continue;
      dual.clear();
      state::NumEffectState s(start);
      Original o;
      origin.clear();
      solveAll(s, o);
      if (o.dominanceRoot && o.dominanceRoot->isProven() && mates > 0) {
        --mates;
        ++stats.mates;
      } else if (o.dominanceRoot && o.dominanceRoot->isDisproven() && refuted > 0) {
        --refuted;
        ++stats.refuted;
      } else {
        continue;
      }
      origin = sfenOf(start);
      for (int c = 0; c < changes; ++c) {
        std::vector<Placed> changed;
        state::SimpleState next;
        if (!change(pieces, attacker, changed, next)) continue;
        state::NumEffectState t(next);
        replayAll(t, o);
      }
    }
  }

  struct Stats {
    int mates = 0, refuted = 0, changed = 0, lightProofs = 0, oracleProofs = 0, dfpnReplays = 0,
        readOnlyReplays = 0, oracleRefutations = 0, confirmed = 0, provenAfresh = 0;
  } stats;

 private:
  std::mt19937 rng;
  std::string origin;  // the original of a changed position
  Dfpn dfpn;           // one work area for every df-pn search here
  DualDfpn dual;  // cleared per original position: its changes see its oracles

  // What the searches of an original position leave for the replays.
  struct Original {
    hash::HashKey key;
    PieceStand white;
    std::unique_ptr<DfpnTable> dfpnTable;
    bool dfpnProven = false;
    std::unique_ptr<DualCheckmateSearcher> dominance;
    CheckHashRecord* dominanceRoot = nullptr;
  };

  // The answers given on one position: who says mate, who says no mate.
  struct Verdict {
    std::vector<std::string> mate, noMate;
  };

  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool chance(int percent) { return uniform(1, 100) <= percent; }

  Ptype boardKind() {
    static constexpr Ptype kinds[] = {PAWN,   LANCE, KNIGHT, SILVER, GOLD,   GOLD,
                                      BISHOP, ROOK,  PPAWN,  PSILVER, PBISHOP, PROOK};
    return kinds[uniform(0, static_cast<int>(std::size(kinds)) - 1)];
  }
  Ptype handKind() {
    static constexpr Ptype kinds[] = {PAWN, PAWN, LANCE, KNIGHT, SILVER, GOLD, GOLD, BISHOP, ROOK};
    return kinds[uniform(0, static_cast<int>(std::size(kinds)) - 1)];
  }
  // A square near (x, y), on the board.
  std::pair<int, int> near(int x, int y, int d) {
    return {std::clamp(x + uniform(-d, d), 1, 9), std::clamp(y + uniform(-d, d), 1, 9)};
  }

  // Two kings, the defender's mostly at home; one to three attacking pieces
  // around it, up to two defending ones; one to three pieces in the
  // attacker's hand, up to two in the defender's.
  bool randomPosition(Player attacker, std::vector<Placed>& pieces, state::SimpleState& out) {
    const Player defender = alt(attacker);
    for (int tries = 0; tries < 50; ++tries) {
      pieces.clear();
      const int kx = uniform(1, 9);
      const int home = chance(75) ? uniform(1, 3) : uniform(1, 9);
      const int ky = defender == WHITE ? home : 10 - home;
      pieces.push_back({defender, KING, kx, ky});
      int ax, ay;
      do {
        ax = uniform(1, 9);
        ay = uniform(1, 9);
      } while (std::abs(ax - kx) < 3 && std::abs(ay - ky) < 3);
      pieces.push_back({attacker, KING, ax, ay});
      for (int n = uniform(1, 3); n > 0; --n) {
        const auto [x, y] = near(kx, ky, chance(70) ? 2 : 4);
        pieces.push_back({attacker, boardKind(), x, y});
      }
      for (int n = uniform(0, 2); n > 0; --n) {
        const auto [x, y] = near(kx, ky, 2);
        pieces.push_back({defender, boardKind(), x, y});
      }
      for (int n = uniform(1, 3); n > 0; --n) pieces.push_back({attacker, handKind(), 0, 0});
      for (int n = uniform(0, 2); n > 0; --n) pieces.push_back({defender, handKind(), 0, 0});
      if (build(pieces, attacker, out)) return true;
    }
    return false;
  }

  // A little change: a piece (not a king) moved to a square near the
  // defender's king or taken away, a piece added to a hand, or a piece in
  // hand handed to the other side.
  bool change(const std::vector<Placed>& from, Player attacker, std::vector<Placed>& to, state::SimpleState& out) {
    for (int tries = 0; tries < 50; ++tries) {
      to = from;
      const Placed king = to[0];
      const int i = uniform(2, static_cast<int>(to.size()) - 1);
      switch (uniform(0, 3)) {
        case 0: {
          if (to[i].x == 0) continue;
          const auto [x, y] = near(king.x, king.y, 3);
          to[i].x = x;
          to[i].y = y;
          break;
        }
        case 1:
          to.erase(to.begin() + i);
          break;
        case 2:
          to.push_back({chance(60) ? attacker : alt(attacker), handKind(), 0, 0});
          break;
        default:
          if (to[i].x != 0) continue;
          to[i].owner = alt(to[i].owner);
          break;
      }
      if (build(to, attacker, out)) {
        ++stats.changed;
        return true;
      }
    }
    return false;
  }

  void fail(const state::NumEffectState& s, const std::string& what) {
    ADD_FAILURE() << what << "\n  position: sfen " << sfenOf(s)
                  << (origin.empty() ? "" : "\n  changed from: sfen " + origin);
  }
  void expectRestored(const state::NumEffectState& s, const state::NumEffectState& before, const char* who) {
    if (!(s == before)) fail(before, std::string(who) + " left the position changed");
  }
  // A best move of a proof is one of the legal moves and gives check.
  bool checkBest(state::NumEffectState& s, Move m, const std::string& who) {
    if (!test::isLegalMove(s, m)) {
      fail(s, who + ": best move " + record::usi::moveToUsi(m) + " is not legal");
      return false;
    }
    bool check = false;
    auto f = [&](Position) { check = s.inCheck(); };
    test::playMove(s, m, f);
    if (!check) fail(s, who + ": best move " + record::usi::moveToUsi(m) + " gives no check");
    return check;
  }

  // A table shared by several searches may prove a position through the
  // proof of another hand that does not carry over to every position below
  // it; such a position must then be proven afresh, by a search of its own
  // whose proof is walked without help.
  void proveHolesAfresh(test::ProofChecker& checker) {
    checker.provedElsewhere = [this](state::NumEffectState& s) {
      DfpnTable table(s.turn());
      dfpn.table = &table;
      Move m = MOVE_INVALID;
      PieceStand pieces;
      if (!dfpn.findCheckmateMove(s, hash::HashKey(s), {}, BUDGET, m, pieces, MOVE_INVALID).isProven()) return false;
      test::ProofChecker strict(table);
      ++stats.provenAfresh;
      return strict.attack(s);
    };
  }

  // A mating move named without a proof tree: legal, a check, and after it
  // the defender loses by a df-pn proof walked on the legal moves, or by a
  // brute-force search. 1 confirmed, 0 undecided, -1 refuted (a failure).
  int confirmMatingMove(state::NumEffectState& s, Move m, const std::string& who) {
    if (!checkBest(s, m, who)) return -1;
    int result = 0;
    std::string why;
    auto f = [&](Position) {
      DfpnTable table(alt(s.turn()));
      dfpn.table = &table;
      const PDP r = dfpn.hasNoEscape(s, hash::HashKey(s), {}, BUDGET, m);
      if (r.isProven()) {
        test::ProofChecker checker(table);
        result = checker.defense(s, m, 1) ? 1 : -1;
        why = checker.failure;
      } else if (r.isDisproven() && !(r == PDP::LoopDetection())) {
        result = -1;
        why = "df-pn finds an escape";
      } else if (test::bruteDefenderLoses(s, m, 2)) {
        result = 1;
      }
    };
    test::playMove(s, m, f);
    if (result < 0) fail(s, who + ": " + record::usi::moveToUsi(m) + " does not mate: " + why);
    if (result > 0) ++stats.confirmed;
    return result;
  }

  // The solvers on s, each answer checked; an original keeps its df-pn table
  // and its dominance searcher for the replays.
  void solveAll(state::NumEffectState& s, Original& o) {
    Verdict v;
    solvers(s, v, &o);
    expectAgreement(s, v);
  }

  void solvers(state::NumEffectState& s, Verdict& v, Original* keep) {
    const state::NumEffectState before(s);
    const hash::HashKey key(s);
    const Player attacker = s.turn();
    const search::MovePathHash root{attacker == WHITE ? 1u : 0u, 0};
    if (test::bruteMates(s, 3)) v.mate.push_back("brute force");
    expectRestored(s, before, "the brute-force search");
    {
      FixedDepthCheckmateSearch fixed(s);
      Move m = MOVE_INVALID;
      const PDP r = fixed.searchCheckmate(2, m);
      expectRestored(s, before, "the fixed-depth search");
      if (r.isProven()) {
        v.mate.push_back("fixed-depth");
        if (checkBest(s, m, "fixed-depth") && !test::bruteMoveMates(s, m, 3))
          fail(s, "fixed-depth: " + record::usi::moveToUsi(m) + " does not mate in 3");
      } else if (r.isDisproven()) {
        v.noMate.push_back("fixed-depth");
      }
    }
    {
      auto table = std::make_unique<DfpnTable>(attacker);
      dfpn.table = table.get();
      Move m = MOVE_INVALID;
      PieceStand pieces;
      const PDP r = dfpn.findCheckmateMove(s, key, {}, BUDGET, m, pieces, MOVE_INVALID);
      expectRestored(s, before, "df-pn");
      if (r.isProven()) {
        v.mate.push_back("df-pn");
        checkBest(s, m, "df-pn");
        test::ProofChecker checker(*table);
        if (!checker.attack(s)) fail(s, "df-pn's proof: " + checker.failure);
      } else if (r.isDisproven() && !(r == PDP::LoopDetection())) {
        v.noMate.push_back("df-pn");
      }
      if (keep) {
        keep->key = key;
        keep->white = PieceStand(WHITE, s);
        keep->dfpnProven = r.isProven();
        keep->dfpnTable = std::move(table);
      }
    }
    {
      Move m = MOVE_INVALID;
      const bool mate = dual.findCheckmateMove(static_cast<int>(BUDGET), s, key, {}, m, MOVE_INVALID);
      expectRestored(s, before, "the two-sided df-pn");
      if (mate) {
        v.mate.push_back("two-sided df-pn");
        checkBest(s, m, "two-sided df-pn");
        test::ProofChecker checker(dual.sharedTable(attacker));
        proveHolesAfresh(checker);
        if (!checker.attack(s)) fail(s, "two-sided df-pn's proof: " + checker.failure);
      }
    }
    {
      auto dominance = std::make_unique<DualCheckmateSearcher>();
      Move m = MOVE_INVALID;
      const bool mate = dominance->findCheckmateMove(static_cast<int>(BUDGET), s, key, root, m);
      expectRestored(s, before, "the dominance searcher");
      CheckHashRecord* record = dominance->mainTable(attacker).find(key);
      if (mate) {
        v.mate.push_back("dominance");
        checkBest(s, m, "dominance");
        test::RecordProofChecker checker(dominance->mainTable(attacker));
        if (!checker.attack(s)) fail(s, "dominance proof: " + checker.failure);
      } else if (record && record->isDisproven()) {
        v.noMate.push_back("dominance");
      }
      if (keep) {
        keep->dominanceRoot = record;
        keep->dominance = std::move(dominance);
      }
    }
  }

  void expectAgreement(const state::NumEffectState& s, const Verdict& v) {
    if (v.mate.empty() || v.noMate.empty()) return;
    std::string text = "the solvers disagree: mate by";
    for (const std::string& w : v.mate) text += " " + w;
    text += "; no mate by";
    for (const std::string& w : v.noMate) text += " " + w;
    fail(s, text);
  }

  // A changed position: the stored proof or refutation of the original
  // replayed by each replaying solver, then the solvers themselves.
  void replayAll(state::NumEffectState& s, Original& o) {
    const state::NumEffectState before(s);
    const hash::HashKey key(s);
    const Player attacker = s.turn();
    const search::MovePathHash root{attacker == WHITE ? 1u : 0u, 0};
    Verdict v;
    CheckHashRecord* oracle = o.dominanceRoot;
    if (oracle && oracle->isProven()) {
      {
        LightProver light;
        Move m = MOVE_INVALID;
        const bool mate = attacker == BLACK ? light.proveCheckmate<BLACK>(s, oracle, m)
                                            : light.proveCheckmate<WHITE>(s, oracle, m);
        expectRestored(s, before, "the light prover");
        if (mate) {
          ++stats.lightProofs;
          if (confirmMatingMove(s, m, "the light prover") >= 0) v.mate.push_back("light prover");
        }
      }
      {
        DominanceTable table(attacker);
        OracleProver prover(table);
        Move m = MOVE_INVALID;
        const bool mate = attacker == BLACK ? prover.proveCheckmate<BLACK>(s, key, root, oracle, m)
                                            : prover.proveCheckmate<WHITE>(s, key, root, oracle, m);
        expectRestored(s, before, "the oracle prover");
        if (mate) {
          ++stats.oracleProofs;
          v.mate.push_back("oracle prover");
          checkBest(s, m, "the oracle prover");
          test::RecordProofChecker checker(table);
          if (!checker.attack(s)) fail(s, "the oracle prover's proof: " + checker.failure);
        }
      }
    }
    if (oracle && oracle->isDisproven()) {
      DominanceTable table(attacker);
      OracleDisprover disprover(table);
      const bool refuted =
          attacker == BLACK ? disprover.proveNoCheckmate<BLACK>(s, key, root, AttackOracle{oracle, root})
                            : disprover.proveNoCheckmate<WHITE>(s, key, root, AttackOracle{oracle, root});
      expectRestored(s, before, "the oracle disprover");
      // A loop mark is no refutation.
      const CheckHashRecord* r = table.find(key);
      if (refuted && r && r->isDisproven()) {
        ++stats.oracleRefutations;
        v.noMate.push_back("oracle disprover");
      }
    }
    if (o.dfpnProven) {
      DfpnOracle proved;
      proved.provedKey = o.key;
      proved.whiteStand = o.white;
      dfpn.table = o.dfpnTable.get();
      Move m = MOVE_INVALID;
      const PDP r = dfpn.proveByOracle(s, key, {}, proved, 0, m, MOVE_INVALID);
      expectRestored(s, before, "the df-pn oracle replay");
      if (r.isProven()) {
        ++stats.dfpnReplays;
        v.mate.push_back("df-pn oracle replay");
        checkBest(s, m, "the df-pn oracle replay");
        test::ProofChecker checker(*o.dfpnTable);
        proveHolesAfresh(checker);
        if (!checker.attack(s)) fail(s, "the df-pn oracle replay's proof: " + checker.failure);
      } else if (r.isDisproven() && !(r == PDP::LoopDetection())) {
        v.noMate.push_back("df-pn oracle replay");
      }
      dfpn.table = o.dfpnTable.get();
      Move n = MOVE_INVALID;
      const PDP q = dfpn.proveByOracleReadOnly(s, key, {}, proved, 0, n, MOVE_INVALID);
      expectRestored(s, before, "the read-only df-pn oracle replay");
      if (q.isProven()) {
        ++stats.readOnlyReplays;
        if (confirmMatingMove(s, n, "the read-only df-pn oracle replay") >= 0)
          v.mate.push_back("read-only df-pn oracle replay");
      }
    }
    solvers(s, v, nullptr);
    expectAgreement(s, v);
  }
};

TEST(SolverStress, RandomSparseEndgamesAndTheirReplays) {
  Stress::Stats all;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    Stress stress(seed);
    stress.run(3, 2, 3);
    const Stress::Stats& s = stress.stats;
    all.mates += s.mates;
    all.refuted += s.refuted;
    all.changed += s.changed;
    all.lightProofs += s.lightProofs;
    all.oracleProofs += s.oracleProofs;
    all.dfpnReplays += s.dfpnReplays;
    all.readOnlyReplays += s.readOnlyReplays;
    all.oracleRefutations += s.oracleRefutations;
    all.confirmed += s.confirmed;
    all.provenAfresh += s.provenAfresh;
  }
  std::cout << "mates " << all.mates << " refuted " << all.refuted << " changed " << all.changed << " light "
            << all.lightProofs << " oracle " << all.oracleProofs << " df-pn replays " << all.dfpnReplays
            << " read-only " << all.readOnlyReplays << " refutations " << all.oracleRefutations << " confirmed "
            << all.confirmed << " proven afresh " << all.provenAfresh << "\n";
  // The replays were put to work.
  EXPECT_GT(all.lightProofs, 0);
  EXPECT_GT(all.oracleProofs, 0);
  EXPECT_GT(all.dfpnReplays, 0);
  EXPECT_GT(all.oracleRefutations, 0);
}

}  // namespace
}  // namespace kiv::checkmate
