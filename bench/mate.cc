// mate SOLVER NODES [FILE]: runs a checkmate solver over positions, one a
// line (USI "sfen ..." text, or a JSON line with "sfen" and "kind" fields
// as in a problem set), from FILE or standard input. Prints per line the
// result, the first move, nodes and microseconds, then the totals. A proof
// on a line whose kind is "nomate" or "pawn-drop-only" counts as wrong.
// Solvers: fixed (the fixed-depth search, depth 2; NODES is not used),
// dfpn (one df-pn searcher on a fresh table per position), dual (the
// two-sided handle, its tables cleared per position; it answers only
// Checkmate or unknown), dominance (the dominance checkmate searcher of
// the checkmate view, a fresh one per position; Checkmate or unknown).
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
  const bool mate = searcher.findCheckmateMove(static_cast<int>(std::min<uint64_t>(budget, 0x7fffffff)), state,
                                               kiv::hash::HashKey(state), {attacker == kiv::WHITE ? 1u : 0u, 0},
                                               a.move);
  a.result = mate ? ProofDisproofPair::Checkmate() : ProofDisproofPair(1, 1);
  if (!mate)
    if (const auto* root = searcher.mainTable(attacker).find(kiv::hash::HashKey(state)); root && root->isDisproven())
      a.result = root->pdp;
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

// The string value of "key" in a one-line JSON object; empty when absent.
std::string jsonField(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\"";
  size_t p = line.find(tag);
  if (p == std::string::npos) return "";
  p = line.find(':', p + tag.size());
  if (p == std::string::npos) return "";
  p = line.find('"', p);
  if (p == std::string::npos) return "";
  const size_t e = line.find('"', p + 1);
  return e == std::string::npos ? "" : line.substr(p + 1, e - p - 1);
}

std::string resultWord(ProofDisproofPair r) {
  if (r.isProven()) return "Checkmate";
  if (r.isDisproven()) return "NoCheckmate";
  std::ostringstream os;
  os << r;
  return os.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !solvers().count(argv[1])) {
    std::cerr << "usage: mate SOLVER NODES [FILE]; solvers:";
    for (const auto& [name, solver] : solvers()) std::cerr << " " << name;
    std::cerr << "\n";
    return 2;
  }
  const Solver solver = solvers()[argv[1]];
  const uint64_t budget = std::stoull(argv[2]);
  std::ifstream file;
  if (argc > 3) {
    file.open(argv[3]);
    if (!file) {
      std::cerr << "mate: cannot read " << argv[3] << "\n";
      return 1;
    }
  }
  std::istream& in = argc > 3 ? static_cast<std::istream&>(file) : std::cin;
  uint64_t solved = 0, wrong = 0, unknown = 0, disproved = 0, nodes = 0, micros = 0, lines = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string text = line, kind;
    if (line[0] == '{') {
      text = "sfen " + jsonField(line, "sfen");
      kind = jsonField(line, "kind");
    }
    kiv::state::SimpleState simple;
    try {
      kiv::record::usi::applyPosition(text, simple);
    } catch (const std::exception& e) {
      std::cerr << "mate: line " << lines + 1 << ": " << e.what() << "\n";
      return 1;
    }
    ++lines;
    NumEffectState state(simple);
    const auto start = std::chrono::steady_clock::now();
    const Answer a = solver(state, budget);
    const auto us = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
    const bool proven = a.result.isProven();
    if (proven && (kind == "nomate" || kind == "pawn-drop-only")) ++wrong;
    else if (proven) ++solved;
    else if (a.result.isDisproven()) ++disproved;
    else ++unknown;
    nodes += a.nodes;
    micros += us;
    std::cout << resultWord(a.result) << " " << (proven ? kiv::record::usi::moveToUsi(a.move) : "-") << " "
              << a.nodes << " " << us << (kind.empty() ? "" : " " + kind) << "\n";
  }
  std::cout << "positions " << lines << " solved " << solved << " wrong " << wrong << " unknown " << unknown
            << " nomate " << disproved << " nodes " << nodes << " time_us " << micros << " nps "
            << (micros ? nodes * 1000000 / micros : 0) << " peak_kb " << peakKilobytes() << "\n";
  return wrong == 0 ? 0 : 3;
}
