/*
 * Edits a position freely with forty numbered pieces that lie on the board, in a hand or in the
 * reserve. The array pieces is indexed by piece number and board by square; setPieceWord keeps the
 * two in step when a piece enters, leaves or changes on a square. Mouse edits act on release: a
 * drag moves a piece, a click without a drag changes its promotion or owner. toState turns the
 * result into a position by writing CSA text and reading it back, so the CSA reader decides what
 * is acceptable.
 */
#include "board/edit_board2.h"

#include "core/tables.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"

#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include <exception>
#include <sstream>

namespace kavrel::gui {

namespace {

// This square is not a valid one, which is how a waiting piece differs from a piece in hand, whose
// square is Position().
const kiv::Position reserveSquare = kiv::Position::makeDirect(EditBoard2::RESERVE);

bool inReserve(kiv::Piece p) { return p.isPiece() && !p.square().isValid(); }

// The modifiers held after a key event.  Platforms differ in whether the
// event of a modifier key itself reports that modifier; count it as held
// after its press and as released after its release.
Qt::KeyboardModifiers heldModifiers(const QKeyEvent* event, bool press) {
  // If a press of Shift reports no modifier, the code below adds it; if its release still reports
  // Shift, the code removes it. For any other key own stays empty and the reported set is kept.
  Qt::KeyboardModifiers held = event->modifiers();
  Qt::KeyboardModifier own = Qt::NoModifier;
  switch (event->key()) {
    case Qt::Key_Shift: own = Qt::ShiftModifier; break;
    case Qt::Key_Control: own = Qt::ControlModifier; break;
    case Qt::Key_Alt: own = Qt::AltModifier; break;
    case Qt::Key_Meta: own = Qt::MetaModifier; break;
    default: break;
  }
  if (press)
    held |= own;
  else
    held &= ~Qt::KeyboardModifiers(own);
  return held;
}

}  // namespace

EditBoard2::EditBoard2(QWidget* parent) : AbstractBoard(parent), modifiers() {
  for (kiv::Piece& p : board) p = kiv::PIECE_EMPTY;
  // The index must equal the number stored in the word, because edits find a piece's slot through
  // p.number().
  for (int n = 0; n < 40; ++n) pieces[n] = kiv::Piece(kiv::BLACK, kiv::PieceNumberPtypeTable[n], n, reserveSquare);
  // Key events reach only the widget with the focus, and the mouse handlers depend on the
  // modifiers tracked from them.
  setFocusPolicy(Qt::ClickFocus);
}

kiv::Piece EditBoard2::pieceOf(int number) const { return pieces[number]; }

int EditBoard2::countOnStand(kiv::Player player, kiv::Ptype ptype) const {
  int count = 0;
  for (const kiv::Piece& p : pieces)
    if (p.isPiece() && p.square().isPieceStand() && p.owner() == player && p.ptype() == ptype) ++count;
  return count;
}

kiv::Piece EditBoard2::pieceAt(kiv::Position square) const {
  // Values past the table, such as squareAt can give at the board's edge, must not be used as an
  // index.
  if (square.uintValue() >= kiv::Position::SIZE) return kiv::PIECE_EMPTY;
  return board[square.index()];
}

kiv::Piece EditBoard2::reservePiece(kiv::Ptype ptype) const {
  // Waiting pieces are kept unpromoted, so a request for a promoted rook has to look for a rook.
  const kiv::Ptype kind = kiv::unpromote(ptype);
  for (const kiv::Piece& p : pieces)
    if (inReserve(p) && p.ptype() == kind) return p;
  return kiv::PIECE_EMPTY;
}

kiv::Piece EditBoard2::standPiece(kiv::Player player, kiv::Ptype ptype) const {
  for (const kiv::Piece& p : pieces)
    if (p.isPiece() && p.square().isPieceStand() && p.owner() == player && p.ptype() == ptype) return p;
  return kiv::PIECE_EMPTY;
}

void EditBoard2::setPieceWord(int number, kiv::Piece word) {
  const kiv::Piece old = pieces[number];
  // The old square is emptied before the new one is written; in the other order, a change in
  // place, such as a promotion, would erase the piece. The new square must be empty or the piece's
  // own, or another piece would stay in pieces but vanish from board.
  if (old.square().isOnBoard()) board[old.square().index()] = kiv::PIECE_EMPTY;
  pieces[number] = word;
  if (word.square().isOnBoard()) board[word.square().index()] = word;
}

void EditBoard2::setState(const kiv::state::SimpleState& state) {
  for (kiv::Piece& p : board) p = kiv::PIECE_EMPTY;
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = state.pieceOf(n);
    // A piece the position does not use (a problem with fewer pieces) waits
    // in the reserve as a piece of its number's kind.
    if (!p.isPiece() || p.number() != n) {
      pieces[n] = kiv::Piece(kiv::BLACK, kiv::PieceNumberPtypeTable[n], n, reserveSquare);
      continue;
    }
    pieces[n] = p;
    if (p.square().isOnBoard()) board[p.square().index()] = p;
  }
}

