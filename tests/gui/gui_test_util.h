// Helpers shared by the widget tests.
#ifndef KAVREL_TESTS_GUI_GUI_TEST_UTIL_H
#define KAVREL_TESTS_GUI_GUI_TEST_UTIL_H

#include "move_generator/legal_moves.h"
#include "record/csa_notation.h"
#include "state/num_effect_state.h"
#include "state/simple_state.h"

#include "support/legal_move.h"

#include "analysis/move_tree.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPoint>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace gui_test {

// The given CSA moves of the even game, read one after the other.
inline std::vector<kiv::Move> csaMoves(std::initializer_list<const char*> texts) {
  kiv::state::SimpleState state(kiv::state::HIRATE);
  std::vector<kiv::Move> moves;
  for (const char* t : texts) {
    moves.push_back(kiv::record::csa::strToMove(t, state));
    state.makeMove(moves.back());
  }
  return moves;
}

// The even game after the given CSA moves.
inline kiv::state::SimpleState afterMoves(std::initializer_list<const char*> moves) {
  kiv::state::SimpleState state(kiv::state::HIRATE);
  for (const char* m : moves) state.makeMove(kiv::record::csa::strToMove(m, state));
  return state;
}

struct Placed {
  kiv::Player owner;
  int x, y;  // 0, 0: in hand
  kiv::Ptype ptype;
};

// A position holding these pieces and, when rest is given, every unused piece
// in that player's hand.
inline kiv::state::SimpleState placedPosition(std::initializer_list<Placed> placed, const kiv::Player* rest,
                                              kiv::Player turn) {
  kiv::state::SimpleState state;
  state.resetToEmpty();
  for (const Placed& p : placed)
    state.setPiece(p.owner, p.x == 0 ? kiv::Position() : kiv::Position(p.x, p.y), p.ptype);
  if (rest) state.putAllRemainingInHand(*rest);
  state.recountHandsAndPawnFiles();
  state.setTurn(turn);
  return state;
}

// A position holding exactly these pieces; the other piece numbers stay unused.
inline kiv::state::SimpleState position(std::initializer_list<Placed> placed, kiv::Player turn = kiv::BLACK) {
  return placedPosition(placed, nullptr, turn);
}

// The same with every unused piece in one player's hand.
inline kiv::state::SimpleState positionWithRestInHand(std::initializer_list<Placed> placed, kiv::Player rest,
                                                      kiv::Player turn = kiv::BLACK) {
  return placedPosition(placed, &rest, turn);
}

// m is one of the position's legal moves.
inline bool isLegal(const kiv::state::NumEffectState& state, kiv::Move m) { return kiv::test::isLegalMove(state, m); }

// What f writes to standard error (through std::cerr).
template <class F>
std::string errorOutput(F f) {
  std::ostringstream captured;
  std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
  f();
  std::cerr.rdbuf(old);
  return captured.str();
}

// The columns of a shown tree whose header or items in view the column
// cuts, as Qt itself measures them; empty when every text is whole.
inline std::vector<int> cutColumns(QTreeWidget& tree) {
  std::vector<int> cut;
  for (int c = 0; c < tree.columnCount(); ++c)
    // sizeHintForColumn is public in the base class.
    if (tree.columnWidth(c) < std::max(tree.header()->sectionSizeHint(c), static_cast<QAbstractItemView&>(tree).sizeHintForColumn(c))) cut.push_back(c);
  return cut;
}

// Runs the event loop until done() holds or the time has passed; whether it
// holds. (QtTest's QTRY macros would only return from a GoogleTest test.)
template <class Done>
bool waitFor(Done done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return done();
    QTest::qWait(10);
  }
  return true;
}

// Runs act once, as soon as ready() holds; looked at every 10 ms while the
// event loop runs.
class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> act) {
    QObject::connect(&timer, &QTimer::timeout, [this, ready = std::move(ready), act = std::move(act)] {
      if (!ready()) return;
      timer.stop();
      act();
    });
    timer.start(10);
  }
  // Still waiting.
  bool pending() const { return timer.isActive(); }

 private:
  QTimer timer;
};

struct LoopEnd {
  int code;
  qint64 milliseconds;
};

// Runs the application's event loop until something ends it: its exit code
// and how long it ran. Should nothing end it, every window is closed (which
// stops an analysis that runs in one) and the loop ends with 1 after
// `failsafe` milliseconds.
inline LoopEnd runEventLoop(int failsafe) {
  QTimer stop;
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, [] {
    QApplication::closeAllWindows();
    QApplication::exit(1);
  });
  stop.start(failsafe);
  QElapsedTimer clock;
  clock.start();
  const int code = QApplication::exec();
  return {code, clock.elapsed()};
}

// "Expand All" on the tree's selected item, run to its end.
inline void expandAllNow(MoveTree& tree) {
  tree.expandAll();
  while (tree.expanding()) QCoreApplication::processEvents();
}

// Centre pixel of a square in the normal (sente) view.
inline QPoint centre(int x, int y, bool flipped = false) {
  if (flipped) {
    x = 10 - x;
    y = 10 - y;
  }
  return QPoint(440 - 40 * x + 20, 40 * y + 20);
}

}  // namespace gui_test

#endif
