// The viewer's entry point.
#include "main/main_window.h"
#include "main/termination.h"
#include "main/viewer.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(images);
  kavrel::gui::quitOnTerminationSignals();
  Viewer::setWarner([](QWidget* parent, const QString& title, const QString& text) {
    if (!kavrel::gui::terminationRequested()) Viewer::showWarning(parent, title, text);
  });
  // Declared outside the block so that it outlives the window, which is destroyed at the block's
  // end while app still exists.
  int code = 0;
  {
    MainWindow window(MainWindow::commandLine(argc, argv));
    // A signal during construction skips both show and exec, and the program returns 0.
    if (!kavrel::gui::terminationRequested()) {
      window.show();
      kavrel::gui::setEventLoopRunning(true);
      code = app.exec();
    }
  }
  return code;
}
