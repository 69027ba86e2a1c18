// The interface of every page of the tab container.  The container never
// looks inside a page: it calls these operations on the current one.
#ifndef KAVREL_GUI_TABS_TAB_CHILD_H
#define KAVREL_GUI_TABS_TAB_CHILD_H

#include "board/move_vector_type.h"
#include "state/simple_state.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

class TabChild : public QWidget {
 public:
  explicit TabChild(QWidget* parent = nullptr, const char* name = nullptr) : QWidget(parent) {
    if (name) setObjectName(QString::fromLatin1(name));
  }

  virtual void forward() = 0;
  virtual void backward() = 0;
  virtual void toInitialState() = 0;
  virtual void toLastState() = 0;
  virtual int moveNumber() const = 0;
  virtual kiv::Player turn() const = 0;
  virtual const kiv::state::SimpleState& getState() = 0;
  virtual void toggleOrientation() = 0;
  // The page's starting position; replaying the appended moves from it
  // gives the displayed position.
  virtual kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) = 0;
  virtual QString getFilename() { return QString(); }
  virtual void copy() {}
  virtual void copyBoardAndMoves() {}
  virtual void enableEffect(bool on) {}
  virtual bool effectEnabled() { return false; }
  virtual QWidget* moveGenerateDialog() = 0;
};

// A page without moves to walk through: the navigation commands do nothing,
// the move number is 0, BLACK is to move, and no dialog follows it.
class StillTabChild : public TabChild {
 public:
  using TabChild::TabChild;

  void forward() override {}
  void backward() override {}
  void toInitialState() override {}
  void toLastState() override {}
  int moveNumber() const override { return 0; }
  kiv::Player turn() const override { return kiv::BLACK; }
  void toggleOrientation() override {}
  QWidget* moveGenerateDialog() override { return nullptr; }
};

#endif
