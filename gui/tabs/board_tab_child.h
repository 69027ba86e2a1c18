// A tab page with one interactive board: the starting position of its
// moves, the copy commands, the effect display and the status signals.
#ifndef KAVREL_GUI_TABS_BOARD_TAB_CHILD_H
#define KAVREL_GUI_TABS_BOARD_TAB_CHILD_H

#include "board/board.h"
#include "tabs/tab_child.h"

#include <string>

class BoardTabChild : public TabChild {
  Q_OBJECT
 public:
  BoardTabChild(QWidget* parent = nullptr, const char* name = nullptr);

  void toInitialState() override;
  kiv::Player turn() const override;
  const kiv::state::SimpleState& getState() override;
  void toggleOrientation() override;
  void copy() override;
  void copyBoardAndMoves() override;
  void enableEffect(bool on) override;
  bool effectEnabled() override;
  // The generated-moves dialog's limit, unless a page says otherwise.
  static constexpr int DEFAULT_LIMIT = 1000;
  virtual int limit() { return DEFAULT_LIMIT; }
  virtual kiv::Move nextMove() { return kiv::MOVE_INVALID; }

  bool isSente() const { return board->sente; }
  void setSente(bool sente);
  kavrel::gui::Board* boardWidget() const { return board; }

  // The CSA text of a position, optionally followed by one move a line.
  static std::string csaText(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves = {});
  // Puts a text on the clipboard and, where the system has one, the selection.
  static void toClipboard(const QString& text);
  // A new generated-moves dialog on the position the moves lead to, shown
  // in front; freed once closed.
  static QWidget* showMoveGenerateDialog(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves,
                                         QWidget* parent, int limit = DEFAULT_LIMIT, kiv::Move next = kiv::MOVE_INVALID);

 signals:
  void statusChanged();
  void statusChanged(kiv::state::SimpleState state, kiv::stl::vector<kiv::Move> moves, int limit, kiv::Move next);

 public slots:
  QWidget* moveGenerateDialog() override;
  void notifyState();

 protected:
  // The generated-moves dialog, kept in step with the tab's later changes.
  QWidget* followingMoveGenerateDialog();

  kavrel::gui::Board* board;
  kiv::state::SimpleState initialState;
};

#endif
