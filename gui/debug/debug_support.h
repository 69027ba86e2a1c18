// What the evaluation dialogs share: the shown position rebuilt from a
// tab's starting position and moves, the test for a position they can
// evaluate, the one-time loading of the progress evaluation's table, and
// dialogs that follow a tab only while they are shown.
#ifndef KAVREL_GUI_DEBUG_DEBUG_SUPPORT_H
#define KAVREL_GUI_DEBUG_DEBUG_SUPPORT_H

#include "board/move_vector_type.h"
#include "state/num_effect_state.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTableView>

#include <optional>

namespace kavrel::gui {

// The text of every figure that cannot be computed.
inline QString notAvailable() { return QStringLiteral("n/a"); }

// The position after the moves, each played on `start` in turn (a pass only
// changes the side to move); the replay ends before MOVE_INVALID or
// MOVE_DECLARE_WIN. Empty when a move does not fit the position.
std::optional<kiv::state::NumEffectState> replayMoves(const kiv::state::SimpleState& start,
                                                      const kiv::stl::vector<kiv::Move>& moves,
                                                      kiv::stl::vector<kiv::Move>* played = nullptr);

bool hasBothKings(const kiv::state::SimpleState& state);

// Plays the moves on `position` in turn (a pass only changes the side to
// move), up to MOVE_INVALID or MOVE_DECLARE_WIN or a move that does not fit
// the position reached; returns how many were played. For a move that did
// not fit, `refusal` gets a sentence naming it; else it is emptied.
size_t playFittingMoves(kiv::state::SimpleState& position, const kiv::stl::vector<kiv::Move>& moves,
                        QString* refusal);
// "Move N (text) does not fit its position", N counting from 1.
QString unfitMoveText(size_t index, kiv::Move move);

// Loads the piece-pair table of the progress evaluation on the first call
// (the viewer may have loaded it already); false while it cannot be read.
bool progressEvaluationReady();
// Why the progress evaluation cannot be used, naming its data file; empty
// when it is ready.
QString progressEvaluationProblem();
// The same for the learned evaluation's weights and the progress weights.
bool learnedEvaluationReady();

// A table view that asks for room for its whole table (columns as they are
// sized, every row), up to the part of a small screen a dialog may take.
class FittingTableView : public QTableView {
 public:
  using QTableView::QTableView;
  QSize sizeHint() const override;
};

// A dialog that follows a tab: a change that arrives while it is hidden is
// kept and computed once the dialog is shown again.
class FollowingDialog : public QDialog {
 public:
  explicit FollowingDialog(QWidget* parent = nullptr, const char* name = nullptr);
  // A change is waiting for the dialog to be shown.
  bool isStale() const { return stale; }

 protected:
  // Runs refresh now when the dialog is visible, else when it is shown.
  void refreshWhenShown();
  virtual void refresh() = 0;
  void showEvent(QShowEvent* event) override;

  // The dialog's layout: the content above an "&OK" button that hides it.
  void stackAboveOk(QWidget* content);

  // Keeps a tab's starting position and the moves to its shown position,
  // then refreshes when shown.
  void follow(const kiv::state::SimpleState& start, const kiv::stl::vector<kiv::Move>& moves);
  // The position at the end of the kept line; an empty board (no kings)
  // when the line does not fit its position.
  kiv::state::SimpleState shownPosition() const;

 private:
  bool stale = false;
  bool fitted = false;
  kiv::state::SimpleState lineStart;
  kiv::stl::vector<kiv::Move> line;
};

}  // namespace kavrel::gui

#endif
