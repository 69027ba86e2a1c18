// perft DEPTH [POSITION]: counts the legal move paths of DEPTH plies from
// the even game, or from POSITION given as the argument of USI's position
// command ("startpos moves 7g7f", "sfen <board> <side> <hands> <number>").
// Prints each root move's count, the total and leaves per second.
#include <chrono>
#include <iostream>
#include <string>

#include "container/move_vector.h"
#include "move_generator/legal_moves.h"
#include "record/csa_notation.h"
#include "record/usi.h"
#include "state/num_effect_state.h"
#include "support/program_input.h"

namespace {

using kiv::Move;
using kiv::MoveVector;
using kiv::state::NumEffectState;

// Counts move paths by recursion between perft and Child: perft lists the moves and hands each to
// callWithMove, which calls Child with the move played, and Child adds the count one ply less
// deep. main plays the root ply itself to print a count per move. One state is shared by reference
// throughout, so it must be back as it was when callWithMove returns.
uint64_t perft(NumEffectState& state, int depth);

struct Child {
  NumEffectState& state;
  int depth;
  uint64_t count = 0;
  void operator()(kiv::Position) { count += perft(state, depth); }
};

uint64_t perft(NumEffectState& state, int depth) {
  MoveVector moves;
  kiv::move_generator::listLegalMoves(state, moves);
  // The last ply is counted from the list without playing its moves: depth 1 from the even game
  // returns 30 at once. A position with no legal moves adds 0 at any depth.
  if (depth <= 1) return moves.size();
  Child child{state, depth - 1};
  for (Move m : moves) {
    if (state.turn() == kiv::BLACK)
      state.callWithMove<kiv::BLACK>(m, child);
    else
      state.callWithMove<kiv::WHITE>(m, child);
  }
  return child.count;
}

}  // namespace

int main(int argc, char** argv) {
  return kiv::tools::runProgram("perft", "usage: perft DEPTH [USI position text]\n", argc, argv, [&] {
    if (argc < 2) throw kiv::tools::UsageError("needs DEPTH");
    const int depth = static_cast<int>(kiv::tools::parseInteger("DEPTH", argv[1], 1, 32));
    std::string text;
    // Joins the remaining arguments with single spaces, so the position needs no quotes: startpos
    // moves 7g7f arrives as three arguments and becomes one text.
    for (int i = 2; i < argc; ++i) text += (i > 2 ? " " : "") + std::string(argv[i]);
    NumEffectState state = text.empty() ? NumEffectState(kiv::state::SimpleState(kiv::state::HIRATE))
                                        : kiv::tools::readPosition(text, "the position").state;
    const auto start = std::chrono::steady_clock::now();
    MoveVector moves;
    kiv::move_generator::listLegalMoves(state, moves);
    uint64_t total = 0;
    for (Move m : moves) {
      uint64_t n = 1;
      if (depth > 1) {
        // A new Child per root move starts count at 0, so n is this move's share alone; at depth 1
        // the move is itself the one leaf.
        Child child{state, depth - 1};
        if (state.turn() == kiv::BLACK)
          state.callWithMove<kiv::BLACK>(m, child);
        else
          state.callWithMove<kiv::WHITE>(m, child);
        n = child.count;
      }
      std::cout << kiv::record::usi::moveToUsi(m) << " " << n << "\n";
      total += n;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "total " << total << "\n";
    std::cout << "seconds " << seconds << "\n";
    std::cout << "leaves/s " << static_cast<uint64_t>(seconds > 0 ? total / seconds : 0) << "\n";
    return 0;
  });
}
