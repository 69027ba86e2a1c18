// The "Edit Board" page: the editing board, a command line for placing
// pieces by typing (+77FU, -ka, 55ry) and three buttons.
#ifndef KAVREL_GUI_TABS_BOARD_EDITOR2_H
#define KAVREL_GUI_TABS_BOARD_EDITOR2_H

#include "board/edit_board2.h"
#include "tabs/tab_child.h"

class QLineEdit;

class BoardEditor2 : public StillTabChild {
  Q_OBJECT
 public:
  explicit BoardEditor2(QWidget* parent = nullptr);

  void setState(const kiv::state::SimpleState& state);

  const kiv::state::SimpleState& getState() override;
  kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) override;

  kavrel::gui::EditBoard2* editingBoard() const { return editBoard; }
  QLineEdit* commandLine() const { return command; }
  kiv::Player commandOwner() const { return owner; }

 private slots:
  void processText();
  void reserveToBlack();
  void reserveToWhite();

 private:
  kiv::state::SimpleState state;
  kiv::Player owner;
  kavrel::gui::EditBoard2* editBoard;
  QLineEdit* command;
};

#endif
