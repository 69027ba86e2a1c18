// Self-checks of the effect state against a full recomputation, the check
// of the last move's change tracking, and the text forms.
#include <iostream>

#include "core/csa_text.h"
#include "state/num_effect_state.h"

namespace kiv::state {

namespace {

// Collects the squares whose effect set contains piece num by testing its bit on all 81 squares.
// The effect table is keyed by square, so this turns it round to answer which squares one piece
// covers.
BoardMask squaresOf(const EffectTable& t, int num) {
  BoardMask m;
  m.clear();
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y)
      if (t.effects[Position(x, y).index()].test(num)) m.set(Position(x, y));
  return m;
}

}  // namespace

// Works outwards from the plain position to the effect table, the pins, the king neighbourhoods
// and the promoted set, and returns false at the first mismatch. The order matters because the
// later stages recompute from data that the earlier ones have already compared.
bool NumEffectState::checkConsistency(bool showError) const {
  // The board has to agree with itself first, because the fresh effects below are computed from it
  // and a comparison against a broken board would mean nothing.
  if (!position_.checkConsistency(showError)) {
    if (showError) std::cerr << "error before effect\n";
    return false;
  }
  EffectTable fresh;
  fresh.initFromState(*this);
  if (!(fresh == effectTable)) {
    if (showError) {
      std::cerr << "Effect error 1" << std::endl;
      std::cerr << position_;
      // Only the squares that differ are listed, rank by rank and from file 9 down to 1, which is
      // the order of the board printed just above.
      for (int y = 1; y <= 9; ++y)
        for (int x = 9; x >= 1; --x) {
          const Position s(x, y);
          if (!(effectTable.effects[s.index()] == fresh.effects[s.index()]))
            std::cerr << s << ",real=" << effectTable.effects[s.index()] << ",ideal=" << fresh.effects[s.index()]
                      << std::endl;
        }
      // Long effects are compared per piece number and direction, 40 times 8 entries, so a wrong
      // source shows up even where the square sets agree.
      for (int n = 0; n < 40; ++n)
        for (int d = 0; d < 8; ++d) {
          const int v1 = effectTable.longEffectSource.get(n, d), v2 = fresh.longEffectSource.get(n, d);
          if (v1 != v2)
            std::cerr << "piece=" << position_.pieces[n] << ",num=" << n << ",d=" << static_cast<Direction>(d) << ",v1=" << v1
                      << ",v2=" << v2 << std::endl;
        }
      printLongEffectSource(std::cerr, effectTable.longEffectSource);
      std::cerr << std::endl;
    }
    return false;
  }
  // Building a second state from the bare position derives the pins again without using the ones
  // kept in this object.
  const NumEffectState recomputed(position_);
  for (const Player p : {BLACK, WHITE}) {
    const PieceMask kept = pinnedOf(p);
    const PieceMask computed = recomputed.pinnedOf(p);
    if (!(kept == computed)) {
      if (showError) std::cerr << "pin for " << p << " differs " << kept << " " << computed << "\n";
      return false;
    }
    // The make call takes the opposite player while the cached value is looked up by p, so both
    // sides of the comparison concern the same entry. It reads this state's effects, which were
    // compared with a fresh table above.
    const KingNeighbourInfo freshInfo = KingNeighbourInfo::make(alt(p), *this);
    const KingNeighbourInfo cached = kingNeighbourInfo(p);
    if (!(freshInfo == cached)) {
      if (showError) std::cerr << "king8info for " << p << " differs \n" << cached << "\n" << freshInfo << "\n";
      return false;
    }
  }
  for (int n = 0; n < 40; ++n) {
    const Piece p = position_.pieces[n];
    // Pieces that are not on the board are skipped, so the promoted bit is compared only for
    // pieces in play.
    if (!p.isOnBoard()) continue;
    if (isPromoted(p.ptype()) != promotedPieces.test(n)) {
      if (showError)
        std::cerr << "promoted differs " << p << " " << promotedPieces << " " << (promotedPieces.test(n) ? 1 : 0)
                  << "\n";
      return false;
    }
  }
  return true;
}

