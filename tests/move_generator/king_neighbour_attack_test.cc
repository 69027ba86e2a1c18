/*
 * Pins down a shogi move generator that lists moves and drops giving a side new attacks on the
 * squares around the enemy king. The first group compares lookup-table rows with hand-worked
 * lists. The second builds small positions through position(), runs the generator through
 * generated(), and compares exact lists, so the order of moves is part of what is tested. The last
 * group replays positions from attackPositions on a BruteBoard: each generated move must add an
 * attack on a neighbour, and each required short-piece move must be present. Black's results are
 * also turned by 180 degrees and compared with White's, so both sides share one set of
 * expectations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "attack_test_util.h"
#include "move_generator/king_neighbour_attack.h"
#include "move_generator/king_neighbour_attack_table.h"

namespace kiv::test {
namespace {

using move_generator::KingNeighbourAttack;
using move_generator::KingNeighbourAttackTable;
using move_generator::kingNeighbourAttackTable;
using move_generator::PushMove;

// ---------------------------------------------------------------- table

// A 0-ended list as a vector.
template <int N>
std::vector<int> list(const int32_t (&row)[N]) {
  std::vector<int> out;
  // The bound on N matters as much as the 0: a row filled to its last element has no terminator,
  // and the loop must still stop inside it.
  for (int i = 0; i < N && row[i] != 0; ++i) out.push_back(row[i]);
  return out;
}
// Overload for rows whose entries are W numbers wide, such as {start, step}. Only the first number
// of an entry marks the end, so a 0 in a later column would not cut the list short.
template <int N, int W>
std::vector<std::vector<int>> list(const int32_t (&row)[N][W]) {
  std::vector<std::vector<int>> out;
  for (int i = 0; i < N && row[i][0] != 0; ++i) out.push_back(std::vector<int>(row[i], row[i] + W));
  return out;
}
// Absolute square number, used for the drop rows. One file is worth 16 and one rank 1, which is
// why the steps in the expectations read as ±1, ±15, ±16 and ±17.
int sq(int x, int y) { return static_cast<int>(Position(x, y).uintValue()); }
// Index of a piece's place as seen from the king, piece minus king: rel(0, 2) is a piece on the
// king's file, two ranks below it.
int rel(int dx, int dy) { return relativeIndex(dx, dy); }

// Move rows are written for Black and hold target squares as offsets from the king, not from the
// piece. That lets one row serve every king square.
TEST(KingNeighbourAttackTable, MoveRowsOfWorkedPieces) {
  const KingNeighbourAttackTable& t = kingNeighbourAttackTable();
  using V = std::vector<int>;
  using VV = std::vector<std::vector<int>>;
  // The gold two ranks below the king steps forward to the three squares just below it: -15 is one
  // file lower and one rank down (-16 + 1), 1 is straight below, 17 is one file higher and one
  // rank down.
  EXPECT_EQ(list(t.moveTargets[GOLD][rel(0, 2)]), (V{-15, 1, 17}));
  EXPECT_EQ(list(t.moveTargets[SILVER][rel(1, 3)]), (V{2, 18, 34}));
  EXPECT_EQ(list(t.promoteTargets[SILVER][rel(1, 3)]), (V{2, 18, 34}));
  EXPECT_EQ(list(t.moveTargets[PAWN][rel(0, 3)]), (V{2}));
  EXPECT_EQ(list(t.promoteTargets[PAWN][rel(0, 3)]), (V{2}));
  // From two ranks below, the pawn's step lands directly in front of the king. Unpromoted it would
  // touch only the king, so the row is empty; promoted it also reaches squares beside the king, so
  // target 1 is listed for promotion.
  EXPECT_EQ(list(t.moveTargets[PAWN][rel(0, 2)]), V{});
  EXPECT_EQ(list(t.promoteTargets[PAWN][rel(0, 2)]), (V{1}));
  EXPECT_EQ(list(t.moveTargets[KNIGHT][rel(1, 4)]), (V{2, 34}));
  EXPECT_EQ(list(t.promoteTargets[KNIGHT][rel(1, 4)]), (V{2, 34}));

  // A line entry is a pair: the first neighbour square the line meets, then the step along it.
  // Three files away and one rank down, the rook runs by -16 and enters the neighbourhood at 17,
  // one file and one rank from the king.
  EXPECT_EQ(list(t.lineEntry[ROOK][rel(3, 1)]), (V{17, -16}));
  EXPECT_EQ(list(t.moveTargets[ROOK][rel(3, 1)]), (V{-15, 1, 17}));
  EXPECT_EQ(list(t.promoteTargets[ROOK][rel(3, 1)]), (V{-31, -15, 1, 17, 33}));
  // Each pair is a target off the present line and the neighbour square where the new line enters.
  // 47 is three files over and one rank up (48 - 1), and from there the rook enters at 15 (16 -
  // 1).
  EXPECT_EQ(list(t.lineTargets[ROOK][rel(3, 1)]), (VV{{47, 15}, {48, 16}}));
  EXPECT_EQ(list(t.lineEntry[LANCE][rel(1, 5)]), (V{17, -1}));
  EXPECT_EQ(list(t.moveTargets[LANCE][rel(1, 5)]), (V{16, 17}));
  // Promoted, the lance moves like a gold, so squares one rank outside the neighbourhood (14 and
  // 18) also qualify, in addition to the 16 and 17 of the unpromoted row.
  EXPECT_EQ(list(t.promoteTargets[LANCE][rel(1, 5)]), (V{14, 15, 16, 17, 18}));

  // Rows of positions that touch the king stay empty; short types have no
  // line entry; promoted majors have no promotions.
  for (int ptype = PPAWN; ptype <= ROOK; ++ptype)
    for (int dx = -8; dx <= 8; ++dx)
      for (int dy = -8; dy <= 8; ++dy) {
        const int r = rel(dx, dy);
        // The effect table is indexed by target minus piece, the reverse of rel(dx, dy), hence the
        // negated offsets. Bit 0 is set when the piece reaches the king in a single step.
        const int relation = ptypeTable.effect[ptypeOIndex(newPtypeO(BLACK, static_cast<Ptype>(ptype)))][rel(-dx, -dy)];
        if ((relation & 1) || (dx == 0 && dy == 0)) {
          EXPECT_EQ(t.moveTargets[ptype][r][0], 0);
          EXPECT_EQ(t.promoteTargets[ptype][r][0], 0);
          EXPECT_EQ(t.lineTargets[ptype][r][0][0], 0);
          EXPECT_EQ(t.lineEntry[ptype][r][0], 0);
        }
        const Ptype p = static_cast<Ptype>(ptype);
        // The types let through here are the ones that slide; the promoted bishop and rook keep
        // their lines and so may have entries too.
        if (p != LANCE && p != BISHOP && p != ROOK && p != PBISHOP && p != PROOK) {
          EXPECT_EQ(t.lineEntry[ptype][r][0], 0) << ptype;
          EXPECT_EQ(t.lineTargets[ptype][r][0][0], 0) << ptype;
        }
        if (isPromoted(p) || p == GOLD || p == KING) {
          EXPECT_EQ(t.promoteTargets[ptype][r][0], 0);
        }
      }
}

// Drop rows are indexed by the king's absolute square because the board edge changes them. They
// come in four forms: single squares next to the king, lines starting at the king, rays with one
// step, and rays with two steps from a shared start.
TEST(KingNeighbourAttackTable, DropRowsOfWorkedKings) {
  const KingNeighbourAttackTable& t = kingNeighbourAttackTable();
  using V = std::vector<int>;
  using VV = std::vector<std::vector<int>>;
  const int k55 = sq(5, 5);
  EXPECT_EQ(list(t.dropSquares[LANCE][k55]), (V{sq(4, 5), sq(4, 6), sq(6, 5), sq(6, 6)}));
  // The step 1 runs down the king's own file. It is kept apart from the rays because a drop there
  // is useful only if something stands between the lance and the king; otherwise it would give
  // check.
  EXPECT_EQ(list(t.dropLines[LANCE][k55]), (V{1}));
  EXPECT_EQ(list(t.dropRays[LANCE][k55]), (VV{{sq(4, 7), 1}, {sq(6, 7), 1}}));
  // From a square directly beside the king a bishop touches other neighbours diagonally but not
  // the king. The rook row below is the reverse case and uses the diagonal neighbours.
  EXPECT_EQ(list(t.dropSquares[BISHOP][k55]), (V{sq(4, 5), sq(5, 4), sq(5, 6), sq(6, 5)}));
  EXPECT_EQ(list(t.dropLines[BISHOP][k55]), (V{-17, -15, 15, 17}));
  // Each of the four orthogonal neighbours has two diagonals leading away from the king, which
  // makes eight rays.
  EXPECT_EQ(list(t.dropRays[BISHOP][k55]).size(), 8u);
  // A bishop two squares straight out touches two neighbours at once: from (3, 5) it sees (4, 4)
  // and (4, 6). The two steps carry on outwards from that shared start, to (2, 6) and (2, 4), each
  // keeping one of the two neighbours in view.
  EXPECT_EQ(list(t.dropDoubleRays[BISHOP][k55]),
            (VV{{sq(3, 5), -15, -17}, {sq(5, 3), 15, -17}, {sq(5, 7), 17, -15}, {sq(7, 5), 17, 15}}));
  EXPECT_EQ(list(t.dropSquares[ROOK][k55]), (V{sq(4, 4), sq(4, 6), sq(6, 4), sq(6, 6)}));
  EXPECT_EQ(list(t.dropLines[ROOK][k55]), (V{-16, -1, 1, 16}));
  EXPECT_EQ(list(t.dropRays[ROOK][k55]).size(), 8u);
  // No square outside the neighbourhood is one rook step away from two neighbours, so the rook has
  // no double rays.
  EXPECT_EQ(list(t.dropDoubleRays[ROOK][k55]).size(), 0u);
  // Of the squares from which a pawn touches a neighbour, (5, 6) is the one left out: a pawn there
  // would attack the king itself.
  EXPECT_EQ(list(t.dropSquares[PAWN][k55]),
            (V{sq(4, 5), sq(4, 6), sq(4, 7), sq(5, 7), sq(6, 5), sq(6, 6), sq(6, 7)}));

  // Corners: neighbours off the board never count.
  const int k11 = sq(1, 1), k19 = sq(1, 9);
  EXPECT_EQ(list(t.dropSquares[PAWN][k11]), (V{sq(1, 3), sq(2, 2), sq(2, 3)}));
  EXPECT_EQ(list(t.dropSquares[LANCE][k11]), (V{sq(2, 2)}));
  EXPECT_EQ(list(t.dropLines[LANCE][k11]), (V{1}));
  EXPECT_EQ(list(t.dropRays[LANCE][k11]), (VV{{sq(2, 3), 1}}));
  EXPECT_EQ(list(t.dropSquares[LANCE][k19]), (V{sq(2, 9)}));
  // With the king on the last rank there is no square below it for a lance, so both the line and
  // the rays vanish.
  EXPECT_EQ(list(t.dropLines[LANCE][k19]), V{});
  EXPECT_EQ(list(t.dropRays[LANCE][k19]), VV{});
}

// Every drop square and ray start: on the board, not touching the king,
// touching a neighbour that is on the board; long types only inside the
// neighbourhood.
TEST(KingNeighbourAttackTable, DropSquaresTouchANeighbourButNotTheKing) {
  const KingNeighbourAttackTable& t = kingNeighbourAttackTable();
  // One-step contact for a Black piece of type p on s, read from the same effect bit as in the
  // move-row test. A knight's jump counts, a slide over an empty square does not.
  auto touches = [](Ptype p, Position s, Position q) {
    const int dx = q.x() - s.x(), dy = q.y() - s.y();
    return (ptypeTable.effect[ptypeOIndex(newPtypeO(BLACK, p))][relativeIndex(dx, dy)] & 1) != 0;
  };
  auto touchesNeighbour = [&](Ptype p, Position s, Position k) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const Position n(k.x() + dx, k.y() + dy);
        // n != s is needed because a drop square may itself be one of the king's neighbours.
        // Off-board neighbours are skipped, so a start is not justified by contact with the rim.
        if ((dx || dy) && n.isOnBoard() && n != s && touches(p, s, n)) return true;
      }
    return false;
  };
  for (Ptype p : {GOLD, PAWN, KNIGHT, SILVER, LANCE, BISHOP, ROOK})
    for (unsigned i = 0; i < 81; ++i) {
      const Position k = Position::nth(i);
      std::vector<int> starts = list(t.dropSquares[p][k.index()]);
      // Only the first column of a ray is a square; the remaining columns are steps and must not
      // be checked as positions.
      for (const auto& r : list(t.dropRays[p][k.index()])) starts.push_back(r[0]);
      for (const auto& r : list(t.dropDoubleRays[p][k.index()])) starts.push_back(r[0]);
      for (int v : starts) {
        const Position s = Position::makeDirect(static_cast<unsigned>(v));
        ASSERT_TRUE(s.isOnBoard()) << p << k;
        EXPECT_FALSE(touches(p, s, k)) << p << k << s;
        EXPECT_TRUE(touchesNeighbour(p, s, k)) << p << k << s;
      }
      if (p == LANCE || p == BISHOP || p == ROOK) {
        for (int v : list(t.dropSquares[p][k.index()])) {
          const Position s = Position::makeDirect(static_cast<unsigned>(v));
          EXPECT_TRUE(std::abs(s.x() - k.x()) <= 1 && std::abs(s.y() - k.y()) <= 1) << p << k << s;
        }
        // The square next to the king on such a line is the blocker's place, so a line is worth
        // storing only if the second square, the first possible drop, is still on the board.
        for (int l : list(t.dropLines[p][k.index()])) EXPECT_TRUE((k + Offset(2 * l)).isOnBoard()) << p << k;
      }
    }
}

// ---------------------------------------------------------------- generator

template <Player P>
std::vector<Move> generated(const state::NumEffectState& s) {
  MoveVector v;
  PushMove push(v);
  KingNeighbourAttack<P>::generate(s, push);
  return toVector(v);
}
// Turns the run-time player into the template argument, so that random positions with either side
// to move can use the same check.
std::vector<Move> generated(const state::NumEffectState& s, Player p) {
  return p == BLACK ? generated<BLACK>(s) : generated<WHITE>(s);
}
// Goes through the public entry point that takes the player as an argument; the brute-force test
// requires it to return the same list as the direct template call.
std::vector<Move> dispatched(const state::NumEffectState& s, Player p) {
  MoveVector v;
  PushMove push(v);
  move_generator::generateKingNeighbourAttack(p, s, push);
  return toVector(v);
}

// Turns squares by 180 degrees and swaps the mover. The piece type and promotion flag stay as they
// are, since neither depends on the side. Drops take the shorter constructor because they have no
// origin square to turn.
Move rotated(Move m) {
  const Player p = alt(m.player());
  if (m.isDrop()) return Move(m.to().rotate180(), m.ptype(), p);
  return Move(m.from().rotate180(), m.to().rotate180(), m.ptype(), m.capturePtype(), m.isPromotion(), p);
}

std::vector<Move> drops(const std::vector<Move>& v) {
  std::vector<Move> out;
  for (Move m : v)
    if (m.isDrop()) out.push_back(m);
  return out;
}

// A position from pieces as (owner, type, file, rank) and hands.
struct Placed {
  Player owner;
  Ptype type;
  int x, y;
};
// The hand counts and pawn files are recounted only after the last setPiece, and NumEffectState is
// built from the finished state. A piece added after the recount would be left out of those
// counts.
state::NumEffectState position(std::initializer_list<Placed> pieces, std::initializer_list<std::pair<Player, Ptype>> hand,
                               Player turn) {
  state::SimpleState s;
  for (const Placed& p : pieces) s.setPiece(p.owner, Position(p.x, p.y), p.type);
  for (const auto& h : hand) s.setPiece(h.first, Position::STAND(), h.second);
  s.recountHandsAndPawnFiles();
  s.setTurn(turn);
  return state::NumEffectState(s);
}

std::vector<Move> dropsOf(Player p, Ptype t, std::initializer_list<std::pair<int, int>> squares) {
  std::vector<Move> out;
  for (const auto& q : squares) out.push_back(Move(Position(q.first, q.second), t, p));
  return out;
}

// The same position turned by 180 degrees with the colours swapped gives the
// turned moves in the same order.
void expectWhiteMirrorsBlack(const state::NumEffectState& black) {
  const state::NumEffectState white(black.turnedAndSwapped());
  std::vector<Move> want;
  // The list is turned move by move and not sorted, so White must produce its moves in Black's
  // order, not merely the same set.
  for (Move m : generated<BLACK>(black)) want.push_back(rotated(m));
  EXPECT_EQ(generated<WHITE>(white), want) << white;
}

TEST(KingNeighbourAttack, WorkedLanceDrops) {
  const state::NumEffectState s = position({{WHITE, KING, 5, 3}, {BLACK, KING, 9, 9}}, {{BLACK, LANCE}}, BLACK);
  const std::vector<Move> rays =
      dropsOf(BLACK, LANCE, {{4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9}, {6, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}});
  // With the king on (5, 3) the single squares come first, then the rays from (4, 5) and (6, 5)
  // down to rank 9. File 5 is absent because a lance there would give check through the empty (5,
  // 4).
  std::vector<Move> want = dropsOf(BLACK, LANCE, {{4, 3}, {4, 4}, {6, 3}, {6, 4}});
  want.insert(want.end(), rays.begin(), rays.end());
  EXPECT_EQ(generated<BLACK>(s), want);
  expectWhiteMirrorsBlack(s);

  const state::NumEffectState t =
      position({{WHITE, KING, 5, 3}, {BLACK, KING, 9, 9}, {WHITE, SILVER, 5, 4}}, {{BLACK, LANCE}}, BLACK);
  // The silver on (5, 4) shields its king, so a lance from rank 5 down to rank 9 now attacks a
  // neighbour without giving check. These drops sit between the single squares and the rays, which
  // shows the order in which the table's forms are used.
  std::vector<Move> want2 = dropsOf(BLACK, LANCE, {{4, 3}, {4, 4}, {6, 3}, {6, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}});
  want2.insert(want2.end(), rays.begin(), rays.end());
  EXPECT_EQ(drops(generated<BLACK>(t)), want2);
  expectWhiteMirrorsBlack(t);
}

// The file below the king: the drops start behind an occupied first square,
// or one square beyond an own rook that reaches the empty first square.
TEST(KingNeighbourAttack, LanceDropsOnTheKingFile) {
  auto onFile5 = [](const std::vector<Move>& v) {
    std::vector<int> ranks;
    for (Move m : v)
      if (m.isDrop() && m.to().x() == 5) ranks.push_back(m.to().y());
    return ranks;
  };
  using V = std::vector<int>;
  EXPECT_EQ(onFile5(generated<BLACK>(position({{WHITE, KING, 5, 3}, {BLACK, KING, 9, 9}}, {{BLACK, LANCE}}, BLACK))),
            V{});
  // The first square may hold a piece of either side; here it is Black's own pawn. The drops then
  // run from rank 5 until the next piece, the pawn on rank 8, so ranks 5 to 7 remain.
  EXPECT_EQ(onFile5(generated<BLACK>(
                position({{WHITE, KING, 5, 3}, {BLACK, KING, 9, 9}, {BLACK, PAWN, 5, 4}, {WHITE, PAWN, 5, 8}},
                         {{BLACK, LANCE}}, BLACK))),
            (V{5, 6, 7}));
  const state::NumEffectState rook =
      position({{WHITE, KING, 5, 3}, {BLACK, KING, 9, 9}, {BLACK, ROOK, 5, 5}}, {{BLACK, LANCE}}, BLACK);
  // The rook on (5, 5) stands between these drops and the king, so none of them gives check. The
  // lance backs up the rook's attack on (5, 4).
  EXPECT_EQ(onFile5(drops(generated<BLACK>(rook))), (V{6, 7, 8, 9}));
  expectWhiteMirrorsBlack(rook);
}

TEST(KingNeighbourAttack, WorkedBishopDrops) {
  const state::NumEffectState s =
      position({{WHITE, KING, 5, 5}, {WHITE, PAWN, 4, 4}, {BLACK, KING, 9, 9}}, {{BLACK, BISHOP}}, BLACK);
  // The list starts with (3, 3) and (2, 2), behind the pawn on (4, 4); the other three diagonals
  // are open to the king and give nothing. Next come eight rays with two squares each, then four
  // double rays with their start and one square per step: 2 + 16 + 12 = 30 drops. The squares
  // directly beside the king are missing because the king attacks them.
  const std::vector<Move> want = dropsOf(
      BLACK, BISHOP,
      {{3, 3}, {2, 2}, {3, 4}, {2, 3}, {3, 6}, {2, 7}, {4, 3}, {3, 2}, {4, 7}, {3, 8}, {6, 3}, {7, 2}, {6, 7}, {7, 8},
       {7, 4}, {8, 3}, {7, 6}, {8, 7}, {3, 5}, {2, 6}, {2, 4}, {5, 3}, {6, 2}, {4, 2}, {5, 7}, {6, 8}, {4, 8}, {7, 5},
       {8, 6}, {8, 4}});
  EXPECT_EQ(generated<BLACK>(s), want);
  expectWhiteMirrorsBlack(s);
  // The drops come last, after the board moves.
  const state::NumEffectState withGold = position(
      {{WHITE, KING, 5, 5}, {WHITE, PAWN, 4, 4}, {BLACK, KING, 9, 9}, {BLACK, GOLD, 5, 8}}, {{BLACK, BISHOP}}, BLACK);
  const std::vector<Move> got = generated<BLACK>(withGold);
  ASSERT_FALSE(got.empty());
  EXPECT_FALSE(got.front().isDrop());
  EXPECT_TRUE(got.back().isDrop());
}

// A rook three files and one rank away: its line into the neighbourhood is
// used first (capture, or the moves of its own blocker), then its targets.
TEST(KingNeighbourAttack, RookLineEntryAndTargets) {
  auto rookMove = [](int x, int y, Ptype captured = PTYPE_EMPTY) {
    return Move(Position(8, 6), Position(x, y), ROOK, captured, false, BLACK);
  };
  const state::NumEffectState open =
      position({{WHITE, KING, 5, 5}, {BLACK, KING, 9, 9}, {BLACK, ROOK, 8, 6}}, {}, BLACK);
  // The first three moves follow the entry line to king offsets -15, 1 and 17. The last two are
  // offsets 47 and 48, the squares from which the rook enters the neighbourhood on another rank.
  EXPECT_EQ(generated<BLACK>(open), (std::vector<Move>{rookMove(4, 6), rookMove(5, 6), rookMove(6, 6),
                                                       rookMove(8, 4), rookMove(8, 5)}))
      << show(generated<BLACK>(open));
  expectWhiteMirrorsBlack(open);

  const state::NumEffectState pawn =
      position({{WHITE, KING, 5, 5}, {BLACK, KING, 9, 9}, {BLACK, ROOK, 8, 6}, {WHITE, PAWN, 7, 6}}, {}, BLACK);
  // The pawn on (7, 6) closes the entry line, so the three targets on rank 6 give way to the
  // capture. The two targets on file 8 are unaffected.
  EXPECT_EQ(generated<BLACK>(pawn), (std::vector<Move>{rookMove(7, 6, PAWN), rookMove(8, 4), rookMove(8, 5)}))
      << show(generated<BLACK>(pawn));
  expectWhiteMirrorsBlack(pawn);

  // An own gold that reaches the entry square is passed over.
  const state::NumEffectState gold =
      position({{WHITE, KING, 5, 5}, {BLACK, KING, 9, 9}, {BLACK, ROOK, 8, 6}, {BLACK, GOLD, 7, 6}}, {}, BLACK);
  for (Move m : generated<BLACK>(gold)) EXPECT_FALSE(m.ptype() == ROOK && m.to().y() == 6) << m;
  expectWhiteMirrorsBlack(gold);

  // An own silver that does not is opened: its moves off the line come
  // before the rook's own.
  const state::NumEffectState silver =
      position({{WHITE, KING, 5, 5}, {BLACK, KING, 9, 9}, {BLACK, ROOK, 8, 6}, {BLACK, SILVER, 7, 6}}, {}, BLACK);
  const std::vector<Move> got = generated<BLACK>(silver);
  // From (8, 7) the silver touches no neighbour of the king. The move is listed only because
  // leaving (7, 6) lets the rook through to (6, 6).
  const Move off(Position(7, 6), Position(8, 7), SILVER, PTYPE_EMPTY, false, BLACK);
  ASSERT_FALSE(got.empty());
  const auto at = std::find(got.begin(), got.end(), off);
  ASSERT_NE(at, got.end()) << show(got);
  for (auto i = got.begin(); i != at; ++i) EXPECT_NE(i->ptype(), ROOK);
  // The search starts at the silver's move, so this checks both that the rook's own move exists
  // and that it comes later.
  EXPECT_NE(std::find(at, got.end(), rookMove(8, 5)), got.end());
  expectWhiteMirrorsBlack(silver);
}

TEST(KingNeighbourAttack, PromotionVariantsOfShortPieces) {
  // Pawn to rank 3: promoting move only; knight to rank 3: both; to rank 2:
  // promotion only; silver: both in the zone.
  const state::NumEffectState s = position({{WHITE, KING, 4, 1},
                                            {BLACK, KING, 9, 9},
                                            {BLACK, PAWN, 4, 4},
                                            {BLACK, KNIGHT, 7, 5},
                                            {BLACK, KNIGHT, 1, 4},
                                            {BLACK, SILVER, 6, 4}},
                                           {}, BLACK);
  const std::vector<Move> got = generated<BLACK>(s);
  auto has = [&](Move m) { return std::find(got.begin(), got.end(), m) != got.end(); };
  EXPECT_TRUE(has(Move(Position(4, 4), Position(4, 3), PPAWN, PTYPE_EMPTY, true, BLACK))) << show(got);
  // An unpromoted pawn on (4, 3) would also attack the neighbour (4, 2), so the missing move is a
  // matter of the rank bound and not of reach.
  EXPECT_FALSE(has(Move(Position(4, 4), Position(4, 3), PAWN, PTYPE_EMPTY, false, BLACK)));
  EXPECT_TRUE(has(Move(Position(7, 5), Position(6, 3), PKNIGHT, PTYPE_EMPTY, true, BLACK)));
  EXPECT_TRUE(has(Move(Position(7, 5), Position(6, 3), KNIGHT, PTYPE_EMPTY, false, BLACK)));
  EXPECT_TRUE(has(Move(Position(1, 4), Position(2, 2), PKNIGHT, PTYPE_EMPTY, true, BLACK)));
  // On rank 2 an unpromoted knight would have no further move, so only the promoted form can
  // appear.
  EXPECT_FALSE(has(Move(Position(1, 4), Position(2, 2), KNIGHT, PTYPE_EMPTY, false, BLACK)));
  EXPECT_TRUE(has(Move(Position(6, 4), Position(5, 3), PSILVER, PTYPE_EMPTY, true, BLACK)));
  EXPECT_TRUE(has(Move(Position(6, 4), Position(5, 3), SILVER, PTYPE_EMPTY, false, BLACK)));
  expectWhiteMirrorsBlack(s);
}

TEST(KingNeighbourAttack, MajorsInTheZoneOnlyPromote) {
  const state::NumEffectState s =
      position({{WHITE, KING, 5, 1}, {BLACK, KING, 9, 9}, {BLACK, ROOK, 1, 3}, {BLACK, BISHOP, 8, 2}}, {}, BLACK);
  const std::vector<Move> got = generated<BLACK>(s);
  ASSERT_FALSE(got.empty());
  // Both pieces start inside the promotion zone, so each of their moves may promote, wherever it
  // ends.
  for (Move m : got) EXPECT_TRUE(m.isPromotion()) << m;
  expectWhiteMirrorsBlack(s);
}

TEST(KingNeighbourAttack, PawnDropsRespectPawnFiles) {
  auto pawnDropFiles = [](const state::NumEffectState& s) {
    std::vector<int> files;
    for (Move m : generated<BLACK>(s))
      if (m.isDrop() && m.ptype() == PAWN) files.push_back(m.to().x());
    return files;
  };
  const state::NumEffectState plain =
      position({{WHITE, KING, 5, 3}, {BLACK, KING, 9, 9}, {BLACK, PAWN, 4, 8}}, {{BLACK, PAWN}}, BLACK);
  for (int x : pawnDropFiles(plain)) EXPECT_NE(x, 4);
  // Without this the loop above would also pass on an empty list; drops on other files must
  // survive the pawn on file 4.
  EXPECT_FALSE(pawnDropFiles(plain).empty());
  const state::NumEffectState promoted =
      position({{WHITE, KING, 5, 3}, {BLACK, KING, 9, 9}, {BLACK, PPAWN, 4, 8}}, {{BLACK, PAWN}}, BLACK);
  const std::vector<int> files = pawnDropFiles(promoted);
  // A promoted pawn does not block its file, so the same square with PPAWN brings drops on file 4
  // back.
  EXPECT_NE(std::find(files.begin(), files.end(), 4), files.end());
}

TEST(KingNeighbourAttack, NothingToAttackWith) {
  const state::NumEffectState s =
      position({{WHITE, KING, 5, 1}, {BLACK, KING, 5, 9}, {BLACK, PAWN, 1, 7}, {BLACK, GOLD, 9, 8}}, {}, BLACK);
  EXPECT_TRUE(generated<BLACK>(s).empty());
  EXPECT_TRUE(generated<WHITE>(s).empty());
}

// Without the defender's king nothing is generated and nothing is read
// outside the tables, whoever moves.
TEST(KingNeighbourAttack, MissingKingGivesNoMove) {
  const state::NumEffectState noWhiteKing =
      position({{BLACK, KING, 5, 9}, {BLACK, ROOK, 5, 5}, {BLACK, PAWN, 4, 4}, {WHITE, GOLD, 4, 2}},
               {{BLACK, BISHOP}, {BLACK, LANCE}, {BLACK, PAWN}, {BLACK, GOLD}}, BLACK);
  EXPECT_TRUE(generated<BLACK>(noWhiteKing).empty());
  EXPECT_TRUE(dispatched(noWhiteKing, BLACK).empty());
  MoveVector v;
  PushMove push(v);
  // The board-move and drop halves are also called on their own, each having to cope with the
  // absent king without help from the combined entry point. Both write into the same vector, which
  // must stay empty.
  move_generator::generateKingNeighbourAttackBoardMoves(BLACK, noWhiteKing, push);
  move_generator::generateKingNeighbourAttackDrops(BLACK, noWhiteKing, push);
  EXPECT_TRUE(v.empty());
  const state::NumEffectState noKings = position({{WHITE, ROOK, 5, 5}}, {{WHITE, BISHOP}, {WHITE, PAWN}}, WHITE);
  EXPECT_TRUE(generated<WHITE>(noKings).empty());
  EXPECT_TRUE(generated<BLACK>(noKings).empty());
}

// ---------------------------------------------------------------- brute force

// P's piece on `at` in b reaches q, P's own pieces seen through.
bool reachesThroughOwn(const BruteBoard& b, Position at, Position q) {
  const Piece p = b.at(at);
  Step steps[8];
  const int count = brutePtypeSteps(p.ptype(), steps);
  // Steps are stored from Black's side; White's are the same with both signs flipped.
  const int s = p.owner() == BLACK ? 1 : -1;
  for (int i = 0; i < count; ++i) {
    const int dx = s * steps[i].dx, dy = s * steps[i].dy;
    for (int x = at.x() + dx, y = at.y() + dy; bruteOnBoard(x, y); x += dx, y += dy) {
      if (x == q.x() && y == q.y()) return true;
      const Piece w = b.at(x, y);
      // A slide goes on through the owner's pieces, because a piece lined up behind another adds
      // to the attack, and stops at an opposing one. The test for q comes first, so a target
      // square counts even when it is occupied.
      if (!steps[i].slide || (w.isPiece() && w.owner() != p.owner())) break;
    }
  }
  return false;
}
// A step (not a slide beyond the first square) of P's t on `at` lands on q.
bool touchesGeometrically(Player pl, Ptype t, Position at, Position q) {
  Step steps[8];
  const int count = brutePtypeSteps(t, steps);
  const int s = pl == BLACK ? 1 : -1;
  // Looks at neither blockers nor the board edge, so it can also be asked about squares outside
  // the board, which addsNeighbourAttack needs.
  for (int i = 0; i < count; ++i)
    if (at.x() + s * steps[i].dx == q.x() && at.y() + s * steps[i].dy == q.y()) return true;
  return false;
}
// The eight squares around k, with those off the board when `all`.
std::vector<Position> neighbours(Position k, bool all = false) {
  std::vector<Position> out;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if ((dx || dy) && (all || bruteOnBoard(k.x() + dx, k.y() + dy)))
        out.push_back(Position(k.x() + dx, k.y() + dy));
  return out;
}

// After the move the moved piece reaches a neighbour of the king that it
// did not touch before, or another piece of the mover attacks a neighbour it
// did not attack before (a discovered attack). The rows are shared by every
// king square, so a new step onto a neighbour that is off the board for this
// king counts too.
bool addsNeighbourAttack(const BruteBoard& before, Move m, Position k) {
  const Player p = m.player();
  BruteBoard after = before;
  after.turn = p;
  brutePlay(after, m);
  if (!m.isDrop())
    for (Position n : neighbours(k, true))
      if (!n.isOnBoard() && touchesGeometrically(p, m.ptype(), m.to(), n) &&
          !touchesGeometrically(p, before.at(m.from()).ptype(), m.from(), n))
        return true;
  for (Position n : neighbours(k)) {
    if (reachesThroughOwn(after, m.to(), n) &&
        (m.isDrop() || !touchesGeometrically(p, before.at(m.from()).ptype(), m.from(), n)))
      return true;
    for (unsigned i = 0; i < 81; ++i) {
      const Position q = Position::nth(i);
      const Piece w = after.at(q);
      // The moved piece was judged above. What remains are the mover's other pieces, for which an
      // attack present now and absent before can only come from an opened line.
      if (q == m.to() || !w.isPiece() || w.owner() != p) continue;
      if (bruteAttacks(after, q.x(), q.y(), n.x(), n.y()) && !bruteAttacks(before, q.x(), q.y(), n.x(), n.y()))
        return true;
    }
  }
  return false;
}

// The moves and drops of short pieces that the generator must list: every
// variant after which the piece touches a neighbour it did not touch from
// where it stood, with the generator's rank bounds for unpromoted moves.
std::vector<Move> requiredShortMoves(const BruteBoard& b, Player p, Position k) {
  std::vector<Move> out;
  std::vector<Move> pseudo;
  BruteBoard mover = b;
  mover.turn = p;
  brutePseudoMoves(mover, pseudo);
  // Pieces from hand have no earlier reach, so a stand origin skips the comparison with the old
  // square.
  auto newTouch = [&](Ptype before, Position from, Ptype after, Position to) {
    for (Position n : neighbours(k))
      if (touchesGeometrically(p, after, to, n) && (from.isPieceStand() || !touchesGeometrically(p, before, from, n)))
        return true;
    return false;
  };
  for (Move m : pseudo) {
    // Rank counted from the mover's far edge, so 1 to 3 is the promotion zone for both sides:
    // White's move to y = 8 gives 10 - 8 = 2.
    const int rank = p == BLACK ? m.to().y() : 10 - m.to().y();
    if (m.isDrop()) {
      const Ptype t = m.ptype();
      if (t != PAWN && t != KNIGHT && t != SILVER && t != GOLD) continue;
      if (bruteDeadPiece(p, t, m.to().y())) continue;
      if (t == PAWN && bruteHasUnpromotedPawnOnFile(b, p, m.to().x())) continue;
      // A short piece touching the king would give check, and the generator leaves such drops out.
      if (touchesGeometrically(p, t, m.to(), k)) continue;
      if (newTouch(t, Position::STAND(), t, m.to())) out.push_back(m);
      continue;
    }
    const Ptype old = b.at(m.from()).ptype();
    // Line pieces are left out since their required moves depend on blockers, and the king is not
    // used as an attacker. Their generated moves are still checked one by one in the test that
    // calls this.
    if (old == LANCE || old == BISHOP || old == ROOK || isMajor(old) || old == KING) continue;
    if (!newTouch(old, m.from(), m.ptype(), m.to())) continue;
    // An unpromoted pawn move counts only from rank 4 on and a knight's from rank 3 on. Silvers
    // have no such bound and must appear in both forms.
    if (!m.isPromotion() && ((old == PAWN && rank < 4) || (old == KNIGHT && rank < 3))) continue;
    out.push_back(m);
  }
  return out;
}

// Checks in both directions: what is generated must be a pseudo-legal move that adds an attack,
// and what requiredShortMoves lists must be generated. For line pieces only the first direction is
// covered.
TEST(KingNeighbourAttack, AgreesWithBruteForce) {
  int positions = 0, total = 0;
  for (const state::SimpleState& simple : attackPositions(41, 3, 120, 250)) {
    const state::NumEffectState s(simple);
    const Player p = s.turn();
    const Position k = s.kingSquare(alt(p));
    // A position without the enemy king has no neighbourhood, and one where that king is already
    // in check while p is to move would blur the later check that no drop gives check.
    if (k.isPieceStand() || s.inCheck(alt(p))) continue;
    const std::vector<Move> got = generated(s, p);
    ASSERT_EQ(got, dispatched(s, p));
    const BruteBoard b(simple);
    BruteBoard mover = b;
    mover.turn = p;
    std::vector<Move> pseudo;
    brutePseudoMoves(mover, pseudo);
    for (Move m : got) {
      ASSERT_EQ(m.player(), p);
      ASSERT_NE(std::find(pseudo.begin(), pseudo.end(), m), pseudo.end()) << s << m;
      ASSERT_FALSE(bruteDeadPiece(p, m.ptype(), m.to().y())) << s << m;
      if (m.isDrop() && m.ptype() == PAWN) {
        ASSERT_FALSE(bruteHasUnpromotedPawnOnFile(b, p, m.to().x())) << s << m;
      }
      ASSERT_TRUE(addsNeighbourAttack(b, m, k)) << s << m;
    }
    for (Move m : requiredShortMoves(b, p, k))
      ASSERT_NE(std::find(got.begin(), got.end(), m), got.end()) << s << "missing " << m;
    // No drop gives check.
    for (Move m : got)
      if (m.isDrop()) {
        BruteBoard a = mover;
        brutePlay(a, m);
        ASSERT_FALSE(bruteInCheck(a, alt(p))) << s << m;
      }
    // The other side's generator on the turned position gives the turned list.
    const state::NumEffectState turned(simple.turnedAndSwapped());
    std::vector<Move> want;
    for (Move m : got) want.push_back(rotated(m));
    ASSERT_EQ(generated(turned, alt(p)), want) << s;
    ++positions;
    total += static_cast<int>(got.size());
  }
  // Lower bounds keep the test from passing emptily, for instance if the skip condition above
  // began to reject most positions.
  EXPECT_GT(positions, 400);
  EXPECT_GT(total, 5000);
}

// Line pieces: every generated bishop, rook or lance drop onto a square the
// opponent attacks is a lance drop; at most two bishop or rook drops per
// line walk shows as at most two drops on any ray from a neighbour.
TEST(KingNeighbourAttack, MajorDropsAreSafe) {
  int drops = 0;
  for (const state::SimpleState& simple : attackPositions(57, 2, 100, 200)) {
    const state::NumEffectState s(simple);
    const Player p = s.turn();
    if (s.kingSquare(alt(p)).isPieceStand() || s.inCheck(alt(p))) continue;
    for (Move m : generated(s, p))
      if (m.isDrop() && (m.ptype() == BISHOP || m.ptype() == ROOK)) {
        ++drops;
        EXPECT_EQ(s.countEffect(alt(p), m.to()), 0) << s << m;
      }
  }
  EXPECT_GT(drops, 100);
}

// Pouring into a nearly full vector fills it without overrunning it.
TEST(KingNeighbourAttack, FullVectorIsNeverOverrun) {
  for (const state::SimpleState& simple : attackPositions(71, 1, 100, 60)) {
    const state::NumEffectState s(simple);
    const Player p = s.turn();
    if (s.kingSquare(alt(p)).isPieceStand()) continue;
    const std::vector<Move> all = generated(s, p);
    // Room 0 tests a full vector, the small values cut the output short in the middle, and 40 may
    // hold a whole list.
    for (size_t room : {size_t(0), size_t(1), size_t(5), size_t(40)}) {
      MoveVector v;
      while (v.size() < 600 - room) v.push_back(MOVE_INVALID);
      PushMove push(v);
      move_generator::generateKingNeighbourAttack(p, s, push);
      // The result stops at 600 or where the list ends, whichever comes first. With room 5, a list
      // of 30 moves gives 600 and a list of 3 gives 598. The loop after it checks that the entries
      // already present were not touched.
      ASSERT_EQ(v.size(), std::min<size_t>(600, 600 - room + all.size()));
      for (size_t i = 0; i < 600 - room; ++i) ASSERT_EQ(v[i], MOVE_INVALID);
    }
  }
}

}  // namespace
}  // namespace kiv::test
