// A placeholder page: an empty board that never searches.
#ifndef KAVREL_GUI_TABS_STAND_INS_H
#define KAVREL_GUI_TABS_STAND_INS_H

#include "tabs/board_tab_child.h"

// A board page that shows the starting position and has no moves of its own.
class EmptyBoardTab : public BoardTabChild {
  Q_OBJECT
 public:
  EmptyBoardTab(QWidget* parent = nullptr, const char* name = nullptr);
  void forward() override {}
  void backward() override {}
  void toLastState() override {}
  int moveNumber() const override { return 0; }
  kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>&) override { return initialState; }
};

#endif