// Expects prev to be the state before the move and this object the state after it. The tracking
// may mark too much but not too little: a marked square or piece that did not change is accepted,
// while a change without a mark fails.
bool NumEffectState::checkChangedEffects(const NumEffectState& prev, Move move, bool showError) const {
  const auto report = [&](const char* head) {
    std::cerr << head << position_ << move << std::endl;
  };
  // Reads one bit straight from the two 64-bit words of the mask: index 70 is bit 6 of word 1. An
  // index of 128 or more counts as unmarked instead of reading past the words.
  const auto marked = [](const BoardMask& m, Position s) {
    const unsigned i = BoardMask::index(s);
    return i < 128 && ((m.word(i >> 6) >> (i & 63)) & 1);
  };
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const Position s(x, y);
      const bool inBlack = marked(effectTable.changedEffects[0], s), inWhite = marked(effectTable.changedEffects[1], s);
      // With neither side marked, the whole effect set of the square has to be the same as before
      // the move.
      if (!inBlack && !inWhite && !(effectTable.effects[s.index()] == prev.effectTable.effects[s.index()])) {
        if (showError) {
          report("changedEffects unset\n");
          std::cerr << s << "\n";
        }
        return false;
      }
      // A mark for one side does not excuse the other, so each unmarked side is compared by
      // itself, limited to that side's own pieces.
      for (int i = 0; i < 2; ++i) {
        if (marked(effectTable.changedEffects[i], s)) continue;
        // Each effect set is masked with the piecesOnBoard of its own state, since a capture or a
        // drop changes which numbers belong there.
        const PieceMask now = effectTable.effects[s.index()] & piecesOnBoard[i];
        const PieceMask before = prev.effectTable.effects[s.index()] & prev.piecesOnBoard[i];
        if (!(now == before)) {
          if (showError) {
            std::cerr << "changedEffects unset for " << indexToPlayer(i) << "\n"
                      << position_ << move << std::endl;
            std::cerr << s << "\n";
          }
          return false;
        }
      }
    }
  for (int n = 0; n < 40; ++n) {
    // The same question seen from the piece: if the squares covered by n differ between the two
    // states, n has to be in changedPieces.
    const BoardMask now = squaresOf(effectTable, n), before = squaresOf(prev.effectTable, n);
    if (!(now == before) && !effectTable.changedPieces.test(n)) {
      if (showError) {
        report("changedPieces() unset\n");
        std::cerr << n << " " << now << " != " << before << "\n";
      }
      return false;
    }
  }
  for (int n = 0; n < 40; ++n) {
    // The piece that stood on the destination before the move was captured by it, so its change of
    // state is not held against the marks.
    if (prev.position_.pieces[n].square() == move.to()) continue;
    for (int i = 0; i < 2; ++i) {
      if (effectTable.effectedMask[i].test(n) != prev.effectTable.effectedMask[i].test(n) &&
          !effectTable.effectedChanged[i].test(n)) {
        if (showError) {
          std::cerr << "effectedChanged(" << indexToPlayer(i) << ") unset\n"
                    << position_ << move << std::endl;
          std::cerr << n << " " << prev.effectTable.effectedMask[i] << " != " << effectTable.effectedMask[i] << "\n";
        }
        return false;
      }
    }
  }
  return true;
}

// Names the first reason for refusing a move on stderr. Reach is read from the effect table
// instead of walking the squares, so the table has to be up to date. The player comes from the
// move and is not compared with the side to move.
bool NumEffectState::isPossibleMoveVerbose(Move m) const {
  const Position to = m.to(), from = m.from();
  // An off-board destination is represented by PIECE_EDGE, so its index is not used to read the
  // board.
  const Piece target = to.isOnBoard() ? position_.board[to.index()] : PIECE_EDGE;
  const Ptype t = m.ptype();
  const Player c = m.player();
  if (!isValid(c)) {
    std::cerr << " No such piece0 : " << m << std::endl;
    return false;
  }
  if (from.isPieceStand()) {
    if (!target.isEmpty()) {
      std::cerr << "drop on to piece : " << m << std::endl;
      return false;
    }
    // The order of these tests matters: hand counts are indexed by type minus 8, so a promoted
    // type, which lies below 8, has to be rejected before the count is read.
    if (!isBasic(t) || t == KING || countPiecesOnStand(c, t) == 0) {
      std::cerr << c << " don't have : " << t << std::endl;
      return false;
    }
    if (t == PAWN && isPawnMaskSet(c, to.x())) {
      std::cerr << " Double Pawn : " << m << std::endl;
      return false;
    }
    return true;
  }
  const Piece q = from.isOnBoard() ? position_.board[from.index()] : PIECE_EDGE;
  if (!q.isPiece() || q.owner() != c) {
    std::cerr << " No such piece0 : " << m << std::endl;
    return false;
  }
  if (m.isPromotion()) {
    // A promoting move carries the type after promotion. Setting bit 8 gives the basic type, which
    // is what has to stand on the origin square.
    if (q.ptype() != static_cast<Ptype>(static_cast<int>(t) | 8)) {
      std::cerr << " No such piece1  : " << m << std::endl;
      return false;
    }
    if (q.isPromoted()) {
      std::cerr << " can't promote promoted piece : " << m << std::endl;
      return false;
    }
  } else if (q.ptype() != t) {
    std::cerr << " No such piece2  : " << m << std::endl;
    return false;
  }
  if (target.isPiece() && target.owner() == c) {
    std::cerr << " No move on  : " << m << std::endl;
    return false;
  }
  // One bit answers both whether the piece moves that way and whether its line is open, because
  // the effect set holds the numbers of the pieces that reach the square.
  if (!to.isOnBoard() || !effectTable.effects[to.index()].test(q.number())) {
    std::cerr << " No such move2 : " << m << std::endl;
    return false;
  }
  // An empty target becomes PTYPE_EMPTY, so a move that claims a capture on an empty square fails
  // just as one that leaves out a real capture does.
  const Ptype captured = target.isPiece() ? target.ptype() : PTYPE_EMPTY;
  if (captured != m.capturePtype()) {
    std::cerr << " Not such capture : " << m << std::endl << position_;
    return false;
  }
  return true;
}

// Prints the plain position, then the board again with the effect set after each square, then one
// line for each piece in hand.
std::ostream& operator<<(std::ostream& os, const NumEffectState& s) {
  os << s.simpleState();
  for (int y = 1; y <= 9; ++y) {
    os << "P" << y;
    for (int x = 9; x >= 1; --x) {
      const Position p(x, y);
      record::csa::toText(s.pieceAt(p), os);
      os << s.effectSetAt(p);
    }
    os << std::endl;
  }
  for (int n = 0; n < 40; ++n) {
    // The kind comes from the piece number, and a number in neither stand mask prints nothing.
    const Ptype basic = unpromote(PieceNumberPtypeTable[n]);
    if (s.standMask(BLACK).test(n))
      os << "P+00" << record::csa::toText(basic) << std::endl;
    else if (s.standMask(WHITE).test(n))
      os << "P-00" << record::csa::toText(basic) << std::endl;
  }
  return os;
}

}  // namespace kiv::state
