// The viewer's entry point.
#include "main/main_window.h"
#include "main/viewer.h"

#include <QtCore/QSocketNotifier>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMessageBox>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// The event loop has started; before it, start-up may show message boxes.
bool running = false;
bool quitRequested = false;

// A terminate or interrupt signal closes the window as Quit does, so that
// the program ends through its event loop and frees what it holds.
void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

void quit() {
  char c;
  [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &c, 1);
  if (running) {
    QApplication::quit();
    return;
  }
  // A box of the start-up (a file on the command line that cannot be read)
  // runs its own loop, which quit does not end: close it, show no more and
  // end before the event loop.
  quitRequested = true;
  if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(images);
  QSocketNotifier* notifier = nullptr;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
  }
  Viewer::setWarner([](QWidget* parent, const QString& title, const QString& text) {
    if (!quitRequested) QMessageBox::warning(parent, title, text, QMessageBox::Ok);
  });
  int code = 0;
  {
    MainWindow window(QApplication::arguments());
    if (!quitRequested) {
      window.show();
      running = true;
      code = app.exec();
    }
  }
  return code;
}
