// The viewer's entry point: for now a window with the board on the even
// game, on which the user can play moves.
#include "board/board.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(images);
  QMainWindow window;
  auto* board = new kavrel::gui::Board(kiv::state::SimpleState(kiv::state::HIRATE), &window);
  window.setCentralWidget(board);
  window.setWindowTitle(QStringLiteral("kavrel"));
  window.show();
  return app.exec();
}
