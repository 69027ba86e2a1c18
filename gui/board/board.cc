/*
 * Lets the user play legal moves by dragging pieces, and paints the position, on request over
 * squares shaded by effects. A press stores a piece of the side to move in draggedPiece; the
 * release builds a plain and a promoting move, tests them with isLegal and passes at most one to
 * move(), which plays it and emits the signals. move() does not call isLegal itself: that check
 * belongs to the mouse path. setState replaces the position without emitting moved.
 */
#include "board/board.h"

#include "move_generator/legal_moves.h"
#include "record/record.h"
#include "state/num_effect_state.h"

#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtWidgets/QMessageBox>

namespace kavrel::gui {

namespace {

// Rank 1 is the far edge for BLACK, so BLACK promotes on ranks 1 to 3 and WHITE on 7 to 9.
bool inPromotionZone(kiv::Position s, kiv::Player p) {
  const int rank = s.y();
  return p == kiv::BLACK ? (rank >= 1 && rank <= 3) : (rank >= 7 && rank <= 9);
}

// Gold, king and pieces already promoted have no promoting move.
bool mayPromote(kiv::Ptype t) {
  return t == kiv::PAWN || t == kiv::LANCE || t == kiv::KNIGHT || t == kiv::SILVER || t == kiv::BISHOP ||
         t == kiv::ROOK;
}

// Each effect darkens a channel by 16: 2 effects give 223, 15 give 15, and more give 0 instead of
// a negative value.
int effectShade(int n) { return n <= 15 ? 255 - 16 * n : 0; }

// The rules checkMoveValidity leaves out: the mover's king is not left
// attacked, and a pawn drop does not mate.
bool keepsTheKingRules(const kiv::state::SimpleState& state, kiv::Move m) {
  const kiv::Player p = m.player();
  // Whether the king is left attacked shows only after the move, so it is played on a copy and the
  // caller's position stays untouched.
  kiv::state::SimpleState after = state;
  if (!kiv::record::playRecordMove(after, m)) return false;
  if (kiv::state::NumEffectState(after).inCheck(p)) return false;
  // The mate test takes the position before the drop. It needs the other king on the board;
  // without one the drop cannot mate and passes.
  if (m.isDrop() && m.ptype() == kiv::PAWN && state.kingSquare(kiv::alt(p)).isOnBoard()) {
    const kiv::state::NumEffectState now(state);
    return p == kiv::BLACK ? !kiv::move_generator::isPawnDropCheckmate<kiv::BLACK>(now, m.to())
                           : !kiv::move_generator::isPawnDropCheckmate<kiv::WHITE>(now, m.to());
  }
  return true;
}

// The validity check runs first, so the copy and the effect counts are made only for moves that
// pass it.
bool isLegal(const kiv::state::SimpleState& state, kiv::Move m) {
  return state.checkMoveValidity(m, false) && keepsTheKingRules(state, m);
}

bool defaultAsker(QWidget* parent) {
  return QMessageBox::question(parent, QStringLiteral("Promote"), QStringLiteral("Promote?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

// Registers the types of the board's signals and slots for queued use.
const int registeredTypes = [] {
  qRegisterMetaType<kiv::Move>("kiv::Move");
  qRegisterMetaType<kiv::state::SimpleState>("kiv::state::SimpleState");
  return 0;
}();

}  // namespace

Board::PromotionAsker Board::promotionAsker;

void Board::setPromotionAsker(PromotionAsker asker) { promotionAsker = std::move(asker); }

// One asker serves all boards; setting an empty function brings the question box back.
bool Board::askPromotion(QWidget* parent) { return promotionAsker ? promotionAsker(parent) : defaultAsker(parent); }

Board::Board(const kiv::state::SimpleState& s, QWidget* parent)
    : AbstractBoard(parent), sente(true), state(s), allowMoves(true), effectMode(0) {
  QPalette pal = palette();
  pal.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(245, 245, 153)));
  setPalette(pal);
  // Without this Qt would not fill the widget with the palette's window colour, and drawBoard
  // paints no background of its own.
  setAutoFillBackground(true);
  // Its size hint, as far as the window is tall enough (minimumSizeHint).
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
}

kiv::Piece Board::pieceOf(int number) const { return state.pieceOf(number); }

int Board::countOnStand(kiv::Player player, kiv::Ptype ptype) const {
  return state.countPiecesOnStand(player, kiv::unpromote(ptype));
}

kiv::Piece Board::pieceAt(kiv::Position square) const { return state.pieceAt(square); }

kiv::Piece Board::reservePiece(kiv::Ptype) const { return kiv::PIECE_EMPTY; }

kiv::Piece Board::standPiece(kiv::Player player, kiv::Ptype ptype) const {
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = state.pieceOf(n);
    if (p.isPiece() && p.square().isPieceStand() && p.owner() == player && p.ptype() == ptype) return p;
  }
  return kiv::PIECE_EMPTY;
}

void Board::flip() {
  sente = !sente;
  update();
}

QColor Board::effectColor(int b, int w, int mode) {
  // BLACK's effects lower red, WHITE's lower blue and both lower green: b = 2 and w = 1 give (223,
  // 207, 239).
  int red = effectShade(b), green = effectShade(b + w), blue = effectShade(w);
  if (mode == 1) blue = 255;
  if (mode == 2) red = 255;
  return QColor(red, green, blue, 255);
}

void Board::move(kiv::Move m) {
  // Special move words stand for no board move; a move that the position
  // cannot hold leaves the position as it was.  Both emit nothing.
  if (m.isSpecial()) return;
  kiv::state::SimpleState next = state;
  if (!kiv::record::playRecordMove(next, m)) return;
  // Stored before the signals go out, so a slot that reads state sees the position after the move.
  state = next;
  emit moved(m);
  emit statusChanged();
  update();
}

void Board::setState(kiv::state::SimpleState s) {
  // An equal position emits nothing, so a slot that sets the same position back ends here.
  if (s == state) return;
  state = s;
  update();
  emit statusChanged();
}

void Board::mousePressEvent(QMouseEvent* event) {
  if (!allowMoves) return;
  const QPoint pos = event->position().toPoint();
  const kiv::Position s = squareAt(pos.x(), pos.y());
  if (!s.isValid()) return;
  const kiv::Player turn = state.turn();
  kiv::Piece picked = kiv::PIECE_EMPTY;
  if (s.isOnBoard()) {
    const kiv::Piece p = pieceAt(s);
    if (p.isPiece() && p.owner() == turn) picked = p;
  } else {
    // BLACK's stand is on the right unless the board is flipped. Only the mover's stand is tested,
    // so a click on the other one picks nothing.
    const bool rightStand = (turn == kiv::BLACK) == sente;
    int row = -1;
    if (rightStand) {
      if (pos.x() >= 460 && pos.x() <= 500) row = (pos.y() - 80) / 40;
    } else {
      // Rows run upward here, as drawBoard paints them: y = 370 gives 9 - 9 = 0, the rook, and y =
      // 130 gives 6, the pawn.
      if (pos.x() >= 0 && pos.x() <= 40) row = 9 - pos.y() / 40;
    }
    if (row >= 0 && row <= 6) {
      const kiv::Ptype kind = standOrder[row];
      for (int n = 0; n < 40; ++n) {
        const kiv::Piece p = state.pieceOf(n);
        if (p.isPiece() && p.ptype() == kind && p.square().isPieceStand() && p.owner() == turn) {
          picked = p;
          break;
        }
      }
    }
  }
  if (!picked.isPiece()) return;
  draggedPiece = picked;
  // With a hot spot of -1, -1 Qt centres the picture on the pointer.
  setCursor(QCursor(pieceImage(picked), -1, -1));
  update();
}

void Board::mouseReleaseEvent(QMouseEvent* event) {
  if (draggedPiece.isPiece()) {
    const QPoint pos = event->position().toPoint();
    const kiv::Position d = squareAt(pos.x(), pos.y());
    const kiv::Piece dragged = draggedPiece;
    if (d.isOnBoard() && pieceAt(d).ptype() != kiv::KING) {
      const kiv::Player turn = state.turn();
      const kiv::Piece target = pieceAt(d);
      const kiv::Ptype captured = target.isPiece() ? target.ptype() : kiv::PTYPE_EMPTY;
      const kiv::Position from = dragged.square();
      const kiv::Ptype ptype = dragged.ptype();
      const kiv::Move plain(from, d, ptype, captured, false, turn);
      const bool plainValid = isLegal(state, plain);
      bool promoteValid = false;
      kiv::Move promoting = plain;
      // Both entering and leaving the zone allow promotion, while a piece from the stand cannot
      // promote. The promoting move carries the kind the piece has after the move.
      if (mayPromote(ptype) && from.isOnBoard() && (inPromotionZone(d, turn) || inPromotionZone(from, turn))) {
        promoting = kiv::Move(from, d, kiv::promote(ptype), captured, true, turn);
        promoteValid = isLegal(state, promoting);
      }
      // The user is asked only when both moves are legal; a single legal one is played at once,
      // and with none the piece goes back.
      if (promoteValid && plainValid)
        move(askPromotion(this) ? promoting : plain);
      else if (promoteValid)
        move(promoting);
      else if (plainValid)
        move(plain);
    }
  }
  // Cleared on every release, played or not; otherwise the drawing would keep hiding the piece.
  draggedPiece = kiv::PIECE_EMPTY;
  setCursor(QCursor());
  update();
}

void Board::paintEvent(QPaintEvent* event) {
  if (effectMode != 0) {
    const kiv::state::NumEffectState effects(state);
    QPainter painter(this);
    for (int x = 1; x <= 9; ++x)
      for (int y = 1; y <= 9; ++y) {
        const kiv::Position s(x, y);
        const int b = effects.countEffect(kiv::BLACK, s), w = effects.countEffect(kiv::WHITE, s);
        const QPoint origin = squareOrigin(s);
        painter.fillRect(origin.x(), origin.y(), 40, 40, QBrush(effectColor(b, w, effectMode)));
      }
    // Qt allows one active painter per widget, so this one must end before the base class opens
    // its own and draws grid and pieces over the colours.
    painter.end();
  }
  AbstractBoard::paintEvent(event);
}

}  // namespace kavrel::gui
