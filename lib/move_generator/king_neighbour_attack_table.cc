/*
 * Fills the lists from which the move generator takes its candidates. relation tells how a BLACK
 * piece reaches a square on an empty board, and the fill functions try each placement against the
 * eight neighbours of the king, appending what gains an attack. Drop rows know the king's real
 * square and ignore neighbours off the board, while move rows know only the relative position.
 * Lists end at the first 0, so the whole table has to be zeroed before anything is appended.
 */
#include "move_generator/king_neighbour_attack_table.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "core/startup.h"
#include "core/tables.h"

namespace kiv::move_generator {

StaticTableHolder<KingNeighbourAttackTable> kingNeighbourAttackTableHolder;

namespace {

// The eight neighbours of a king, in the order of their Offsets.
constexpr int NEIGHBOUR_DX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int NEIGHBOUR_DY[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

bool inWindow(int dx, int dy) { return std::abs(dx) <= 8 && std::abs(dy) <= 8; }
bool inNeighbourhood(int dx, int dy) { return std::abs(dx) <= 1 && std::abs(dy) <= 1; }
// BLACK's t standing at (fx, fy) against (tx, ty); none outside the window.
int relation(Ptype t, int fx, int fy, int tx, int ty) {
  // Keeps relativeIndex in range: a piece at 8 and a neighbour at -1 are 9 apart, more than a 9 by
  // 9 board allows, and count as unrelated.
  if (!inWindow(tx - fx, ty - fy)) return 0;
  return ptypeTable.effect[ptypeOIndex(newPtypeO(BLACK, t))][relativeIndex(tx - fx, ty - fy)];
}
// Bit 0 marks an attack that needs no open line; any other nonzero value is an attack along a
// line, which a piece in between can block.
bool touches(int r) { return (r & 1) != 0; }
bool onlyLine(int r) { return r != 0 && !touches(r); }
bool onBoard(int x, int y) { return x >= 1 && x <= 9 && y >= 1 && y <= 9; }

// Appends to a list ended by a 0 entry; the rows are sized so that the
// last slot always stays 0.
template <int N>
void append(int32_t (&row)[N], int32_t value) {
  int i = 0;
  while (row[i] != 0) ++i;
  assert(i + 1 < N);
  // With asserts off, an entry that would take the last slot is dropped, so readers still find the
  // closing 0. The value itself must not be 0.
  if (i + 1 < N) row[i] = value;
}
template <int N, int W>
void append(int32_t (&row)[N][W], std::initializer_list<int32_t> values) {
  int i = 0;
  while (row[i][0] != 0) ++i;
  assert(i + 1 < N);
  if (i + 1 >= N) return;
  int j = 0;
  for (int32_t v : values) row[i][j++] = v;
}

}  // namespace

KingNeighbourAttackTable::KingNeighbourAttackTable() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  fillShortDrops();
  fillLongDrops();
  fillMoves();
}

void KingNeighbourAttackTable::fillShortDrops() {
  for (Ptype t : {GOLD, PAWN, KNIGHT, SILVER})
    for (int kx = 1; kx <= 9; ++kx)
      for (int ky = 1; ky <= 9; ++ky) {
        const Position k(kx, ky);
        for (int x = 1; x <= 9; ++x)
          for (int y = 1; y <= 9; ++y) {
            // A drop attacking the king itself would be a check and is left out.
            if ((x == kx && y == ky) || touches(relation(t, x, y, kx, ky))) continue;
            bool any = false;
            for (int i = 0; i < 8 && !any; ++i) {
              const int nx = kx + NEIGHBOUR_DX[i], ny = ky + NEIGHBOUR_DY[i];
              any = onBoard(nx, ny) && touches(relation(t, x, y, nx, ny));
            }
            if (any) append(dropSquares[t][k.index()], static_cast<int32_t>(Position(x, y).uintValue()));
          }
      }
}

void KingNeighbourAttackTable::fillLongDrops() {
  for (Ptype t : {LANCE, BISHOP, ROOK})
    for (int kx = 1; kx <= 9; ++kx)
      for (int ky = 1; ky <= 9; ++ky) {
        const Position k(kx, ky);
        for (int x = 1; x <= 9; ++x)
          for (int y = 1; y <= 9; ++y) {
            if (x == kx && y == ky) continue;
            const Position s(x, y);
            const int toKing = relation(t, x, y, kx, ky);
            if (toKing != 0) {
              // A line through the king is recorded once, by its adjacent square, and only if the
              // next square outward exists too, because the reader looks there. For a king on (5,
              // 5), a rook on (6, 5) gives the step (1, 0), as (7, 5) is on the board.
              if (touches(toKing) && onBoard(2 * x - kx, 2 * y - ky)) append(dropLines[t][k.index()], (s - k).intValue());
              continue;
            }
            int touched[8], count = 0;
            for (int i = 0; i < 8; ++i) {
              const int nx = kx + NEIGHBOUR_DX[i], ny = ky + NEIGHBOUR_DY[i];
              if (onBoard(nx, ny) && (nx != x || ny != y) && touches(relation(t, x, y, nx, ny)))
                touched[count++] = i;
            }
            if (count == 0) continue;
            if (inNeighbourhood(x - kx, y - ky)) {
              append(dropSquares[t][k.index()], static_cast<int32_t>(s.uintValue()));
            } else if (count == 1) {
              const Position n(kx + NEIGHBOUR_DX[touched[0]], ky + NEIGHBOUR_DY[touched[0]]);
              append(dropRays[t][k.index()], {static_cast<int32_t>(s.uintValue()), (s - n).intValue()});
            } else {
              // Outside the neighbourhood only a bishop two squares straight from the king touches
              // two neighbours; a rook or lance touches at most one.
              assert(count == 2);
              const Position n(kx + NEIGHBOUR_DX[touched[0]], ky + NEIGHBOUR_DY[touched[0]]);
              const Position m(kx + NEIGHBOUR_DX[touched[1]], ky + NEIGHBOUR_DY[touched[1]]);
              append(dropDoubleRays[t][k.index()],
                     {static_cast<int32_t>(s.uintValue()), (s - n).intValue(), (s - m).intValue()});
            }
          }
      }
}

void KingNeighbourAttackTable::fillMoves() {
  for (int ti = PPAWN; ti <= ROOK; ++ti) {
    const Ptype t = static_cast<Ptype>(ti);
    const bool promotable = canPromote(t) && isBasic(t);
    for (int px = -8; px <= 8; ++px)
      for (int py = -8; py <= 8; ++py) {
        if ((px == 0 && py == 0) || touches(relation(t, px, py, 0, 0))) continue;
        const int row = relativeIndex(px, py);
        for (int i = 0; i < 8; ++i) {
          const int nx = NEIGHBOUR_DX[i], ny = NEIGHBOUR_DY[i];
          if (!onlyLine(relation(t, px, py, nx, ny))) continue;
          const int ux = (nx > px) - (nx < px), uy = (ny > py) - (ny < py);
          // Only the square where the line first enters is kept. For a rook at (0, 5) that is (0,
          // 1), since (0, 2) is outside; (0, -1) comes after the king's own square.
          if (!inNeighbourhood(nx - ux, ny - uy)) {
            lineEntry[t][row][0] = Offset(nx, ny).intValue();
            lineEntry[t][row][1] = Offset(ux, uy).intValue();
          }
        }
        for (int tx = -8; tx <= 8; ++tx)
          for (int ty = -8; ty <= 8; ++ty) {
            // The king's square is no target, and its offset of 0 would end the list early.
            if ((tx == 0 && ty == 0) || relation(t, px, py, tx, ty) == 0) continue;
            bool newlyTouched = false, promotedTouch = false;
            int pick = -1;
            for (int i = 0; i < 8; ++i) {
              const int nx = NEIGHBOUR_DX[i], ny = NEIGHBOUR_DY[i];
              if (!inWindow(nx - tx, ny - ty)) continue;
              const int before = relation(t, px, py, nx, ny);
              const int after = relation(t, tx, ty, nx, ny);
              // Running along a line that already led to the neighbour is no gain, as for a rook
              // from (0, 5) to (0, 2). It counts once the target is inside the neighbourhood: a
              // lance from (1, 5) to (1, 1) now touches (1, 0).
              if (touches(after) && !touches(before) &&
                  (before == 0 || !isCollinear(nx - px, ny - py, tx - px, ty - py) || inNeighbourhood(tx, ty)))
                newlyTouched = true;
              if (onlyLine(after) && before == 0) {
                // The nearest neighbour on the new line wins, as the others lie behind it: from
                // (1, 4) a rook gets (1, 1), not (1, 0) or (1, -1).
                if (pick < 0 || (std::abs(nx - tx) <= std::abs(NEIGHBOUR_DX[pick] - tx) &&
                                 std::abs(ny - ty) <= std::abs(NEIGHBOUR_DY[pick] - ty)))
                  pick = i;
              }
              if (promotable && touches(relation(promote(t), tx, ty, nx, ny)) && !touches(before))
                promotedTouch = true;
            }
            const int32_t target = Offset(tx, ty).intValue();
            if (newlyTouched)
              append(moveTargets[t][row], target);
            else if (pick >= 0)
              append(lineTargets[t][row], {target, Offset(NEIGHBOUR_DX[pick], NEIGHBOUR_DY[pick]).intValue()});
            if (promotedTouch) append(promoteTargets[t][row], target);
          }
      }
  }
}

}  // namespace kiv::move_generator

// The fill reads ptypeTable, so that table has to be ready when this step runs.
KIV_STARTUP_STEP(KING_NEIGHBOUR_ATTACK_TABLE, [] { kiv::move_generator::kingNeighbourAttackTableHolder.build(); });
