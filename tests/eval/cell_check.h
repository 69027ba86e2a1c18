// Weights with a different value in (nearly) every cell, for tests that work
// a term's value out from its index formulas, written in the test, and
// compare it with what the term computes. A wrong index then reads a wrong
// cell and shows, even where an update and a fresh evaluation share it.
#ifndef KIV_TESTS_EVAL_CELL_CHECK_H
#define KIV_TESTS_EVAL_CELL_CHECK_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "eval/ml_weight_blocks.h"
#include "support/brute_effects.h"
#include "term_harness.h"

namespace kiv::test {

// Distinct within any 32003 consecutive cells of a block, and between
// neighbouring blocks; small enough that sums of many stay exact.
inline int cellValue(int block, unsigned i) {
  return static_cast<int>((i * 7919u + static_cast<unsigned>(block) * 31337u) % 32003u) - 16001;
}

inline const RawWeights& cellWeights() {
  static const RawWeights w(eval::ml::makeWeights(
      [](const eval::ml::WeightBlock& b, unsigned i) { return cellValue(b.number, i); }));
  return w;
}

inline int cell(int block, unsigned i) { return cellWeights().cell(block, i); }
// Lane s from value s × n + i of one block.
inline eval::ml::StageValues thirds(int block, unsigned n, unsigned i) { return cellWeights().thirds(block, n, i); }
// Lane s from the stage blocks first, first + 25, first + 50.
inline eval::ml::StageValues stages(int first, unsigned i) { return cellWeights().stageBlocks(first, i); }

// The first piece number of each basic kind.
inline int firstNumber(Ptype basic) {
  switch (basic) {
    case PAWN: return 0;
    case KNIGHT: return 18;
    case SILVER: return 22;
    case GOLD: return 26;
    case LANCE: return 32;
    case BISHOP: return 36;
    case ROOK: return 38;
    default: ADD_FAILURE() << basic; return 0;
  }
}

class CellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { eval::ml::applyWeights(cellWeights().values()); }
};

// Coordinates as the owner sees the board (turned by 180 degrees for WHITE).
inline int ownX(Player owner, Position sq) { return owner == BLACK ? sq.x() : 10 - sq.x(); }
inline int ownY(Player owner, Position sq) { return owner == BLACK ? sq.y() : 10 - sq.y(); }
// Files 6 to 9 folded onto 4 to 1.
inline int folded(int x) { return x <= 5 ? x : 10 - x; }
inline int signOf(Player p) { return p == BLACK ? 1 : -1; }

