#include "main/termination.h"

#include <QtCore/QSocketNotifier>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kavrel::gui {

namespace {

int signalPipe[2] = {-1, -1};
bool running = false;
bool requested = false;

// Only writes to the pipe: the window thread reads it in its event loop.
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
  requested = true;
  if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
}

}  // namespace

void quitOnTerminationSignals() {
  if (signalPipe[0] >= 0 || !qApp) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, quit);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
}

void setEventLoopRunning(bool on) { running = on; }

bool terminationRequested() { return requested; }

}  // namespace kavrel::gui
