// mate SOLVER NODES [FILE]: runs a checkmate solver over positions, one a
// line (USI "sfen ..." text, or a JSON line with "sfen" and "kind" fields
// as in a problem set), from FILE or standard input. Prints per line the
// result, the first move, nodes and microseconds, then the totals. A proof
// on a line whose kind is "nomate" or "pawn-drop-only", and a disproof (a
// loop mark is none) on a line whose kind is "mate", count as wrong.
// Solvers: fixed (the fixed-depth search, depth 2; NODES is not used),
// dfpn (one df-pn searcher on a fresh table per position), dual (the
// two-sided handle, its tables cleared per position; it answers only
// Checkmate or unknown), dominance (the dominance checkmate searcher of
// the checkmate view, a fresh one per position; Checkmate, the root
// record's disproof, a loop mark at the root, or unknown). A disproof is
// printed by its kind and the totals count loop marks apart from the
// disproofs ("nomate"): a loop says only that the search ended on loops.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "checkmate/dfpn.h"
#include "checkmate/dfpn_table.h"
#include "checkmate/dual_checkmate_searcher.h"
#include "checkmate/dual_dfpn.h"
#include "checkmate/fixed_depth.h"
#include "hash/hash_key.h"
#include "checkmate/proof_disproof.h"
#include "record/usi.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"

namespace {

using kiv::Move;
using kiv::checkmate::ProofDisproofPair;
using kiv::state::NumEffectState;

struct Answer {
  ProofDisproofPair result;
  Move move;
  uint64_t nodes = 0;
};
using Solver = std::function<Answer(NumEffectState&, uint64_t)>;

Answer fixedDepth(NumEffectState& state, uint64_t) {
  kiv::checkmate::FixedDepthCheckmateSearch search(state);
  Answer a;
  a.result = search.searchCheckmate(2, a.move);
  a.nodes = static_cast<uint64_t>(search.nodeCount);
  return a;
}

// One searcher on a fresh table per position.
Answer dfpn(NumEffectState& state, uint64_t budget) {
  kiv::checkmate::DfpnTable table(state.turn());
  kiv::checkmate::Dfpn searcher;
  searcher.table = &table;
  Answer a;
  a.result = searcher.findCheckmateMove(state, kiv::hash::HashKey(state), {}, budget, a.move, kiv::MOVE_INVALID);
  a.nodes = searcher.nodeCount;
  return a;
}

// The two-sided handle, one for the whole run, cleared per position.
Answer dual(NumEffectState& state, uint64_t budget) {
  static kiv::checkmate::DualDfpn handle;
  handle.clear();
  const int64_t before = handle.searchNodeCount();
  Answer a;
  const bool mate = handle.findCheckmateMove(static_cast<int>(std::min<uint64_t>(budget, 0x7fffffff)), state,
                                             kiv::hash::HashKey(state), {}, a.move, kiv::MOVE_INVALID);
  a.result = mate ? ProofDisproofPair::Checkmate() : ProofDisproofPair(1, 1);
  a.nodes = static_cast<uint64_t>(handle.searchNodeCount() - before);
  return a;
}

// A fresh dominance searcher per position, as the checkmate view builds one
// per request.
Answer dominance(NumEffectState& state, uint64_t budget) {
  kiv::checkmate::DualCheckmateSearcher searcher;
  const kiv::Player attacker = state.turn();
  Answer a;
  const kiv::search::MovePathHash path{attacker == kiv::WHITE ? 1u : 0u, 0};
  const bool mate = searcher.findCheckmateMove(static_cast<int>(std::min<uint64_t>(budget, 0x7fffffff)), state,
                                               kiv::hash::HashKey(state), path, a.move);
  a.result = mate ? ProofDisproofPair::Checkmate() : ProofDisproofPair(1, 1);
  kiv::checkmate::DominanceTable& table = searcher.mainTable(attacker);
  if (!mate)
    if (const auto* root = table.find(kiv::hash::HashKey(state))) {
      if (root->isDisproven()) a.result = root->pdp;
      else if (root->hasLoopAt(path, table)) a.result = ProofDisproofPair::LoopDetection();
    }
  a.nodes = searcher.allNodeCount();
  return a;
}

// Peak resident memory of the process in kilobytes.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

std::map<std::string, Solver>& solvers() {
  static std::map<std::string, Solver> table = {{"fixed", fixedDepth}, {"dfpn", dfpn}, {"dual", dual}, {"dominance", dominance}};
  return table;
}

// The answer's own kind: Checkmate for every proof; a disproof by its
// name (NoCheckmate, PawnCheckmate, LoopDetection, ...), so that a loop mark
// at the root is never read as a proof that no mate exists; an open pair by
// its numbers.
std::string resultWord(ProofDisproofPair r) {
  if (r.isProven()) return "Checkmate";
  std::ostringstream os;
  os << r;
  return os.str();
}

}  // namespace

std::string usage() {
  std::string text = "usage: mate SOLVER NODES [FILE]; solvers:";
  for (const auto& [name, solver] : solvers()) text += " " + name;
  return text + "\n";
}

int main(int argc, char** argv) {
  const std::string usageText = usage();
  return kiv::tools::runProgram("mate", usageText.c_str(), argc, argv, [&] {
    if (argc < 3 || argc > 4) throw kiv::tools::UsageError("needs SOLVER and NODES");
    if (!solvers().count(argv[1])) throw kiv::tools::UsageError(std::string("unknown solver ") + argv[1]);
    const Solver solver = solvers()[argv[1]];
    const uint64_t budget = static_cast<uint64_t>(kiv::tools::parseInteger("NODES", argv[2], 0, INT64_MAX));
    // Checkmate problems: the attacker, to move, may have no king.
    const auto positions = kiv::tools::readPositionFile(argc > 3 ? argv[3] : "", kiv::state::KingsRequired::DEFENDER, true);
    uint64_t solved = 0, wrong = 0, unknown = 0, disproved = 0, loops = 0, nodes = 0, micros = 0;
    for (const kiv::tools::UsiPosition& p : positions) {
      NumEffectState state(p.state);
      const auto start = std::chrono::steady_clock::now();
      const Answer a = solver(state, budget);
      const auto us = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
      const bool proven = a.result.isProven(), loop = a.result == ProofDisproofPair::LoopDetection();
      const bool disproven = a.result.isDisproven() && !loop;
      if (proven && (p.kind == "nomate" || p.kind == "pawn-drop-only")) ++wrong;
      else if (disproven && p.kind == "mate") ++wrong;
      else if (proven) ++solved;
      else if (loop) ++loops;
      else if (disproven) ++disproved;
      else ++unknown;
      nodes += a.nodes;
      micros += us;
      std::cout << resultWord(a.result) << " " << (proven ? kiv::record::usi::moveToUsi(a.move) : "-") << " "
                << a.nodes << " " << us << (p.kind.empty() ? "" : " " + p.kind) << "\n";
    }
    std::cout << "positions " << positions.size() << " solved " << solved << " wrong " << wrong << " unknown "
              << unknown << " nomate " << disproved << " loop " << loops << " nodes " << nodes << " time_us " << micros
              << " nps " << (micros ? nodes * 1000000 / micros : 0) << " peak_kb " << peakKilobytes() << "\n";
    return wrong == 0 ? 0 : 3;
  });
}
