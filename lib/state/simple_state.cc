/*
 * Sets up and changes a position that stores the same facts in several forms: pieces by square,
 * pieces by number, hand masks, hand counts and pawn files. Setup places pieces one at a time and
 * then derives the counts and pawn files in a single recount. After that, makeMove hands each move
 * to one of three routines, which test their arguments before they write and then update every
 * form affected. The derived positions are built as separate objects and finish with the same
 * recount, leaving the source untouched.
 */
#include "state/simple_state.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "core/csa_error.h"
#include "core/csa_text.h"

namespace kiv {

using record::csa::CsaIOError;

std::ostream& operator<<(std::ostream& os, PawnMask m) {
  for (int x = 1; x <= 9; ++x) os << (m.isSet(x) ? '1' : '0');
  return os;
}

// Packs the hand into one integer by adding each count shifted to the field of its type, so an
// empty hand gives 0.
PieceStand::PieceStand(Player p, const state::SimpleState& s) : flags(0) {
  for (Ptype t : PieceStandOrder) flags += static_cast<unsigned>(s.countPiecesOnStand(p, t)) << shift(t);
}

namespace state {

namespace {

constexpr Ptype kEvenGameRow[9] = {LANCE, KNIGHT, SILVER, GOLD, KING, GOLD, SILVER, KNIGHT, LANCE};

// Piece numbers are bits spread over 32-bit words. The kind selects its word and its bits within
// it, and the population count of what remains is the number of such pieces.
int countOfKind(PieceMask m, Ptype t) {
  return __builtin_popcount(m.getWord(static_cast<int>(ptypeTable.maskIndex[t])) & ptypeTable.maskBits[t]);
}

// The hand types that may be dropped (KING is never dropped).
constexpr bool isDropType(Ptype t) { return t >= GOLD && t <= ROOK; }

// Does not return, so the callers can use it as a plain guard without a return statement after it.
[[noreturn]] void refuseMove(const char* what, Move m) {
  std::ostringstream os;
  os << "kiv::SimpleState::" << what << " " << m;
  throw CsaIOError(os.str());
}

[[noreturn]] void refuseSquares(const char* what, Position from, Position to) {
  std::ostringstream os;
  os << "kiv::SimpleState::" << what << " " << from << " " << to;
  throw CsaIOError(os.str());
}

}  // namespace

SimpleState::SimpleState() { resetToEmpty(); }

SimpleState::SimpleState(Handicap h) : SimpleState() { initFromHandicap(h); }

SimpleState::~SimpleState() = default;

// Array cells outside the 9 by 9 squares get PIECE_EDGE, which keeps them distinct from empty
// squares.
void SimpleState::resetBoard() {
  for (unsigned i = 0; i < Position::SIZE; ++i)
    board[i] = Position::isOnBoardValue(i) ? PIECE_EMPTY : PIECE_EDGE;
}

void SimpleState::resetToEmpty() {
  resetBoard();
  for (Piece& p : pieces) p = PIECE_EMPTY;
  standMask_[0] = standMask_[1] = PieceMask();
  pawnMask[0].reset();
  pawnMask[1].reset();
  std::memset(handCount, 0, sizeof(handCount));
  turn_ = BLACK;
  usedMask_ = PieceMask();
}

// The reset comes before the handicap test, so a refused value leaves an existing object empty and
// not as it was.
void SimpleState::initFromHandicap(Handicap h) {
  resetToEmpty();
  if (h != HIRATE) {
    std::cerr << "unsupported handicap\n";
    throw std::runtime_error("unsupported handicap");
  }
  // Numbers are given out in order of placement: BLACK's pawn on file 9 gets the first pawn
  // number, WHITE's on file 9 the second.
  for (int x = 9; x >= 1; --x) {
    setPiece(BLACK, Position(x, 7), PAWN);
    setPiece(WHITE, Position(x, 3), PAWN);
  }
  // Lances, knights, silvers, golds: the piece on file x pairs with 10 - x.
  for (int x = 1; x <= 4; ++x) {
    // For x = 1 this is a lance, placed on files 1 and 9; for x = 4 it is a gold, placed on files
    // 4 and 6.
    const Ptype t = kEvenGameRow[x - 1];
    setPiece(BLACK, Position(x, 9), t);
    setPiece(BLACK, Position(10 - x, 9), t);
    setPiece(WHITE, Position(x, 1), t);
    setPiece(WHITE, Position(10 - x, 1), t);
  }
  setPiece(BLACK, Position(5, 9), KING);
  setPiece(WHITE, Position(5, 1), KING);
  setPiece(BLACK, Position(8, 8), BISHOP);
  setPiece(WHITE, Position(2, 2), BISHOP);
  setPiece(BLACK, Position(2, 8), ROOK);
  setPiece(WHITE, Position(8, 2), ROOK);
  // The hand counts and pawn files are derived only now that every piece is in place.
  recountHandsAndPawnFiles();
}

// Gives the piece the lowest free number of its kind and writes it to the board or the hand mask.
// It leaves handCount alone, which is why a recount has to follow. A refusal is printed as well as
// thrown, and happens before any field changes.
void SimpleState::setPiece(Player p, Position s, Ptype t) {
  const auto refuse = [&](const char* why) {
    std::ostringstream os;
    // Masking with 15 keeps the name lookup within 16 entries even when the refused type is out of
    // range.
    os << "kiv::SimpleState::setPiece! " << why << " " << ptypeTable.name[t & 15] << " " << s << " " << p;
    std::cerr << os.str() << "\n";
    throw CsaIOError(os.str());
  };
  if (!isValid(p) || !isValid(t) || !isPiece(t)) refuse("not a piece");
  // This has to precede the occupancy test, which uses the square as an index into the board.
  if (!s.isValid()) refuse("not a square");
  if (s.isPieceStand() && isPromoted(t)) refuse("promoted piece in hand");
  if (!s.isPieceStand() && !board[s.index()].isEmpty()) refuse("square is not empty");

  int n = -1;
  // A king has one fixed number per side, so a second king for the same side is refused even while
  // the other king's number is free.
  if (t == KING) {
    if (!usedMask_.test(kingNumber(p))) n = kingNumber(p);
  } else {
    for (int i = ptypeTable.begin(t); i < ptypeTable.end(t); ++i)
      if (!usedMask_.test(i)) {
        n = i;
        break;
      }
  }
  if (n < 0) refuse("maybe too many pieces");

  usedMask_.set(n);
  // The piece word holds the square in its low 8 bits, the number from bit 8, the type from bit 16
  // and the owner from bit 20 up. The move routines change pieces by arithmetic on these fields,
  // so the layout has to stay as it is.
  const Piece w = Piece::makeDirect(static_cast<int>(
      (static_cast<unsigned>(t) << 16) | (static_cast<unsigned>(n) << 8) |
      (static_cast<unsigned>(static_cast<int>(p)) << 20) | s.uintValue()));
  pieces[n] = w;
  if (!s.isPieceStand()) {
    board[s.index()] = w;
    // Only an unpromoted pawn occupies its file. A second one on the same file goes unnoticed here
    // and is caught by the recount.
    if (t == PAWN) pawnMask[playerToIndex(p)].set(s.x());
  } else {
    standMask_[playerToIndex(p)].set(n);
  }
}

// Gives every number not yet in use to p, with its kind taken from the number table and the square
// left at 0. Call it after the board pieces are placed and before recountHandsAndPawnFiles, since
// it does not touch the counts.
void SimpleState::putAllRemainingInHand(Player p) {
  const int otherKing = kingNumber(alt(p));
  for (int n = 0; n < 40; ++n) {
    if (usedMask_.test(n)) continue;
    usedMask_.set(n);
    standMask_[playerToIndex(p)].set(n);
    // The opposing king keeps its own side in the piece word, although its number is entered in
    // p's stand mask like the rest.
    const Player owner = n == otherKing ? alt(p) : p;
    pieces[n] = Piece::makeDirect(static_cast<int>((static_cast<unsigned>(n) << 8) |
                                                   (static_cast<unsigned>(PieceNumberPtypeTable[n]) << 16) |
                                                   (static_cast<unsigned>(static_cast<int>(owner)) << 20)));
  }
}

// Rebuilds the hand counts from the stand masks and the pawn files from the piece words, so both
// of those have to be final before the call.
void SimpleState::recountHandsAndPawnFiles() {
  for (Ptype t : PieceStandOrder)
    for (int i = 0; i < 2; ++i) handCount[i][handIndex(t)] = static_cast<int8_t>(countOfKind(standMask_[i], t));
  pawnMask[0].reset();
  pawnMask[1].reset();
  // Pawns have the numbers 0 to 17. A promoted pawn has another type and leaves its file free.
  for (int n = 0; n < 18; ++n) {
    const Piece w = pieces[n];
    if (!w.isOnBoard() || !w.isPiece() || w.ptype() != PAWN) continue;
    PawnMask& mask = pawnMask[playerToIndex(w.owner())];
    const int x = w.square().x();
    // When this throws, the hand counts are already rebuilt but the pawn files hold only the pawns
    // seen so far.
    if (mask.isSet(x)) throw CsaIOError("2FU!");
    mask.set(x);
  }
}

// Moves a piece to an empty square and leaves the turn alone. A capture has to go through
// capturePieceAndMove, because an occupied target is refused here.
void SimpleState::movePieceOnBoard(Position from, Position to, int promoteMask) {
  if (!from.isOnBoard() || !to.isOnBoard()) refuseSquares("movePieceOnBoard! not a board square", from, to);
  const Piece w = board[from.index()];
  if (!w.isPiece() || !board[to.index()].isEmpty())
    refuseSquares("movePieceOnBoard! no piece to move or target occupied", from, to);
  if (promoteMask != 0 && (w.isPromoted() || !canPromote(w.ptype())))
    refuseSquares("movePieceOnBoard! piece cannot promote", from, to);
  // The word already contains the origin square, so adding the difference replaces it: from square
  // value 20 to 19 the word drops by 1. Subtracting promoteMask lowers the type field from the
  // basic type to the promoted one, which is why a piece already promoted has to be refused above.
  const Piece moved = Piece::makeDirect(w.intValue() + static_cast<int>(to.uintValue()) -
                                        static_cast<int>(from.uintValue()) - promoteMask);
  pieces[moved.number()] = moved;
  board[to.index()] = moved;
  board[from.index()] = PIECE_EMPTY;
  // The number identifies a pawn even after its type has become the promoted one. Its file is
  // released so that another pawn can be dropped there; a pawn that does not promote stays on its
  // file and needs no update.
  if (promoteMask != 0 && PieceNumber::isPawn(moved.number())) pawnMask[playerToIndex(w.owner())].clear(from.x());
}

// Drops for the side in turn_, taking the lowest number of that kind in its hand.
void SimpleState::dropPieceFromStand(Position to, Ptype t) {
  if (!to.isOnBoard() || !board[to.index()].isEmpty() || !isValid(t) || !isDropType(t)) {
    std::ostringstream os;
    os << "kiv::SimpleState::dropPieceFromStand! cannot drop " << ptypeTable.name[t & 15] << " on " << to;
    throw CsaIOError(os.str());
  }
  const int pi = playerToIndex(turn_);
  const int word = static_cast<int>(ptypeTable.maskIndex[t]);
  const uint32_t bits = standMask_[pi].getWord(word) & ptypeTable.maskBits[t];
  if (bits == 0) {
    std::ostringstream os;
    os << "kiv::SimpleState::dropPieceFromStand! no " << ptypeTable.name[t] << " in hand";
    throw CsaIOError(os.str());
  }
  // The lowest set bit gives the piece number within its word: bit 6 in word 1 is number 6 + 32 =
  // 38.
  const int n = __builtin_ctz(bits) + 32 * word;
  // A piece in hand has 0 in its square field, so adding the target is enough to place it.
  const Piece w = Piece::makeDirect(pieces[n].intValue() + static_cast<int>(to.uintValue()));
  pieces[n] = w;
  board[to.index()] = w;
  standMask_[pi].reset(n);
  --handCount[pi][handIndex(t)];
  if (t == PAWN) pawnMask[pi].set(to.x());
}

void SimpleState::capturePieceAndMove(Position from, Position to, Piece c, int promoteMask) {
  if (!from.isOnBoard() || !to.isOnBoard()) refuseSquares("capturePieceAndMove! not a board square", from, to);
  const Piece w = board[from.index()];
  // The caller's captured piece has to match the one on the target exactly and belong to the other
  // side.
  if (!w.isPiece() || !c.isPiece() || board[to.index()] != c || c.owner() == w.owner())
    refuseSquares("capturePieceAndMove! nothing to capture", from, to);
  if (c.ptype() == KING) refuseSquares("capturePieceAndMove! a king cannot be captured", from, to);
  if (promoteMask != 0 && (w.isPromoted() || !canPromote(w.ptype())))
    refuseSquares("capturePieceAndMove! piece cannot promote", from, to);
  const Player p = w.owner();
  const int pi = playerToIndex(p);
  standMask_[pi].set(c.number());
  const Piece moved = Piece::makeDirect(w.intValue() + static_cast<int>(to.uintValue()) -
                                        static_cast<int>(from.uintValue()) - promoteMask);
  pieces[moved.number()] = moved;
  board[to.index()] = moved;
  board[from.index()] = PIECE_EMPTY;
  // Clears the square, sets the type bit that makes a promoted type basic again, and flips the
  // owner bits. For example 0x00020500 becomes 0x000A0500 and then 0xFFFA0500.
  pieces[c.number()] =
      Piece::makeDirect(static_cast<int>(((static_cast<unsigned>(c.intValue()) & ~0xFFu) | 0x80000u) ^ 0xFFF00000u));
  // Counts are kept by basic type, so a captured promoted piece has to be converted before it is
  // used as an index.
  ++handCount[pi][handIndex(unpromote(c.ptype()))];
  // A captured promoted pawn needs no update here, because its file was released when it promoted.
  if (c.ptype() == PAWN) pawnMask[playerToIndex(alt(p))].clear(to.x());
  if (promoteMask != 0 && PieceNumber::isPawn(moved.number())) pawnMask[pi].clear(from.x());
}

void SimpleState::makeMove(Move m) {
  // A pass changes nothing but the turn and has to be handled before the test below, which demands
  // a destination on the board.
  if (m.isPass()) {
    turn_ = alt(turn_);
    return;
  }
  if (m.isSpecial() || !m.to().isOnBoard() || !m.from().isValid()) refuseMove("makeMove! not a playable move", m);
  if (m.from().isPieceStand())
    dropPieceFromStand(m.to(), m.ptype());
  else if (board[m.to().index()].isEmpty())
    movePieceOnBoard(m.from(), m.to(), m.promoteMask());
  else
    capturePieceAndMove(m.from(), m.to(), board[m.to().index()], m.promoteMask());
  // The turn changes last because dropPieceFromStand reads turn_ to find the hand. If a routine
  // throws, the turn stays as it was.
  turn_ = alt(turn_);
}

// Compares types and owners but not piece numbers, so two positions are equal even when, say, two
// silvers of one side have exchanged numbers.
bool SimpleState::operator==(const SimpleState& o) const {
  if (turn_ != o.turn_ || pawnMask[0] != o.pawnMask[0] || pawnMask[1] != o.pawnMask[1]) return false;
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) {
      const unsigned i = Position(x, y).index();
      if (board[i].ptypeO() != o.board[i].ptypeO()) return false;
    }
  for (int i = 0; i < 2; ++i)
    for (Ptype t : PieceStandOrder)
      if (handCount[i][handIndex(t)] != o.handCount[i][handIndex(t)]) return false;
  return true;
}

// The derived positions keep every piece number (the two kings excepted in
// turnedAndSwapped, since 30 always belongs to BLACK's king).
SimpleState SimpleState::mirrored() const {
  SimpleState r;
  for (int n = 0; n < 40; ++n) {
    const Piece w = pieces[n];
    if (!w.isPiece()) continue;
    r.usedMask_.set(n);
    if (w.isOnBoard()) {
      const Position s = w.square().flipHorizontal();
      r.pieces[n] = Piece(w.owner(), w.ptype(), n, s);
      r.board[s.index()] = r.pieces[n];
    } else {
      // A piece in hand has no square to reflect, so its word is copied as it is.
      r.pieces[n] = w;
    }
  }
  r.standMask_[0] = standMask_[0];
  r.standMask_[1] = standMask_[1];
  r.turn_ = turn_;
  // Pawns have changed files with their squares, so the pawn files are derived again and not
  // copied.
  r.recountHandsAndPawnFiles();
  return r;
}

// Rotates the board by 180 degrees and exchanges the owners, the hands and the side to move,
// giving the same situation with the colours reversed.
SimpleState SimpleState::turnedAndSwapped() const {
  SimpleState r;
  const auto newNumber = [](int n) { return n == PieceNumber::BLACK_KING ? PieceNumber::WHITE_KING : n == PieceNumber::WHITE_KING ? PieceNumber::BLACK_KING : n; };
  for (int n = 0; n < 40; ++n) {
    const Piece w = pieces[n];
    if (!w.isPiece()) continue;
    const int m = newNumber(n);
    r.usedMask_.set(m);
    const Position s = w.isOnBoard() ? w.square().rotate180() : Position::STAND();
    r.pieces[m] = Piece(alt(w.owner()), w.ptype(), m, s);
    if (w.isOnBoard()) r.board[s.index()] = r.pieces[m];
    // A hand piece moves to the other side's mask under its new number, in step with the owner
    // changed above.
    for (int i = 0; i < 2; ++i)
      if (standMask_[i].test(n)) r.standMask_[1 - i].set(m);
  }
  r.turn_ = alt(turn_);
  r.recountHandsAndPawnFiles();
  return r;
}

// Returns a copy in which one piece of the kind, the lowest numbered, has changed hands. The copy
// is unchanged when the type is not a basic one or the giving hand has none.
SimpleState SimpleState::withHandTransfer(Player from, Player to, Ptype t) const {
  SimpleState r(*this);
  if (!isValid(t) || !isBasic(t)) return r;
  const int word = static_cast<int>(ptypeTable.maskIndex[t]);
  const uint32_t bits = standMask_[playerToIndex(from)].getWord(word) & ptypeTable.maskBits[t];
  if (bits == 0) return r;
  const int n = __builtin_ctz(bits) + 32 * word;
  r.standMask_[playerToIndex(from)].reset(n);
  r.standMask_[playerToIndex(to)].set(n);
  r.pieces[n] = Piece(to, pieces[n].ptype(), n, Position::STAND());
  r.recountHandsAndPawnFiles();
  return r;
}

SimpleState SimpleState::withPieceCaptured(Piece x, Player p) const {
  SimpleState r(*this);
  // The argument has to be the current word of that piece; one from an earlier position, with
  // another square or owner, yields an unchanged copy.
  if (!x.isPiece() || x.number() >= PieceNumber::SIZE || pieces[x.number()] != x) return r;
  const int n = x.number();
  if (x.isOnBoard()) r.board[x.square().index()] = PIECE_EMPTY;
  // The piece may already be in either hand, so both masks are cleared before p's is set;
  // otherwise it could be counted twice.
  r.standMask_[0].reset(n);
  r.standMask_[1].reset(n);
  r.standMask_[playerToIndex(p)].set(n);
  r.pieces[n] = Piece(p, unpromote(x.ptype()), n, Position::STAND());
  r.recountHandsAndPawnFiles();
  return r;
}

bool SimpleState::show() const {
  std::cerr << *this << "\n";
  return std::cerr.good();
}

}  // namespace state

std::ostream& operator<<(std::ostream& os, const state::SimpleState& s) {
  for (int y = 1; y <= 9; ++y) {
    os << "P" << y;
    for (int x = 9; x >= 1; --x) record::csa::toText(s.pieceAt(Position(x, y)), os);
    os << "\n";
  }
  for (Player p : {BLACK, WHITE}) {
    // A side with an empty hand gets no line at all.
    if (PieceStand(p, s).getFlags() == 0) continue;
    os << "P" << (p == BLACK ? "+" : "-");
    for (Ptype t : PieceStandOrder)
      for (int i = 0; i < s.countPiecesOnStand(p, t); ++i) os << "00" << ptypeTable.csaName[t];
    os << "\n";
  }
  return os << (s.turn() == BLACK ? "+" : "-") << "\n";
}

}  // namespace kiv
