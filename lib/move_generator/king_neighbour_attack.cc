/*
 * Finds the moves and drops with which P brings a new attack to bear next to the opponent king.
 * The table proposes candidates for an empty board, and the code here filters them against the
 * real one by occupancy, zone, rank and effect sets. Short pieces need little more than stepMoves
 * and shortDrops, while line pieces go through linePieceMoves and longDrops, which also examine
 * what stands between. Geometry lets both players share the same rows. Results are only appended
 * to the caller's PushMove, and the table must have been built before the first call.
 */
#include "move_generator/king_neighbour_attack.h"

#include <cassert>

#include "core/tables.h"
#include "move_generator/target_neighbour_mask.h"

namespace kiv::move_generator {

namespace {

// Piece numbers of each kind.
constexpr PieceMask numberRange(int begin, int end) {
  // The range is half open: numberRange(18, 22) leaves bits 18 to 21. end must stay below 64,
  // since a shift by the full width is undefined.
  return PieceMask(((uint64_t(1) << end) - 1) & ~((uint64_t(1) << begin) - 1));
}
// A piece keeps its number when it promotes, so the loops over promotable kinds ask ptype() to
// tell the two forms apart.
constexpr PieceMask PAWNS = numberRange(0, 18);
constexpr PieceMask KNIGHTS = numberRange(18, 22);
constexpr PieceMask SILVERS = numberRange(22, 26);
constexpr PieceMask GOLDS = numberRange(26, 30);
constexpr PieceMask LANCES = numberRange(32, 36);
constexpr PieceMask BISHOPS = numberRange(36, 38);
constexpr PieceMask ROOKS = numberRange(38, 40);

// The table is in BLACK's geometry; WHITE reads it on the board turned by
// 180 degrees.
template <Player P>
struct Geometry {
  // Row of the drop members for the king on k.
  static unsigned dropRow(Position k) { return P == BLACK ? k.uintValue() : 172u - k.uintValue(); }
  // A stored square of the drop members.
  static Position square(int32_t s) {
    // A square value and that of its image under the half turn add up to 172, so the same
    // subtraction maps both ways.
    return Position::makeDirect(P == BLACK ? static_cast<unsigned>(s) : 172u - static_cast<unsigned>(s));
  }
  static Offset offset(int32_t o) { return Offset(P == BLACK ? o : -o); }
  // Row of the move members for a piece on `from`.
  static int moveRow(Position from, Position k) { return P == BLACK ? relativeIndex(k, from) : relativeIndex(from, k); }
  // Ranks count from P's far side, so rank 1 is the last rank for both players: WHITE's y of 9
  // gives 1.
  static int rank(Position s) { return P == BLACK ? s.y() : 10 - s.y(); }
};

// The square holds a piece of P that reaches n by itself.
template <Player P>
inline bool relatedTo(Piece w, Position n) {
  // getEffect gets no board, so a line piece counts as reaching n whatever stands between.
  return w.isOwnerOf(P) && ptypeTable.getEffect(w.ptypeO(), w.square(), n) != 0;
}
template <Player P>
inline bool open(Piece w) {
  return w.canMoveOn<P>();
}
template <Player P>
inline void push(PushMove& action, Position from, Position to, Piece target, Ptype after, bool promote) {
  attack_detail::store<P>(action, from, to, target, after, promote);
}
template <Player P>
inline void pushDrop(PushMove& action, Position to, Ptype t) {
  attack_detail::drop<P>(action, to, t);
}

// Drops of t from `start` outward by `step`, passing over the squares that
// hold P's pieces reaching n; at most `limit` drops, and with SAFE only on
// squares the opponent does not attack.
template <Player P, bool SAFE>
inline void dropWalk(const state::NumEffectState& state, PushMove& action, Ptype t, Position start, Offset step,
                     Position n, int limit) {
  // Counts drops made, not squares visited: an attacked empty square is passed over without using
  // up the limit.
  int pushed = 0;
  // The loop has no bounds test. It relies on squares just off the board reading as neither empty
  // nor owned by P, which ends the walk.
  for (Position q = start;; q += step) {
    const Piece w = state.pieceAt(q);
    if (w.isEmpty()) {
      if (SAFE && state.countEffect<alt(P)>(q) != 0) continue;
      pushDrop<P>(action, q, t);
      if (++pushed == limit) return;
      continue;
    }
    // Behind a P piece that reaches n itself, a drop still adds support on n. Any other piece
    // closes the line.
    if (!relatedTo<P>(w, n)) return;
  }
}

}  // namespace

template <Player P>
void KingNeighbourAttack<P>::generate(const State& state, PushMove& action) {
  generateBoardMoves(state, action);
  generateMajorDrops(state, action);
}

template <Player P>
void KingNeighbourAttack<P>::generateBoardMoves(const State& state, PushMove& action) {
  const Position k = state.kingSquare(alt(P));
  // Without a king square there is no table row. This test also covers generateGoldMoves and
  // stepMoves, which do not repeat it.
  if (!k.isOnBoard()) return;
  const PieceMask mine = state.piecesOnBoardOf<P>();
  generatePawnMoves(state, k, action);
  detail::forEachPiece(mine & LANCES, [&](int num) {
    const Piece p = state.pieceOf(num);
    if (p.ptype() == PLANCE)
      stepMoves<PLANCE>(state, k, action, p);
    else
      generateLanceMoves(state, k, action, p);
  });
  generateLanceDrops(state, k, action);
  generateKnightMoves(state, k, action);
  generateSilverMoves(state, k, action);
  generateGoldMoves(state, k, action);
  detail::forEachPiece(mine & BISHOPS, [&](int num) {
    const Piece p = state.pieceOf(num);
    if (p.ptype() == PBISHOP)
      generateHorseMoves(state, k, action, p);
    else
      generateBishopMoves(state, k, action, p);
  });
  detail::forEachPiece(mine & ROOKS, [&](int num) {
    const Piece p = state.pieceOf(num);
    if (p.ptype() == PROOK)
      generateDragonMoves(state, k, action, p);
    else
      generateRookMoves(state, k, action, p);
  });
}

template <Player P>
void KingNeighbourAttack<P>::generateMajorDrops(const State& state, PushMove& action) {
  const Position k = state.kingSquare(alt(P));
  if (!k.isOnBoard()) return;
  generateBishopDrops(state, k, action);
  generateRookDrops(state, k, action);
}

// ---------------------------------------------------------------- short pieces

// Moves without promotion to the open targets of moveTargets[T].
template <Player P>
template <Ptype T>
void KingNeighbourAttack<P>::stepMoves(const State& state, Position k, PushMove& action, Piece piece) {
  using G = Geometry<P>;
  const Position from = piece.square();
  const int32_t* t = kingNeighbourAttackTable().moveTargets[T][G::moveRow(from, k)];
  for (; *t != 0; ++t) {
    const Position to = k + G::offset(*t);
    // Move rows are built without knowing where the king stands, so near the edge some targets lie
    // off the board.
    if (!to.isOnBoard()) continue;
    const Piece w = state.pieceAt(to);
    // These pieces move a single step, so nothing can stand in between; linePieceMoves has to ask
    // the effect set instead.
    if (open<P>(w)) push<P>(action, from, to, w, T, false);
  }
}

template <Player P>
void KingNeighbourAttack<P>::generatePawnMoves(const State& state, Position k, PushMove& action) {
  using G = Geometry<P>;
  if (!k.isOnBoard()) return;
  const KingNeighbourAttackTable& table = kingNeighbourAttackTable();
  detail::forEachPiece(state.piecesOnBoardOf<P>() & PAWNS, [&](int num) {
    const Piece p = state.pieceOf(num);
    if (p.ptype() == PPAWN) return stepMoves<PPAWN>(state, k, action, p);
    const Position from = p.square();
    const int row = G::moveRow(from, k);
    const bool fromInZone = from.inPromotionZone<P>();
    for (const int32_t* t = table.promoteTargets[PAWN][row]; *t != 0; ++t) {
      const Position to = k + G::offset(*t);
      if (!to.isOnBoard()) continue;
      const Piece w = state.pieceAt(to);
      if (open<P>(w) && (fromInZone || to.inPromotionZone<P>())) push<P>(action, from, to, w, PPAWN, true);
    }
    for (const int32_t* t = table.moveTargets[PAWN][row]; *t != 0; ++t) {
      const Position to = k + G::offset(*t);
      // A pawn arriving on ranks 1 to 3 is left to the promoting list: the promoted pawn keeps the
      // forward step and adds others, so the plain move attacks nothing more. For WHITE, y = 7 is
      // rank 3 and is skipped, while y = 6 is rank 4 and stays.
      if (!to.isOnBoard() || G::rank(to) < 4) continue;
      const Piece w = state.pieceAt(to);
      if (open<P>(w)) push<P>(action, from, to, w, PAWN, false);
    }
  });
  if (!state.hasPieceOnStand<P>(PAWN)) return;
  // No drop on the last rank can come up, since a row lists only squares from which the pawn
  // attacks a square on the board.
  for (const int32_t* s = table.dropSquares[PAWN][G::dropRow(k)]; *s != 0; ++s) {
    const Position to = G::square(*s);
    // Shogi forbids a second unpromoted pawn on a file, hence the file mask.
    if (state.pieceAt(to).isEmpty() && !state.isPawnMaskSet<P>(to.x())) pushDrop<P>(action, to, PAWN);
  }
}

template <Player P>
void KingNeighbourAttack<P>::generateKnightMoves(const State& state, Position k, PushMove& action) {
  using G = Geometry<P>;
  if (!k.isOnBoard()) return;
  const KingNeighbourAttackTable& table = kingNeighbourAttackTable();
  detail::forEachPiece(state.piecesOnBoardOf<P>() & KNIGHTS, [&](int num) {
    const Piece p = state.pieceOf(num);
    if (p.ptype() == PKNIGHT) return stepMoves<PKNIGHT>(state, k, action, p);
    const Position from = p.square();
    const int row = G::moveRow(from, k);
    const bool fromInZone = from.inPromotionZone<P>();
    for (const int32_t* t = table.promoteTargets[KNIGHT][row]; *t != 0; ++t) {
      const Position to = k + G::offset(*t);
      if (!to.isOnBoard()) continue;
      const Piece w = state.pieceAt(to);
      if (open<P>(w) && (fromInZone || to.inPromotionZone<P>())) push<P>(action, from, to, w, PKNIGHT, true);
    }
    for (const int32_t* t = table.moveTargets[KNIGHT][row]; *t != 0; ++t) {
      const Position to = k + G::offset(*t);
      // A knight on rank 1 or 2 could never move again, so it has to promote there. From rank 3 on
      // both forms are tried, because the promoted knight loses the jump and attacks other
      // squares.
      if (!to.isOnBoard() || G::rank(to) < 3) continue;
      const Piece w = state.pieceAt(to);
      if (open<P>(w)) push<P>(action, from, to, w, KNIGHT, false);
    }
  });
  shortDrops<KNIGHT>(state, k, action);
}

template <Player P>
void KingNeighbourAttack<P>::generateSilverMoves(const State& state, Position k, PushMove& action) {
  using G = Geometry<P>;
  if (!k.isOnBoard()) return;
  const KingNeighbourAttackTable& table = kingNeighbourAttackTable();
  detail::forEachPiece(state.piecesOnBoardOf<P>() & SILVERS, [&](int num) {
    const Piece p = state.pieceOf(num);
    if (p.ptype() == PSILVER) return stepMoves<PSILVER>(state, k, action, p);
    const Position from = p.square();
    const int row = G::moveRow(from, k);
    const bool fromInZone = from.inPromotionZone<P>();
    for (const int32_t* t = table.promoteTargets[SILVER][row]; *t != 0; ++t) {
      const Position to = k + G::offset(*t);
      if (!to.isOnBoard()) continue;
      const Piece w = state.pieceAt(to);
      // Either end of the move in the zone is enough, so a silver stepping back out of it may
      // still promote.
      if (open<P>(w) && (fromInZone || to.inPromotionZone<P>())) push<P>(action, from, to, w, PSILVER, true);
    }
    // The plain move is kept inside the zone too, since promotion costs the silver its backward
    // diagonals.
    stepMoves<SILVER>(state, k, action, p);
  });
  shortDrops<SILVER>(state, k, action);
}

template <Player P>
void KingNeighbourAttack<P>::generateGoldMoves(const State& state, Position k, PushMove& action) {
  detail::forEachPiece(state.piecesOnBoardOf<P>() & GOLDS,
                              [&](int num) { stepMoves<GOLD>(state, k, action, state.pieceOf(num)); });
  shortDrops<GOLD>(state, k, action);
}

// Drops of a knight, silver or gold on the empty squares of dropSquares[T].
template <Player P>
template <Ptype T>
void KingNeighbourAttack<P>::shortDrops(const State& state, Position k, PushMove& action) {
  using G = Geometry<P>;
  if (!state.hasPieceOnStand<P>(T)) return;
  for (const int32_t* s = kingNeighbourAttackTable().dropSquares[T][G::dropRow(k)]; *s != 0; ++s) {
    const Position to = G::square(*s);
    // A knight needs no rank test: from the last two ranks it attacks nothing on the board, so
    // those squares are not in its rows.
    if (state.pieceAt(to).isEmpty()) pushDrop<P>(action, to, T);
  }
}

// ---------------------------------------------------------------- line pieces

template <Player P>
template <Ptype T>
void KingNeighbourAttack<P>::linePieceMoves(const State& state, Position k, PushMove& action, Piece piece) {
  static_assert(T == LANCE || T == BISHOP || T == ROOK || T == PBISHOP || T == PROOK);
  using G = Geometry<P>;
  if (!k.isOnBoard()) return;
  constexpr bool UNPROMOTED_MAJOR = T == BISHOP || T == ROOK;
  const KingNeighbourAttackTable& table = kingNeighbourAttackTable();
  const Position from = piece.square();
  const int num = piece.number();
  const int row = G::moveRow(from, k);
  const bool fromInZone = from.inPromotionZone<P>();
  // Tells whether this very piece reaches q on the real board, blockers included, which the
  // empty-board lists cannot.
  auto attacks = [&](Position q) { return state.effectSetAt(q).test(num); };
  auto pushAs = [&](Position to, Piece w) {
    // A bishop or rook loses nothing by promoting, so its moves that touch the zone are pushed in
    // promoted form only.
    if (UNPROMOTED_MAJOR && (fromInZone || to.inPromotionZone<P>()))
      push<P>(action, from, to, w, promote(T), true);
    else
      push<P>(action, from, to, w, T, false);
  };

  // The first piece on the line into the neighbourhood: opened when it is
  // P's, captured when it is the opponent's.
  const int32_t* entry = table.lineEntry[T][row];
  if (entry[0] != 0) {
    const Position n = k + G::offset(entry[0]);
    if (n.isOnBoard()) {
      const Offset u = G::offset(entry[1]);
      // n is the first neighbour the line meets, and the walk runs from just outside it back to
      // the piece. With the king as origin and BLACK's rook on (0, 5), n is (0, 1) and q takes (0,
      // 2), (0, 3) and (0, 4). Reaching from without a blocker means the line gives nothing new.
      for (Position q = n - u; q != from; q -= u) {
        const Piece b = state.pieceAt(q);
        if (b.isEmpty() || relatedTo<P>(b, n)) continue;
        // If the piece does not attack b, something else stands between them, and removing b alone
        // would not open the line.
        if (attacks(q)) {
          if (b.owner() == P) {
            // The direction is taken in BLACK's view, so the arguments are swapped for WHITE, and
            // it is shifted to count from LONG_DIRECTION_MIN.
            const int d = relativeTables.longDirection[P == BLACK ? relativeIndex(from, n) : relativeIndex(n, from)] -
                          LONG_DIRECTION_MIN;
            attack_detail::lineOpening<P>(state, b, action, n, d);
          } else if (T != LANCE || G::rank(q) >= 3) {
            // The capturing piece now stands on the line with n ahead. A lance captures unpromoted
            // here, because promotion would cost it that line.
            pushAs(q, b);
          }
        }
        break;
      }
    }
  }

  // From inside the zone every bishop or rook move promotes, so the plain list has nothing to
  // give. Targets inside the zone are skipped below for the same reason.
  if (!UNPROMOTED_MAJOR || !fromInZone) {
    for (const int32_t* t = table.moveTargets[T][row]; *t != 0; ++t) {
      const Position to = k + G::offset(*t);
      if (!to.isOnBoard()) continue;
      const Piece w = state.pieceAt(to);
      if (!open<P>(w) || !attacks(to)) continue;
      // On rank 1 a lance could never move again, and on rank 2 promotion keeps its one remaining
      // attack and adds more.
      if (T == LANCE && G::rank(to) < 3) continue;
      if (UNPROMOTED_MAJOR && to.inPromotionZone<P>()) continue;
      push<P>(action, from, to, w, T, false);
    }
  }

  if constexpr (!isPromoted(T)) {
    for (const int32_t* t = table.promoteTargets[T][row]; *t != 0; ++t) {
      const Position to = k + G::offset(*t);
      if (!to.isOnBoard()) continue;
      const Piece w = state.pieceAt(to);
      if (open<P>(w) && attacks(to) && (fromInZone || to.inPromotionZone<P>()))
        push<P>(action, from, to, w, promote(T), true);
    }
  }

  if constexpr (T != LANCE) {
    for (const int32_t(*t)[2] = table.lineTargets[T][row]; (*t)[0] != 0; ++t) {
      // The piece lands on the first square and then reaches w only along a line, so the squares
      // between must be examined too. With the king as origin, BLACK's rook going from (3, 4) to
      // (1, 4) has w = (1, 1), and (1, 3) and (1, 2) are checked.
      const Position to = k + G::offset((*t)[0]), w = k + G::offset((*t)[1]);
      if (!to.isOnBoard() || !w.isOnBoard()) continue;
      const Piece onTo = state.pieceAt(to);
      if (!open<P>(onTo) || !attacks(to)) continue;
      const Offset step = shortStepOf(to, w);
      // A zero step would keep the loop below from ever reaching w.
      assert(!step.zero());
      bool clear = true;
      for (Position q = to + step; q != w; q += step) {
        const Piece x = state.pieceAt(q);
        if (!x.isEmpty() && !relatedTo<P>(x, w)) {
          clear = false;
          break;
        }
      }
      if (clear) pushAs(to, onTo);
    }
  }
}

template <Player P>
void KingNeighbourAttack<P>::generateLanceMoves(const State& state, Position k, PushMove& action, Piece lance) {
  linePieceMoves<LANCE>(state, k, action, lance);
}
template <Player P>
void KingNeighbourAttack<P>::generateHorseMoves(const State& state, Position k, PushMove& action, Piece horse) {
  linePieceMoves<PBISHOP>(state, k, action, horse);
}
template <Player P>
void KingNeighbourAttack<P>::generateBishopMoves(const State& state, Position k, PushMove& action, Piece bishop) {
  linePieceMoves<BISHOP>(state, k, action, bishop);
}
template <Player P>
void KingNeighbourAttack<P>::generateDragonMoves(const State& state, Position k, PushMove& action, Piece dragon) {
  linePieceMoves<PROOK>(state, k, action, dragon);
}
template <Player P>
void KingNeighbourAttack<P>::generateRookMoves(const State& state, Position k, PushMove& action, Piece rook) {
  linePieceMoves<ROOK>(state, k, action, rook);
}

// ---------------------------------------------------------------- line drops

template <Player P>
template <Ptype T>
void KingNeighbourAttack<P>::longDrops(const State& state, Position k, PushMove& action) {
  static_assert(T == LANCE || T == BISHOP || T == ROOK);
  using G = Geometry<P>;
  if (!k.isOnBoard() || !state.hasPieceOnStand<P>(T)) return;
  // Bishops and rooks are dropped only where the opponent has no attack, and at most twice per
  // walk; the lance has neither restriction.
  constexpr bool SAFE = T != LANCE;
  constexpr int LIMIT = T == LANCE ? 10 : 2;  // no line holds ten squares: no limit for the lance
  const KingNeighbourAttackTable& table = kingNeighbourAttackTable();
  const unsigned row = G::dropRow(k);

  for (const int32_t* s = table.dropSquares[T][row]; *s != 0; ++s) {
    const Position to = G::square(*s);
    if (state.pieceAt(to).isEmpty() && (!SAFE || state.countEffect<alt(P)>(to) == 0)) pushDrop<P>(action, to, T);
  }
  for (const int32_t* l = table.dropLines[T][row]; *l != 0; ++l) {
    const Offset line = G::offset(*l);
    const Position n = k + line;
    // With n empty, a drop on the next square would look straight through to the king. So a P
    // piece that already attacks n must stand there, and the drop goes behind it: for a king on
    // (5, 5) and line (0, 1), n is (5, 6), behind is on (5, 7) and the walk starts at (5, 8).
    if (state.pieceAt(n).isEmpty()) {
      const Piece behind = state.pieceAt(n + line);
      if (!behind.isOwnerOf(P) || !state.effectSetAt(n).test(behind.number())) continue;
      dropWalk<P, SAFE>(state, action, T, n + line * 2, line, n, LIMIT);
    } else {
      // A piece of either side on n hides the king, so the walk can begin right next to it.
      dropWalk<P, SAFE>(state, action, T, n + line, line, n, LIMIT);
    }
  }
  for (const int32_t(*r)[2] = table.dropRays[T][row]; (*r)[0] != 0; ++r) {
    const Position s = G::square((*r)[0]);
    const Offset e = G::offset((*r)[1]);
    dropWalk<P, SAFE>(state, action, T, s, e, s - e, LIMIT);
  }
  if constexpr (T == BISHOP) {
    for (const int32_t(*r)[3] = table.dropDoubleRays[T][row]; (*r)[0] != 0; ++r) {
      const Position s = G::square((*r)[0]);
      const Offset e = G::offset((*r)[1]), g = G::offset((*r)[2]);
      // Such an s lies two squares straight from the king. With BLACK to move and the king on (5,
      // 5), a bishop on (7, 5) touches n = (6, 4) and m = (6, 6), with e = (1, 1) and g = (1, -1).
      const Position n = s - e, m = s - g;
      const Piece y = state.pieceAt(s);
      if (y.isEmpty()) {
        dropWalk<P, SAFE>(state, action, T, s, e, n, 2);
        // s lies on both rays and was tried by the first walk, so this one begins a step further
        // out and may add one drop, at most three in all.
        dropWalk<P, SAFE>(state, action, T, s + g, g, m, 1);
      } else if (y.isOwnerOf(P)) {
        // y may attack one of the two neighbours and not the other, so each ray is asked
        // separately. An opponent piece on s leaves no drops.
        const EffectSet ns = state.effectSetAt(n), ms = state.effectSetAt(m);
        if (ns.test(y.number())) dropWalk<P, SAFE>(state, action, T, s + e, e, n, 2);
        if (ms.test(y.number())) dropWalk<P, SAFE>(state, action, T, s + g, g, m, 2);
      }
    }
  }
}

template <Player P>
void KingNeighbourAttack<P>::generateLanceDrops(const State& state, Position k, PushMove& action) {
  longDrops<LANCE>(state, k, action);
}
template <Player P>
void KingNeighbourAttack<P>::generateBishopDrops(const State& state, Position k, PushMove& action) {
  longDrops<BISHOP>(state, k, action);
}
template <Player P>
void KingNeighbourAttack<P>::generateRookDrops(const State& state, Position k, PushMove& action) {
  longDrops<ROOK>(state, k, action);
}

// The member definitions live in this file and the header declares both instantiations extern, so
// without these lines users of the class would fail to link.
template class KingNeighbourAttack<BLACK>;
template class KingNeighbourAttack<WHITE>;

void generateKingNeighbourAttack(Player player, const state::NumEffectState& state, PushMove& action) {
  forPlayer(player, [&]<Player Q>() { KingNeighbourAttack<Q>::generate(state, action); });
}
void generateKingNeighbourAttackBoardMoves(Player player, const state::NumEffectState& state, PushMove& action) {
  forPlayer(player, [&]<Player Q>() { KingNeighbourAttack<Q>::generateBoardMoves(state, action); });
}
void generateKingNeighbourAttackDrops(Player player, const state::NumEffectState& state, PushMove& action) {
  forPlayer(player, [&]<Player Q>() { KingNeighbourAttack<Q>::generateMajorDrops(state, action); });
}

}  // namespace kiv::move_generator
