// Slow, obviously correct shogi rules for tests: piece movement, attacks and
// the legal moves of a position, written from the rules of the game alone
// (no library table, generator or effect bookkeeping is used). Header-only.
#ifndef KIV_TESTS_SUPPORT_BRUTE_FORCE_H
#define KIV_TESTS_SUPPORT_BRUTE_FORCE_H

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/basic_type.h"
#include "state/simple_state.h"

namespace kiv::test {

struct Step {
  int dx, dy;
  bool slide;
};

// The moves of a ptype seen from BLACK (rank 1 is ahead, dy = -1 forward).
inline int brutePtypeSteps(Ptype t, Step out[8]) {
  static const Step gold[] = {{-1, -1, false}, {0, -1, false}, {1, -1, false},
                              {-1, 0, false},  {1, 0, false},  {0, 1, false}};
  static const Step king[] = {{-1, -1, false}, {0, -1, false}, {1, -1, false}, {-1, 0, false},
                              {1, 0, false},   {-1, 1, false}, {0, 1, false},  {1, 1, false}};
  static const Step silver[] = {{-1, -1, false}, {0, -1, false}, {1, -1, false}, {-1, 1, false}, {1, 1, false}};
  static const Step knight[] = {{-1, -2, false}, {1, -2, false}};
  static const Step pawn[] = {{0, -1, false}};
  static const Step lance[] = {{0, -1, true}};
  static const Step bishop[] = {{-1, -1, true}, {1, -1, true}, {-1, 1, true}, {1, 1, true}};
  static const Step rook[] = {{0, -1, true}, {-1, 0, true}, {1, 0, true}, {0, 1, true}};
  static const Step pbishop[] = {{-1, -1, true}, {1, -1, true}, {-1, 1, true}, {1, 1, true},
                                 {0, -1, false}, {-1, 0, false}, {1, 0, false}, {0, 1, false}};
  static const Step prook[] = {{0, -1, true},   {-1, 0, true}, {1, 0, true},   {0, 1, true},
                               {-1, -1, false}, {1, -1, false}, {-1, 1, false}, {1, 1, false}};
  const Step* src = nullptr;
  int n = 0;
  switch (t) {
    case GOLD: case PPAWN: case PLANCE: case PKNIGHT: case PSILVER: src = gold; n = 6; break;
    case KING: src = king; n = 8; break;
    case SILVER: src = silver; n = 5; break;
    case KNIGHT: src = knight; n = 2; break;
    case PAWN: src = pawn; n = 1; break;
    case LANCE: src = lance; n = 1; break;
    case BISHOP: src = bishop; n = 4; break;
    case ROOK: src = rook; n = 4; break;
    case PBISHOP: src = pbishop; n = 8; break;
    case PROOK: src = prook; n = 8; break;
    default: break;
  }
  for (int i = 0; i < n; ++i) out[i] = src[i];
  return n;
}

inline bool bruteOnBoard(int x, int y) { return x >= 1 && x <= 9 && y >= 1 && y <= 9; }

// A plain copy of the position: board words, hands, side to move.
struct BruteBoard {
  Piece cell[Position::SIZE];
  int hand[2][16] = {};
  Player turn = BLACK;

  BruteBoard() {
    for (unsigned i = 0; i < Position::SIZE; ++i) cell[i] = PIECE_EDGE;
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) cell[Position(x, y).index()] = PIECE_EMPTY;
  }
  explicit BruteBoard(const state::SimpleState& s) : BruteBoard() {
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) cell[Position(x, y).index()] = s.pieceAt(Position(x, y));
    for (Ptype t : PieceStandOrder) {
      hand[0][t] = s.countPiecesOnStand(BLACK, t);
      hand[1][t] = s.countPiecesOnStand(WHITE, t);
    }
    turn = s.turn();
  }
  Piece at(int x, int y) const { return bruteOnBoard(x, y) ? cell[Position(x, y).index()] : PIECE_EDGE; }
  Piece at(Position p) const { return cell[p.index()]; }
};

// Calls f(x, y, bySlide) for every board square the piece on (x, y) attacks;
// a slide stops at (and includes) the first occupied square.
template <typename F>
void bruteForEachEffect(const BruteBoard& b, int x, int y, F f) {
  const Piece p = b.at(x, y);
  Step steps[8];
  const int n = brutePtypeSteps(p.ptype(), steps);
  const int s = p.owner() == BLACK ? 1 : -1;
  for (int i = 0; i < n; ++i) {
    const int dx = s * steps[i].dx, dy = s * steps[i].dy;
    int tx = x + dx, ty = y + dy;
    while (bruteOnBoard(tx, ty)) {
      f(tx, ty, steps[i].slide);
      if (!steps[i].slide || !b.at(tx, ty).isEmpty()) break;
      tx += dx;
      ty += dy;
    }
  }
}

inline bool bruteAttacks(const BruteBoard& b, int fx, int fy, int tx, int ty) {
  bool hit = false;
  bruteForEachEffect(b, fx, fy, [&](int x, int y, bool) { hit |= (x == tx && y == ty); });
  return hit;
}

