#include "tabs/window_front.h"

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace kavrel::gui {

namespace {

// Waits on a window for its first showing, then runs its function from the
// event loop, after the window's own showing is done. A child of the
// context, it goes with it.
class ShowWaiter : public QObject {
 public:
  ShowWaiter(QObject* context, std::function<void()> f) : QObject(context), f(std::move(f)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, parent(), std::move(f));
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> f;
};

}  // namespace

void whenWindowUp(QWidget* widget, QObject* context, std::function<void()> f) {
  QWidget* window = widget ? widget->window() : nullptr;
  if (!window || window->isVisible()) {
    f();
    return;
  }
  window->installEventFilter(new ShowWaiter(context, std::move(f)));
}

void showInFront(QWidget* window) {
  const bool fresh = !window->isVisible();
  window->show();
  whenWindowUp(window->parentWidget(), window, [window, fresh] {
    if (!window->isVisible()) return;
    window->raise();
    if (fresh) window->activateWindow();
  });
}

}  // namespace kavrel::gui
