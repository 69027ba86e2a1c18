// Placeholders for the problem tab. They show an empty
// board or nothing at all and never search; each is replaced by its own
// class later.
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

class ProblemAnalyzer : public StillTabChild {
  Q_OBJECT
 public:
  explicit ProblemAnalyzer(QWidget* parent = nullptr, const char* name = nullptr) : StillTabChild(parent, name) {}
  const kiv::state::SimpleState& getState() override { return state; }
  kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>&) override { return state; }
  // No problem directory can be read yet: as if none was chosen.
  bool openProblemDirectory() { return false; }

 signals:
  void statusChanged();

 private:
  kiv::state::SimpleState state{kiv::state::HIRATE};
};

#endif