inline int bruteAttackCount(const BruteBoard& b, Position sq, Player by) {
  int count = 0;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece p = b.at(x, y);
      if (p.isPiece() && p.owner() == by && bruteAttacks(b, x, y, sq.x(), sq.y())) ++count;
    }
  return count;
}

inline Position bruteKingSquare(const BruteBoard& b, Player p) {
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece q = b.at(x, y);
      if (q.isPiece() && q.owner() == p && q.ptype() == KING) return Position(x, y);
    }
  return Position::STAND();
}

inline bool bruteInCheck(const BruteBoard& b, Player p) {
  const Position k = bruteKingSquare(b, p);
  return !k.isPieceStand() && bruteAttackCount(b, k, alt(p)) > 0;
}

// Plays a move of b.turn (no legality test) and changes the turn.
inline void brutePlay(BruteBoard& b, Move m) {
  const Player p = b.turn;
  if (m.isPass()) {
    b.turn = alt(p);
    return;
  }
  const Position to = m.to();
  if (m.isDrop()) {
    b.hand[playerToIndex(p)][m.ptype()]--;
    b.cell[to.index()] = Piece(p, m.ptype(), 0, to);
  } else {
    const Piece mover = b.at(m.from());
    const Piece target = b.at(to);
    if (target.isPiece()) b.hand[playerToIndex(p)][unpromote(target.ptype())]++;
    b.cell[to.index()] = Piece(p, m.ptype(), mover.number(), to);
    b.cell[m.from().index()] = PIECE_EMPTY;
  }
  b.turn = alt(p);
}

inline bool bruteDeadPiece(Player p, Ptype t, int y) {
  const int rank = p == BLACK ? y : 10 - y;  // rank counted from p's side ahead
  if (t == PAWN || t == LANCE) return rank == 1;
  if (t == KNIGHT) return rank <= 2;
  return false;
}

inline bool bruteInZone(Player p, int y) { return p == BLACK ? y <= 3 : y >= 7; }

// Every move of b.turn that follows piece movement, without the self-check,
// two-pawn, dead-piece and pawn-drop-mate filters (pseudo moves).
inline void brutePseudoMoves(const BruteBoard& b, std::vector<Move>& out) {
  const Player p = b.turn;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Piece q = b.at(x, y);
      if (!q.isPiece() || q.owner() != p) continue;
      const Ptype t = q.ptype();
      bruteForEachEffect(b, x, y, [&](int tx, int ty, bool) {
        const Piece target = b.at(tx, ty);
        if (target.isPiece() && target.owner() == p) return;
        const Ptype cap = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
        if (isBasic(t) && canPromote(t) && (bruteInZone(p, y) || bruteInZone(p, ty)))
          out.push_back(Move(Position(x, y), Position(tx, ty), promote(t), cap, true, p));
        out.push_back(Move(Position(x, y), Position(tx, ty), t, cap, false, p));
      });
    }
  for (Ptype t : PieceStandOrder) {
    if (b.hand[playerToIndex(p)][t] == 0) continue;
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y)
        if (b.at(x, y).isEmpty()) out.push_back(Move(Position(x, y), t, p));
  }
}

inline bool bruteHasUnpromotedPawnOnFile(const BruteBoard& b, Player p, int x) {
  for (int y = 1; y <= 9; ++y) {
    const Piece q = b.at(x, y);
    if (q.isPiece() && q.owner() == p && q.ptype() == PAWN) return true;
  }
  return false;
}

// The rules except the pawn-drop-mate rule.
inline bool bruteIsLegalIgnoringDropMate(const BruteBoard& b, Move m) {
  const Player p = b.turn;
  const int ty = m.to().y();
  if (bruteDeadPiece(p, m.ptype(), ty)) return false;
  if (m.isDrop() && m.ptype() == PAWN && bruteHasUnpromotedPawnOnFile(b, p, m.to().x())) return false;
  BruteBoard next = b;
  brutePlay(next, m);
  return !bruteInCheck(next, p);
}

inline bool bruteHasLegalMove(const BruteBoard& b) {
  std::vector<Move> moves;
  brutePseudoMoves(b, moves);
  for (Move m : moves)
    if (bruteIsLegalIgnoringDropMate(b, m)) return true;
  return false;
}

inline bool bruteIsLegal(const BruteBoard& b, Move m) {
  if (!bruteIsLegalIgnoringDropMate(b, m)) return false;
  if (m.isDrop() && m.ptype() == PAWN) {
    BruteBoard next = b;
    brutePlay(next, m);
    if (bruteInCheck(next, alt(b.turn)) && !bruteHasLegalMove(next)) return false;
  }
  return true;
}