std::string EditBoard2::toCsaText() const {
  std::ostringstream text;
  for (int y = 1; y <= 9; ++y) {
    text << 'P' << y;
    // A CSA row lists its squares from file 9 down to file 1.
    for (int x = 9; x >= 1; --x) text << kiv::record::csa::toText(board[kiv::Position(x, y).index()]);
    text << '\n';
  }
  for (kiv::Player player : {kiv::BLACK, kiv::WHITE}) {
    std::string line;
    for (int n = 39; n >= 0; --n) {
      // Hand pieces go out in descending number, each as "00" and its kind; a side with an empty
      // hand gets no line.
      const kiv::Piece p = pieces[n];
      if (p.isPiece() && p.square().isPieceStand() && p.owner() == player)
        line += "00" + kiv::record::csa::toText(p.ptype());
    }
    if (!line.empty()) text << (player == kiv::BLACK ? "P+" : "P-") << line << '\n';
  }
  // BLACK is always to move in the text: setState takes over only the pieces, not the turn.
  text << "+\n";
  return text.str();
}

kiv::state::SimpleState EditBoard2::toState() const {
  bool reserveLeft = false;
  // Waiting pieces do not appear in the CSA text, so they have to be noticed here.
  for (const kiv::Piece& p : pieces) reserveLeft |= inReserve(p);
  try {
    const kiv::record::csa::CsaText reader(toCsaText());
    if (!reserveLeft) return kiv::state::SimpleState(reader.initialEffectState());
    // Pieces left in the reserve are not in play, as in a problem with
    // fewer than 40 pieces.  The record's check wants every piece placed, so
    // check a copy with the unused pieces in a hand and keep the position
    // as it was edited.
    const kiv::state::SimpleState& edited = reader.record().getInitialState();
    kiv::state::SimpleState complete = edited;
    complete.putAllRemainingInHand(kiv::BLACK);
    complete.recountHandsAndPawnFiles();
    if (!complete.checkConsistency(false)) throw kiv::record::csa::CsaIOError("Record: bad initial state");
    // This returns the edited position, not the completed copy, so the waiting pieces do not turn
    // up in BLACK's hand.
    return edited;
  } catch (const std::exception&) {
    // A position that does not read (two pawns on a file, ...) gives the
    // even game.
    return kiv::state::SimpleState(kiv::state::HIRATE);
  }
}

void EditBoard2::clearState() {
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = pieces[n];
    // The owner is kept, and a later drag from the reserve onto the board places the piece for
    // that owner.
    setPieceWord(n, kiv::Piece(p.owner(), kiv::unpromote(p.ptype()), n, reserveSquare));
  }
  repaint();
}

void EditBoard2::reserveToStand(kiv::Player player) {
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = pieces[n];
    // Writing pieces directly is enough here, since neither the reserve nor a hand has an entry in
    // board. Kings stay behind, as they cannot be held in hand.
    if (inReserve(p) && p.ptype() != kiv::KING) pieces[n] = kiv::Piece(player, p.ptype(), n, kiv::Position());
  }
  update();
}

void EditBoard2::placeFromReserve(kiv::Player player, kiv::Ptype ptype, kiv::Position square) {
  const kiv::Piece p = reservePiece(ptype);
  if (!p.isPiece()) return;
  if (!square.isValid()) return;
  // The stand passes this test as well, because only squares on the board are ever filled in.
  if (!board[square.index()].isEmpty()) return;
  if (square.isPieceStand() && ptype == kiv::KING) return;
  // A promoted kind may go straight onto the board, but a piece in hand is always unpromoted.
  const kiv::Ptype placed = square.isPieceStand() ? kiv::unpromote(ptype) : ptype;
  setPieceWord(p.number(), kiv::Piece(player, placed, p.number(), square));
  update();
}

