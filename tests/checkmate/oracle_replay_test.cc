/*
 * Tests whether proofs and refutations stored for one position can be replayed on a similar one.
 * The build functions write such trees into a DominanceTable, using brute force for mates and the
 * legal moves for refutations; the table's root record then serves as the oracle. OracleProver and
 * OracleDisprover follow it on another position while writing into a table of their own, and the
 * outcome is confirmed by a proof checker or by brute force. The oracle's table has to stay alive
 * as long as its records are used.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "checkmate/check_move_generator.h"
#include "checkmate/oracle_disprover.h"
#include "checkmate/oracle_prover.h"
#include "record_proof_checker.h"

namespace kiv::checkmate {
namespace {

using PDP = ProofDisproofPair;
using search::MovePathHash;

const std::vector<test::MateProblem>& problems() {
  static const std::vector<test::MateProblem> p = test::loadMateProblems();
  return p;
}

// The problem with one pawn in hand moved from `from` to the other side;
// empty when `from` has no pawn in hand.
std::string movePawnInHand(const std::string& sfen, Player from) {
  // Splits the text at spaces and edits the third field, the pieces in hand, through a reference,
  // so joining the parts again gives the whole changed position.
  std::vector<std::string> parts;
  size_t b = 0;
  while (true) {
    const size_t e = sfen.find(' ', b);
    parts.push_back(sfen.substr(b, e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  std::string& h = parts[2];
  const char mine = from == BLACK ? 'P' : 'p', theirs = from == BLACK ? 'p' : 'P';
  std::vector<std::pair<int, char>> counts;
  if (h != "-") {
    int n = 0;
    for (char c : h) {
      if (std::isdigit(static_cast<unsigned char>(c))) n = n * 10 + (c - '0');
      else {
        // A letter without digits stands for one piece: "2Pg" becomes two P and one g. Digits
        // accumulate, so "10P" is read as ten.
        counts.push_back({n ? n : 1, c});
        n = 0;
      }
    }
  }
  bool taken = false;
  for (auto& [n, c] : counts)
    if (c == mine) {
      // May leave a count of zero; such an entry stays in the list and is dropped when the text is
      // rebuilt. For Black, "2Pp" turns into "P2p".
      --n;
      taken = true;
    }
  if (!taken) return "";
  bool added = false;
  for (auto& [n, c] : counts)
    if (c == theirs) {
      ++n;
      added = true;
    }
  if (!added) counts.push_back({1, theirs});
  h.clear();
  for (auto [n, c] : counts) {
    if (n == 0) continue;
    if (n > 1) h += std::to_string(n);
    h += c;
  }
  if (h.empty()) h = "-";
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? " " : "") + parts[i];
  return out;
}

int shortestMate(state::NumEffectState& s, int plies, Move& first) {
  // Attacking lines have an odd number of plies, so trying 1, 3, 5 in turn makes the first hit the
  // shortest mate. Zero means none was found within the limit.
  for (int k = 1; k <= plies; k += 2)
    if (test::bruteMates(s, k, &first)) return k;
  return 0;
}

// A proof tree written into the table from the brute-force search alone:
// the oracle the prover replays.
template <Player P>
bool buildProof(DominanceTable& t, state::NumEffectState& s, const MovePathHash& path, int plies,
                CheckHashRecord* parent);

template <Player P>
bool buildDefense(DominanceTable& t, state::NumEffectState& s, const MovePathHash& path, int plies,
                  CheckHashRecord* rec) {
  MoveVector legal;
  move_generator::listLegalMoves(s, legal);
  // Records the attacker's whole hand instead of a minimal set of proof pieces: the proof holds
  // with that hand, and nothing has to be worked out from the replies.
  rec->pieces = PieceStand(P, s);
  rec->proof_pieces_type = 1;
  if (legal.empty()) {
    // Mate by a dropped pawn does not get here, because the brute-force search that chose the
    // check has already refused it.
    rec->pdp = PDP::NoEscape();
    return true;
  }
  // The list gets its full size before the recursion starts, since the reference to an entry is
  // held while the subtree is built.
  rec->moves.assign(legal.size(), t.movePool());
  const hash::HashKey key(s);
  for (size_t i = 0; i < legal.size(); ++i) {
    CheckMove& e = rec->moves[i];
    e.move = legal[i];
    MovePathHash child;
    child.pushMove(path, e.move);
    bool ok = false;
    auto f = [&](Position) {
      // The key of the position before the reply is advanced by the move, so the child's key does
      // not have to be built from the board.
      createChildRecord(e.move, e, t, key.afterMove(e.move), child, rec);
      ok = buildProof<P>(t, s, child, plies - 1, rec);
    };
    test::playMove(s, e.move, f);
    // One reply without a mate spoils the proof, so the verdict is written only after the loop has
    // covered every legal reply.
    if (!ok) return false;
  }
  rec->pdp = PDP::Checkmate();
  return true;
}

template <Player P>
bool buildProof(DominanceTable& t, state::NumEffectState& s, const MovePathHash& path, int plies,
                CheckHashRecord* parent) {
  const hash::HashKey key(s);
  // Records are looked up with White's hand whichever side attacks.
  CheckHashRecord* rec = t.findOrCreate(key, PieceStand(WHITE, s), path);
  // Another order of moves may have reached this position already; its proof is reused.
  if (rec->isProven()) return true;
  if (!rec->parent) rec->parent = parent;
  Move m;
  const int k = shortestMate(s, plies, m);
  if (!k) return false;
  // One mating move is enough for the attacker, so the list holds that move alone and bestMove
  // points to it.
  rec->moves.setSingle(CheckMove(m), t.movePool());
  rec->bestMove = rec->moves.begin();
  MovePathHash child;
  child.pushMove(path, m);
  bool ok = false;
  auto f = [&](Position) {
    CheckHashRecord* c = createChildRecord(m, *rec->bestMove, t, key.afterMove(m), child, rec);
    // Passes on the length actually found rather than the limit: if a mate in 3 turns up under a
    // limit of 5, the defence gets 2 and the next attack 1.
    ok = buildDefense<P>(t, s, child, k - 1, c);
  };
  test::playMove(s, m, f);
  if (!ok) return false;
  rec->pdp = PDP::Checkmate();
  rec->pieces = PieceStand(P, s);
  rec->proof_pieces_type = 1;
  return true;
}

bool prove(DominanceTable& table, state::NumEffectState& s, CheckHashRecord* oracle, Move& best) {
  OracleProver prover(table);
  return prover.proveCheckmate(s, {}, oracle, best);
}

TEST(OracleProver, ShortMatesThroughTheFixedDepthFallback) {
  int proven = 0;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies > 3) continue;
    state::NumEffectState s(test::fromSfen(p.sfen));
    const state::NumEffectState before(s);
    DominanceTable table(s.turn());
    // With no best move to follow, the prover has to find the mate by itself, which is why only
    // problems of up to three plies are used.
    CheckHashRecord noGuide;  // an oracle without a best move
    Move best;
    ASSERT_TRUE(prove(table, s, &noGuide, best)) << p.line;
    EXPECT_TRUE(s == before);
    // Walks the records the prover left in the table, so the stored proof is tested and not just
    // the returned answer.
    test::RecordProofChecker checker(table);
    EXPECT_TRUE(checker.attack(s)) << p.line << " " << checker.failure;
    // Asked again, the proven record answers at once with its move.
    Move again;
    EXPECT_TRUE(prove(table, s, &noGuide, again));
    EXPECT_EQ(again, best);
    ++proven;
  }
  EXPECT_GE(proven, 20);
}

TEST(OracleProver, ReplaysAProofOntoALookAlikePosition) {
  int replayed = 0;
  // Owns the tables that the raw pointers in roots lead into. Moving a unique_ptr leaves the table
  // where it is, so a root taken earlier stays valid.
  std::vector<std::unique_ptr<DominanceTable>> oracles;
  std::vector<CheckHashRecord*> roots;
  for (const auto& p : problems()) {
    if (p.kind != "mate" || p.plies < 3 || p.plies > 5) continue;
    state::NumEffectState a(test::fromSfen(p.sfen));
    const Player attacker = a.turn();
    auto table = std::make_unique<DominanceTable>(attacker);
    const bool built = attacker == BLACK ? buildProof<BLACK>(*table, a, {}, p.plies, table->rootRecord())
                                         : buildProof<WHITE>(*table, a, {}, p.plies, table->rootRecord());
    ASSERT_TRUE(built) << p.line;
    CheckHashRecord* root = table->find(hash::HashKey(a));
    ASSERT_TRUE(root && root->isProven());
    // The look-alike: the defender hands one pawn in hand to the attacker.
    const std::string other = movePawnInHand(p.sfen, alt(attacker));
    // Stored before the test for a pawn, so that problems without a look-alike still supply an
    // oracle for the loop over positions without a mate.
    roots.push_back(root);
    oracles.push_back(std::move(table));
    if (other.empty()) continue;
    state::NumEffectState b(test::fromSfen(other));
    DominanceTable mine(attacker);
    Move best;
    // A replay that finds no proof is skipped; the floor on the count at the end keeps the test
    // from passing on skips alone.
    if (!prove(mine, b, root, best)) continue;
    test::RecordProofChecker checker(mine);
    EXPECT_TRUE(checker.attack(b)) << p.line << " " << checker.failure;
    ++replayed;
  }
  EXPECT_GE(replayed, 8);
  // No oracle ever proves a position without a mate.
  for (const auto& p : problems()) {
    if (p.kind == "mate") continue;
    for (CheckHashRecord* oracle : roots) {
      state::NumEffectState s(test::fromSfen(p.sfen));
      // A new table for each pairing keeps records written under one oracle from influencing the
      // next.
      DominanceTable table(s.turn());
      Move best;
      EXPECT_FALSE(prove(table, s, oracle, best)) << p.line;
    }
  }
}

TEST(OracleProver, PawnDropMateIsNoProof) {
  // P*5b would leave no escape, but mating by a pawn drop is not allowed.
  state::NumEffectState s(test::fromSfen("3rkr3/9/4G4/9/9/9/9/9/4K4 b P 1"));
  DominanceTable table(BLACK);
  CheckHashRecord noGuide;
  Move best;
  EXPECT_FALSE(prove(table, s, &noGuide, best));
  const hash::HashKey key(s);
  const Move drop(Position(5, 2), PAWN, BLACK);
  // Starts as true so that the expectation below can only hold if the callback ran and the prover
  // denied the mate.
  bool noEscape = true;
  auto f = [&](Position) {
    OracleProver prover(table);
    // Asks from the defender's side, with the drop on the board and passed as the last move; the
    // position alone does not tell a dropped pawn from a pushed one.
    noEscape = prover.proveNoEscape(s, {}, &noGuide, drop);
  };
  test::playMove(s, drop, f);
  EXPECT_FALSE(noEscape);
}

// A refutation written from the legal moves: every check is answered by an
// escape after which the attacker has no check at all.
template <Player P>
bool buildRefutation(DominanceTable& t, state::NumEffectState& s, const MovePathHash& path, int depth) {
  const hash::HashKey key(s);
  CheckHashRecord* rec = t.findOrCreate(key, PieceStand(WHITE, s), path);
  if (rec->isDisproven()) return true;
  if (rec->moves.empty()) CheckMoveGenerator<P>::generateAttack(s, t.movePool(), rec->moves);
  // The depth counts the checks still allowed. At zero a position counts as refuted only when the
  // attacker has no check; with none, the loop is skipped and the verdict written.
  if (!rec->moves.empty() && depth == 0) return false;
  for (CheckMove& e : rec->moves) {
    MovePathHash child;
    child.pushMove(path, e.move);
    bool ok = false;
    auto f = [&](Position) {
      CheckHashRecord* c = createChildRecord(e.move, e, t, key.afterMove(e.move), child, rec);
      MoveVector escapes;
      move_generator::listLegalMoves(s, escapes);
      c->moves.assign(escapes.size(), t.movePool());
      const hash::HashKey ck(s);
      // One good escape answers a check, so the search stops at the first. If there are no
      // escapes, ok stays false and the whole refutation fails.
      for (size_t i = 0; i < escapes.size() && !ok; ++i) {
        CheckMove& x = c->moves[i];
        x.move = escapes[i];
        MovePathHash grand;
        grand.pushMove(child, x.move);
        auto g = [&](Position) {
          createChildRecord(x.move, x, t, ck.afterMove(x.move), grand, c);
          ok = buildRefutation<P>(t, s, grand, depth - 1);
        };
        test::playMove(s, x.move, g);
        if (ok) {
          // The escape that worked becomes the best move, which marks the reply to replay among
          // all the legal moves listed in the record.
          c->bestMove = &x;
          c->pdp = PDP::NoCheckmate();
          c->proof_pieces_type = 2;
        }
      }
    };
    test::playMove(s, e.move, f);
    if (!ok) return false;
  }
  rec->pdp = PDP::NoCheckmate();
  // Refutations are marked 2 here, where the proofs built above are marked 1.
  rec->proof_pieces_type = 2;
  return true;
}

TEST(OracleDisprover, NoChecksAndReplayedRefutations) {
  {
    // The pieces in hand are White's, so Black has nothing to check with. An empty oracle is
    // enough, and the record must name the defender's two pawns and one gold.
    state::NumEffectState s(test::fromSfen("4k4/9/9/9/9/9/9/9/4K4 b 2pg 1"));
    DominanceTable table(BLACK);
    CheckHashRecord oracle;
    OracleDisprover d(table);
    EXPECT_TRUE(d.proveNoCheckmate<BLACK>(s, hash::HashKey(s), {}, AttackOracle{&oracle, {}}));
    const CheckHashRecord* r = table.find(hash::HashKey(s));
    EXPECT_EQ(r->pdp, PDP::NoCheckmate());
    EXPECT_EQ(r->pieces.count(PAWN), 2u);
    EXPECT_EQ(r->pieces.count(GOLD), 1u);
  }
  // A gold drop next to the king is taken; the look-alike, whose defender
  // also holds a pawn, is refuted by the same replies.
  const char* cases[][2] = {
      {"4k4/9/9/9/9/9/9/9/4K4 b G 1", "4k4/9/9/9/9/9/9/9/4K4 b Gp 1"},
      {"4k4/9/9/9/9/9/9/9/4K4 b S 1", "4k4/9/9/9/9/9/9/9/4K4 b Sp 1"},
      {"9/4k4/9/9/9/9/9/9/4K4 b G 1", "9/4k4/9/9/9/9/9/9/4K4 b Gl 1"},
  };
  for (auto& c : cases) {
    state::NumEffectState a(test::fromSfen(c[0]));
    DominanceTable oracleTable(BLACK);
    // Depth 1 allows one check and one escape, after which Black must have no further check.
    ASSERT_TRUE(buildRefutation<BLACK>(oracleTable, a, {}, 1)) << c[0];
    CheckHashRecord* root = oracleTable.find(hash::HashKey(a));
    state::NumEffectState b(test::fromSfen(c[1]));
    const state::NumEffectState before(b);
    DominanceTable table(BLACK);
    OracleDisprover d(table);
    EXPECT_TRUE(d.proveNoCheckmate<BLACK>(b, hash::HashKey(b), {}, AttackOracle{root, {}})) << c[1];
    EXPECT_TRUE(b == before);
    EXPECT_TRUE(table.find(hash::HashKey(b))->isDisproven());
    EXPECT_FALSE(test::bruteMates(b, 3)) << c[1];
    // More than one node shows that the replay went below the root. It also leaves a limit of at
    // least one for the shortened run that follows.
    EXPECT_GT(d.nodeCount(), 1u);
    // Short of the nodes the replay needs, it gives up undecided, and the
    // position is as before.
    DominanceTable short1(BLACK);
    OracleDisprover cut(short1);
    // One node less than the full replay used is the tightest limit that must still make it give
    // up.
    cut.setNodeLimit(d.nodeCount() - 1);
    EXPECT_FALSE(cut.proveNoCheckmate<BLACK>(b, hash::HashKey(b), {}, AttackOracle{root, {}})) << c[1];
    EXPECT_LE(cut.nodeCount(), d.nodeCount() - 1);
    // Running out of nodes decides nothing, so the root must not be left with a final verdict that
    // later lookups would believe.
    EXPECT_FALSE(short1.find(hash::HashKey(b))->isFinal());
    EXPECT_TRUE(b == before);
    short1.confirmNoVisitedRecords();
  }
  // A refutation never disproves a position with a mate.
  state::NumEffectState a(test::fromSfen(cases[0][0]));
  DominanceTable oracleTable(BLACK);
  ASSERT_TRUE(buildRefutation<BLACK>(oracleTable, a, {}, 1));
  CheckHashRecord* root = oracleTable.find(hash::HashKey(a));
  for (const auto& p : problems()) {
    if (p.kind != "mate") continue;
    state::NumEffectState s(test::fromSfen(p.sfen));
    DominanceTable table(s.turn());
    OracleDisprover d(table);
    // The template argument names the attacker and has to match the side to move, which differs
    // between problems; the oracle itself is a refutation of a Black attack in both cases.
    const bool no = s.turn() == BLACK ? d.proveNoCheckmate<BLACK>(s, hash::HashKey(s), {}, AttackOracle{root, {}})
                                      : d.proveNoCheckmate<WHITE>(s, hash::HashKey(s), {}, AttackOracle{root, {}});
    EXPECT_FALSE(no) << p.line;
  }
}

}  // namespace
}  // namespace kiv::checkmate