// All legal moves of the side to move.
inline std::vector<Move> bruteLegalMoves(const BruteBoard& b) {
  std::vector<Move> pseudo, out;
  brutePseudoMoves(b, pseudo);
  for (Move m : pseudo)
    if (bruteIsLegal(b, m)) out.push_back(m);
  return out;
}
inline std::vector<Move> bruteLegalMoves(const state::SimpleState& s) { return bruteLegalMoves(BruteBoard(s)); }

// Whether m is a legal move of the side to move by these rules: it follows
// piece movement and passes every rule of bruteIsLegal.
inline bool bruteIsLegalMove(const BruteBoard& b, Move m) {
  std::vector<Move> pseudo;
  brutePseudoMoves(b, pseudo);
  return std::find(pseudo.begin(), pseudo.end(), m) != pseudo.end() && bruteIsLegal(b, m);
}

// How many moves of `line` play one after the other from b, each legal by
// these rules; a pass of the side to move counts and only changes the side.
// The whole line plays when this is line.size().
inline size_t brutePlayableLength(BruteBoard b, const std::vector<Move>& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != Move::PASS(b.turn) && !bruteIsLegalMove(b, line[i])) return i;
    brutePlay(b, line[i]);
  }
  return line.size();
}

inline bool bruteIsMated(const BruteBoard& b) { return bruteInCheck(b, b.turn) && !bruteHasLegalMove(b); }

// Whether the side to move has a legal move that mates.
inline bool bruteHasMateInOne(const BruteBoard& b) {
  for (Move m : bruteLegalMoves(b)) {
    BruteBoard next = b;
    brutePlay(next, m);
    if (bruteIsMated(next)) return true;
  }
  return false;
}

// Whether the side to move has a legal move and every one of them lets the
// opponent mate at once.
inline bool bruteEveryMoveAllowsAMateInOne(const BruteBoard& b) {
  const std::vector<Move> moves = bruteLegalMoves(b);
  for (Move m : moves) {
    BruteBoard after = b;
    brutePlay(after, m);
    if (!bruteHasMateInOne(after)) return false;
  }
  return !moves.empty();
}

// The repetition rules on plain positions (board, hands, side to move):
// after the game's moves from `start`, how often the last position has
// occurred (itself included), and what it would be were it the fourth
// occurrence: lost for a side that gave check with every one of its moves
// since the first occurrence, else a draw. Only the fourth ends the game.
enum class BruteRepetitionEnd { NONE, DRAW, BLACK_WINS, WHITE_WINS };
struct BruteRepetition {
  int occurrences = 1;
  BruteRepetitionEnd verdict = BruteRepetitionEnd::NONE;  // NONE for a position new to the game
};

inline BruteRepetition bruteRepetition(const state::SimpleState& start, const std::vector<Move>& moves) {
  const auto position = [](const BruteBoard& b) {
    std::vector<int> out;
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) out.push_back(b.at(x, y).isPiece() ? static_cast<int>(b.at(x, y).ptypeO()) : 0);
    for (const auto& hand : b.hand) out.insert(out.end(), std::begin(hand), std::end(hand));
    out.push_back(b.turn == BLACK ? 0 : 1);
    return out;
  };
  BruteBoard b(start);
  std::vector<std::vector<int>> seen{position(b)};
  // checked[i]: the move that reached position i gave check.
  std::vector<bool> checked{false};
  for (Move m : moves) {
    brutePlay(b, m);
    seen.push_back(position(b));
    checked.push_back(bruteInCheck(b, b.turn));
  }
  const size_t last = seen.size() - 1;
  BruteRepetition r{0, BruteRepetitionEnd::NONE};
  size_t first = last;
  for (size_t i = 0; i <= last; ++i)
    if (seen[i] == seen[last]) {
      first = std::min(first, i);
      ++r.occurrences;
    }
  if (r.occurrences < 2) return r;
  // The moves after the first occurrence alternate between the sides; the
  // side that made the last one made every other one back from it.
  bool lastMoverChecks = true, otherChecks = true;
  for (size_t i = first + 1; i <= last; ++i) ((last - i) % 2 == 0 ? lastMoverChecks : otherChecks) &= checked[i];
  const Player lastMover = alt(b.turn);
  const auto winner = [](Player p) { return p == BLACK ? BruteRepetitionEnd::BLACK_WINS : BruteRepetitionEnd::WHITE_WINS; };
  r.verdict = lastMoverChecks ? winner(alt(lastMover)) : otherChecks ? winner(lastMover) : BruteRepetitionEnd::DRAW;
  return r;
}

inline BruteRepetitionEnd bruteRepetitionEnd(const state::SimpleState& start, const std::vector<Move>& moves) {
  const BruteRepetition r = bruteRepetition(start, moves);
  return r.occurrences >= 4 ? r.verdict : BruteRepetitionEnd::NONE;
}

// What playing m after the game's moves ends in by the repetition rules.
inline BruteRepetitionEnd bruteRepetitionEndAfter(const state::SimpleState& start, std::vector<Move> moves, Move m) {
  moves.push_back(m);
  return bruteRepetitionEnd(start, moves);
}

}  // namespace kiv::test

#endif
