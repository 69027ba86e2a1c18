// Positions and comparisons shared by the move-generator tests.
#ifndef KIV_TESTS_MOVE_GENERATOR_MOVE_TEST_UTIL_H
#define KIV_TESTS_MOVE_GENERATOR_MOVE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "container/move_vector.h"
#include "record/usi.h"
#include "state/num_effect_state.h"
#include "support/brute_force.h"
#include "support/record_games.h"

namespace kiv::test {

inline state::SimpleState fromSfen(const std::string& sfen) {
  state::SimpleState s;
  record::usi::applyPosition("sfen " + sfen, s);
  return s;
}

inline std::vector<Move> toVector(const MoveVector& v) { return std::vector<Move>(v.begin(), v.end()); }

inline std::vector<Move> sorted(std::vector<Move> v) {
  std::sort(v.begin(), v.end());
  return v;
}

inline std::string show(const std::vector<Move>& v) {
  std::ostringstream os;
  for (Move m : v) os << record::usi::moveToAnnotatedUsi(m) << " ";
  return os.str();
}

// Moves in a but not in b, and in b but not in a.
inline std::string difference(const std::vector<Move>& a, const std::vector<Move>& b) {
  std::vector<Move> sa = sorted(a), sb = sorted(b), onlyA, onlyB;
  std::set_difference(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(onlyA));
  std::set_difference(sb.begin(), sb.end(), sa.begin(), sa.end(), std::back_inserter(onlyB));
  return "only in generated: " + show(onlyA) + "\nonly in expected: " + show(onlyB);
}

inline bool hasDuplicates(const std::vector<Move>& v) {
  std::vector<Move> s = sorted(v);
  return std::adjacent_find(s.begin(), s.end()) != s.end();
}

// Random positions: both kings and a random share of the other pieces on
// the board (some promoted) or in hand, the placement rules respected and
// the side not to move out of check. `crowd` (0 to 100) is the percentage
// of pieces put on the board.
inline state::SimpleState randomPosition(std::mt19937& rng, int crowd) {
  for (;;) {
    state::SimpleState s;
    std::uniform_int_distribution<int> square(0, 80), percent(0, 99);
    auto randomEmpty = [&]() {
      for (;;) {
        const Position p = Position::nth(static_cast<unsigned>(square(rng)));
        if (s.pieceAt(p).isEmpty()) return p;
      }
    };
    s.setPiece(BLACK, randomEmpty(), KING);
    s.setPiece(WHITE, randomEmpty(), KING);
    bool pawnFile[2][10] = {};
    const Ptype kinds[] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
    const int counts[] = {18, 4, 4, 4, 4, 2, 2};
    for (int k = 0; k < 7; ++k)
      for (int i = 0; i < counts[k]; ++i) {
        const Player owner = percent(rng) < 50 ? BLACK : WHITE;
        Ptype t = kinds[k];
        if (percent(rng) < crowd) {
          const Position p = randomEmpty();
          if (t != GOLD && percent(rng) < 20) t = promote(t);
          const bool dead = bruteDeadPiece(owner, t, p.y());
          const bool twoPawns = t == PAWN && pawnFile[playerToIndex(owner)][p.x()];
          if (!dead && !twoPawns) {
            if (t == PAWN) pawnFile[playerToIndex(owner)][p.x()] = true;
            s.setPiece(owner, p, t);
            continue;
          }
          t = kinds[k];
        }
        s.setPiece(owner, Position::STAND(), t);
      }
    s.setTurn(percent(rng) < 50 ? BLACK : WHITE);
    s.recountHandsAndPawnFiles();
    if (!bruteInCheck(BruteBoard(s), alt(s.turn()))) return s;
  }
}

// Random positions around a pawn-drop mate: the side to move holds a pawn,
// the other king stands near its own edge with several attackers around.
inline state::SimpleState pawnDropMateCandidate(std::mt19937& rng) {
  std::uniform_int_distribution<int> percent(0, 99), file(1, 9), near(-2, 2);
  for (;;) {
    state::SimpleState s;
    const Player p = percent(rng) < 50 ? BLACK : WHITE, o = alt(p);
    const int edge = p == BLACK ? 1 : 9, inward = p == BLACK ? 1 : -1;
    const Position king(file(rng), edge + inward * (percent(rng) % 2));
    s.setPiece(o, king, KING);
    s.setPiece(p, Position::STAND(), PAWN);
    const Ptype attackers[] = {GOLD, SILVER, KNIGHT, PROOK, PBISHOP, LANCE, ROOK, BISHOP, PPAWN, GOLD};
    int left[16] = {};
    left[GOLD] = 4, left[SILVER] = 4, left[KNIGHT] = 4, left[LANCE] = 4, left[ROOK] = 2, left[BISHOP] = 2,
    left[PAWN] = 17;
    auto take = [&](Ptype t) { return left[unpromote(t)]-- > 0; };
    const int n = 4 + percent(rng) % 5;
    for (int i = 0; i < n; ++i) {
      const Position sq(king.x() + near(rng), king.y() + inward * (1 + percent(rng) % 3));
      if (!sq.isOnBoard() || !s.pieceAt(sq).isEmpty()) continue;
      const Ptype t = attackers[percent(rng) % 10];
      if (bruteDeadPiece(p, t, sq.y()) || !take(t)) continue;
      s.setPiece(p, sq, t);
    }
    // A defender or two for the king now and then.
    for (int i = 0; i < 2; ++i) {
      const Position sq(king.x() + near(rng), king.y() + near(rng));
      if (percent(rng) < 30 && sq.isOnBoard() && s.pieceAt(sq).isEmpty() && take(i ? SILVER : GOLD))
        s.setPiece(o, sq, i ? SILVER : GOLD);
    }
    for (;;) {
      const Position sq = Position::nth(static_cast<unsigned>(percent(rng) % 81));
      if (s.pieceAt(sq).isEmpty()) {
        s.setPiece(p, sq, KING);
        break;
      }
    }
    s.setTurn(p);
    s.recountHandsAndPawnFiles();
    const BruteBoard b(s);
    if (!bruteInCheck(b, o)) return s;
  }
}

// Positions along a random game from the even game.
inline std::vector<state::SimpleState> randomGamePositions(unsigned seed, int plies) {
  const RecordGame game = randomGame(seed, plies);
  std::vector<state::SimpleState> out;
  state::SimpleState s = game.initial;
  for (Move m : game.moves) {
    s.makeMove(m);
    out.push_back(s);
  }
  return out;
}

}  // namespace kiv::test

#endif
