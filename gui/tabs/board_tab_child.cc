/*
 * Gives the pages with a board their shared display, copy and dialog commands. The board's own
 * state is the position shown, while `initialState` is the one to go back to. Copying with moves,
 * the generated-moves dialog and notifyState() all ask the derived page for its start and moves,
 * so a page changes what they deliver by overriding getStateAndMovesToCurrent(), limit() and
 * nextMove().
 */
#include "tabs/board_tab_child.h"

#include "debug/move_generator_dialog.h"
#include "tabs/window_front.h"
#include "record/csa_notation.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <sstream>

BoardTabChild::BoardTabChild(QWidget* parent, const char* name)
    : TabChild(parent, name), board(nullptr), initialState(kiv::state::HIRATE) {
  board = new kavrel::gui::Board(initialState, this);
  // Only the signal without arguments is passed on here; the one carrying position and moves is
  // emitted by notifyState().
  connect(board, &kavrel::gui::Board::statusChanged, this, qOverload<>(&BoardTabChild::statusChanged));
}

void BoardTabChild::toInitialState() { board->setState(initialState); }

kiv::Player BoardTabChild::turn() const { return board->state.turn(); }

const kiv::state::SimpleState& BoardTabChild::getState() { return board->state; }

void BoardTabChild::toggleOrientation() { board->flip(); }

void BoardTabChild::setSente(bool sente) {
  board->sente = sente;
  board->update();
}

std::string BoardTabChild::csaText(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves) {
  std::ostringstream os;
  os << state;
  for (kiv::Move m : moves) os << kiv::record::csa::toText(m) << "\n";
  return os.str();
}

void BoardTabChild::toClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text, QClipboard::Clipboard);
  if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
}

void BoardTabChild::copy() { toClipboard(QString::fromStdString(csaText(board->state))); }

void BoardTabChild::copyBoardAndMoves() {
  kiv::stl::vector<kiv::Move> moves;
  // `moves` must start empty, because pages append to it. The copied text is then the start
  // followed by the moves, not the position shown.
  const kiv::state::SimpleState start = getStateAndMovesToCurrent(moves);
  toClipboard(QString::fromStdString(csaText(start, moves)));
}

void BoardTabChild::enableEffect(bool on) {
  // effectEnabled() compares with this same 3, so the two must change together.
  board->effectMode = on ? 3 : 0;
  board->update();
}

bool BoardTabChild::effectEnabled() { return board->effectMode == 3; }

QWidget* BoardTabChild::showMoveGenerateDialog(const kiv::state::SimpleState& state,
                                               const kiv::stl::vector<kiv::Move>& moves, QWidget* parent, int limit,
                                               kiv::Move next) {
  auto* dialog = new MoveGeneratorDialog(state, moves, limit, next, parent);
  // The dialog deletes itself on closing, so the returned pointer is good only until then.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  kavrel::gui::showInFront(dialog);
  return dialog;
}

QWidget* BoardTabChild::moveGenerateDialog() {
  kiv::stl::vector<kiv::Move> moves;
  const kiv::state::SimpleState state = getStateAndMovesToCurrent(moves);
  return showMoveGenerateDialog(state, moves, this, limit(), nextMove());
}

QWidget* BoardTabChild::followingMoveGenerateDialog() {
  // The qualified name bypasses virtual dispatch. KifuViewer overrides moveGenerateDialog() to
  // call this method, so a virtual call would recurse without end.
  QWidget* dialog = BoardTabChild::moveGenerateDialog();
  if (auto* generated = qobject_cast<MoveGeneratorDialog*>(dialog))
    connect(this,
            qOverload<kiv::state::SimpleState, kiv::stl::vector<kiv::Move>, int, kiv::Move>(
                &BoardTabChild::statusChanged),
            generated, &MoveGeneratorDialog::setStatus);
  return dialog;
}

void BoardTabChild::notifyState() {
  kiv::stl::vector<kiv::Move> moves;
  const kiv::state::SimpleState state = getStateAndMovesToCurrent(moves);
  const kiv::Move next = nextMove();
  // A dialog from followingMoveGenerateDialog() receives these four values in its setStatus().
  emit statusChanged(state, moves, limit(), next);
}