kiv::Piece EditBoard2::pieceAtPixel(int x, int y) const {
  if (x >= 80 && x <= 440 && y >= 40 && y <= 400) {
    const kiv::Position s = squareAt(x, y);
    return s.isOnBoard() ? pieceAt(s) : kiv::PIECE_EMPTY;
  }
  if (x >= 80 && x <= 400 && y >= 400 && y <= 440) {
    if (x <= 120) return reservePiece(kiv::KING);
    // The first cell is the king's, so the index is one less than the cell: x = 250 gives 170 / 40
    // - 1 = 3, silver. At x = 400 it would be 7, past the end of standOrder, hence the strict
    // bound.
    if (x < 400) return reservePiece(standOrder[(x - 80) / 40 - 1]);
    return kiv::PIECE_EMPTY;
  }
  if (x >= 460 && x <= 500 && y >= 80 && y <= 440) {
    const int i = (y - 80) / 40;
    return i <= 6 ? standPiece(kiv::BLACK, standOrder[i]) : kiv::PIECE_EMPTY;
  }
  if (x >= 0 && x <= 40 && y >= 80 && y <= 440) {
    // Counts upward like the drawing: y = 370 gives 0 and y = 130 gives 6; y = 80 gives 7 and y =
    // 400 gives -1, both outside the stand.
    const int j = 9 - y / 40;
    return j >= 0 && j <= 6 ? standPiece(kiv::WHITE, standOrder[j]) : kiv::PIECE_EMPTY;
  }
  return kiv::PIECE_EMPTY;
}

void EditBoard2::mousePressEvent(QMouseEvent* event) {
  // Other buttons and clicks with a modifier start no drag, so the release handles them as changes
  // to the piece under the pointer.
  if (event->button() != Qt::LeftButton || modifiers != Qt::NoModifier) return;
  const QPoint pos = event->position().toPoint();
  draggedPiece = pieceAtPixel(pos.x(), pos.y());
  if (draggedPiece.isPiece()) {
    setCursor(QCursor(pieceImage(draggedPiece), -1, -1));
    update();
  }
}

void EditBoard2::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const kiv::Position s = squareAt(pos.x(), pos.y());
  const kiv::Piece target = s.isOnBoard() ? board[s.index()] : kiv::PIECE_EMPTY;
  if (!draggedPiece.isPiece()) {
    const Qt::MouseButton button = event->button();
    if (button == Qt::MiddleButton || (button == Qt::LeftButton && (modifiers & Qt::ShiftModifier))) {
      const kiv::Ptype t = target.ptype();
      // Gold and king have no promoted side to switch to; the other kinds toggle, so a second
      // click restores the first kind.
      if (target.isPiece() && t != kiv::GOLD && t != kiv::KING) {
        const kiv::Ptype changed = kiv::isPromoted(t) ? kiv::unpromote(t) : kiv::promote(t);
        setPieceWord(target.number(), kiv::Piece(target.owner(), changed, target.number(), s));
      }
    } else if (button == Qt::RightButton) {
      if (target.isPiece())
        setPieceWord(target.number(), kiv::Piece(kiv::alt(target.owner()), target.ptype(), target.number(), s));
    }
  } else {
    // The current word is read by number, in case the piece was changed after the press.
    const kiv::Piece p = pieces[draggedPiece.number()];
    const int n = p.number();
    if (s.isOnBoard() && target.isEmpty()) {
      // A piece moved across the board keeps its promotion; one from a hand or the reserve arrives
      // unpromoted.
      const kiv::Ptype t = p.square().isOnBoard() ? p.ptype() : kiv::unpromote(p.ptype());
      setPieceWord(n, kiv::Piece(p.owner(), t, n, s));
    } else if ((pos.x() >= 460 || pos.x() <= 80) && p.ptype() != kiv::KING) {
      // The side of the release decides the new owner, whatever its height. Drops that match
      // neither case leave the piece where it was, and no drag returns one to the reserve.
      const kiv::Player owner = pos.x() >= 460 ? kiv::BLACK : kiv::WHITE;
      setPieceWord(n, kiv::Piece(owner, kiv::unpromote(p.ptype()), n, kiv::Position()));
    }
  }
  draggedPiece = kiv::PIECE_EMPTY;
  setCursor(QCursor());
  update();
}

// The stored set is replaced on each key event, and the next press or release of the mouse reads
// it.
void EditBoard2::keyPressEvent(QKeyEvent* event) { modifiers = heldModifiers(event, true); }

void EditBoard2::keyReleaseEvent(QKeyEvent* event) { modifiers = heldModifiers(event, false); }

}  // namespace kavrel::gui