// Small positions (the kings on edge and centre files and on ranks 1, 5 and
// 9, a handful of pieces of both colours on the board, promoted ones too,
// and a few in hand), rooks and bishops of both sides facing each other
// across one piece, then every 8th ply of the harness games.
struct NamedPosition {
  std::string name;
  state::NumEffectState state;
};
inline const std::vector<NamedPosition>& cellPositions() {
  static const std::vector<NamedPosition> all = [] {
    std::vector<NamedPosition> out;
    std::mt19937 rng(404);
    const int lines[3] = {1, 5, 9};
    const Ptype kinds[7] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
    const int limits[7] = {18, 4, 4, 4, 4, 2, 2};
    for (int k = 0; k < 81; ++k) {
      const Position bk(lines[k % 3], lines[k / 3 % 3]);
      Position wk;
      do wk = Position(lines[rng() % 3] + static_cast<int>(rng() % 3) - 1, lines[rng() % 3]);
      while (wk.x() < 1 || wk.x() > 9 || std::max(std::abs(wk.x() - bk.x()), std::abs(wk.y() - bk.y())) < 2);
      state::SimpleState s;
      s.resetToEmpty();
      const bool swapKings = k / 27 == 1;
      s.setPiece(BLACK, swapKings ? wk : bk, KING);
      s.setPiece(WHITE, swapKings ? bk : wk, KING);
      int used[7] = {};
      bool pawnFile[2][10] = {};
      const int pieces = 4 + static_cast<int>(rng() % 6), inHand = static_cast<int>(rng() % 4);
      for (int i = 0; i < pieces + inHand; ++i) {
        const int kind = static_cast<int>(rng() % 7);
        if (used[kind] == limits[kind]) continue;
        const Player owner = rng() % 2 ? BLACK : WHITE;
        if (i >= pieces) {
          s.setPiece(owner, Position(), kinds[kind]);
          ++used[kind];
          continue;
        }
        const Position sq(1 + static_cast<int>(rng() % 9), 1 + static_cast<int>(rng() % 9));
        Ptype t = kinds[kind];
        if (t != GOLD && rng() % 4 == 0) t = promote(t);
        if (!s.pieceAt(sq).isEmpty() || bruteDeadPiece(owner, t, sq.y()) ||
            (t == PAWN && pawnFile[playerToIndex(owner)][sq.x()]))
          continue;
        if (t == PAWN) pawnFile[playerToIndex(owner)][sq.x()] = true;
        s.setPiece(owner, sq, t);
        ++used[kind];
      }
      s.recountHandsAndPawnFiles();
      if (k % 4 == 3) s.setTurn(WHITE);
      out.push_back({"small " + std::to_string(k), state::NumEffectState(s)});
    }
    // Rooks (bishops) of different owners on one line with one piece
    // between, the kings on lines 1, 5 and 9.
    for (int k = 0; k < 40; ++k) {
      state::SimpleState s;
      s.resetToEmpty();
      const Position bk(lines[k % 3], 9), wk(lines[(k / 3) % 3], 1);
      s.setPiece(BLACK, bk, KING);
      s.setPiece(WHITE, wk, KING);
      const bool rooks = k % 2 == 0;
      const int dx = rooks ? (k % 4 == 0) : 1, dy = rooks ? (k % 4 != 0) : (k % 3 == 0 ? 1 : -1);
      for (int tries = 0; tries < 100; ++tries) {
        const int length = 2 + static_cast<int>(rng() % 5);
        const Position a(1 + static_cast<int>(rng() % 9), 2 + static_cast<int>(rng() % 7));
        const Position b(a.x() + dx * length, a.y() + dy * length);
        const int j = 1 + static_cast<int>(rng() % (length - 1));
        const Position between(a.x() + dx * j, a.y() + dy * j);
        auto free = [&](Position q) { return q.x() >= 1 && q.x() <= 9 && q.y() >= 2 && q.y() <= 8 && q != bk && q != wk; };
        if (!free(b) || !free(between)) continue;
        bool clear = true;
        for (int i = 1; i < length; ++i) clear &= Position(a.x() + dx * i, a.y() + dy * i) == between ||
                                                  s.pieceAt(Position(a.x() + dx * i, a.y() + dy * i)).isEmpty();
        if (!clear || !free(a)) continue;
        const Ptype kind = rooks ? ROOK : BISHOP;
        const Player first = rng() % 2 ? BLACK : WHITE;
        s.setPiece(first, a, rng() % 3 ? kind : promote(kind));
        s.setPiece(alt(first), b, rng() % 3 ? kind : promote(kind));
        const Ptype blockers[5] = {GOLD, SILVER, PPAWN, KNIGHT, LANCE};
        s.setPiece(rng() % 2 ? BLACK : WHITE, between, blockers[rng() % 5]);
        // Supporters now and then.
        if (rng() % 2 && s.pieceAt(Position(a.x(), a.y() + 1)).isEmpty() && Position(a.x(), a.y() + 1) != bk)
          s.setPiece(first, Position(a.x(), a.y() + 1), GOLD);
        break;
      }
      s.putAllRemainingInHand(k % 3 ? BLACK : WHITE);
      s.recountHandsAndPawnFiles();
      out.push_back({"line pair " + std::to_string(k), state::NumEffectState(s)});
    }
    for (const Game& game : harnessGames()) {
      state::NumEffectState s(game.initial);
      for (size_t i = 0; i < game.moves.size(); ++i) {
        s.makeMove(game.moves[i]);
        if (i % 8 == 7) out.push_back({game.name + " ply " + std::to_string(i + 1), s});
      }
    }
    return out;
  }();
  return all;
}

// Compares what a term computes with what the rules give over the cell
// positions (those with all forty pieces in the game, if asked); reports the
// first few differences. The term must be non-zero in ten of them at least.
template <class Expected, class Actual>
void compareOverPositions(const char* term, Expected expected, Actual actual, bool allFortyPiecesOnly = false) {
  int faults = 0, nonZero = 0;
  for (const NamedPosition& p : cellPositions()) {
    if (allFortyPiecesOnly && p.state.usedMask().countBit() != 40) continue;
    const auto e = expected(p.state);
    const auto a = actual(p.state);
    nonZero += !(e == decltype(e){});
    if (!(e == a) && faults++ < 3)
      ADD_FAILURE() << term << ", " << p.name << ": the term gives " << ::testing::PrintToString(a)
                    << ", the rules give " << ::testing::PrintToString(e) << "\n"
                    << p.state.simpleState();
  }
  EXPECT_GE(nonZero, 10) << term << " is hardly ever non-zero in these positions";
}

// A term's evaluator that writes its value (or its pair of values, BLACK's
// king or BLACK to move first) into an out-parameter, as a function of the
// position.
template <void (*Eval)(const state::NumEffectState&, eval::ml::StageValues&)>
eval::ml::StageValues valueOf(const state::NumEffectState& s) {
  eval::ml::StageValues v;
  Eval(s, v);
  return v;
}
template <class T, void (*Eval)(const state::NumEffectState&, T*)>
std::array<T, 2> pairOf(const state::NumEffectState& s) {
  std::array<T, 2> v{};
  Eval(s, v.data());
  return v;
}

// One small position of a term's table: pieces (Position() for a piece in
// hand) and the two kings; pieces not named stay out of the game.
struct CellCase {
  std::string name;
  std::vector<Placed> pieces;
  Position blackKing, whiteKing;
  state::NumEffectState state() const { return placedPosition(pieces, blackKing, whiteKing); }
};

}  // namespace kiv::test

#endif
