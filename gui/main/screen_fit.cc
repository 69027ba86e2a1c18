#include "main/screen_fit.h"

#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace kavrel::gui {

namespace {

// The frame the window had when it was last fitted, kept on the window.
const char* const FITTED_FRAME = "kavrelFittedFrame";

QMargins frameMargins(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

QRect asRect(const QMargins& m) { return QRect(m.left(), m.top(), m.right(), m.bottom()); }

// Windows a person moves and sizes: not menus, tool tips and the like.
bool isFitted(const QWidget* w) {
  if (!w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

bool exceeds(const QSize& size, const QSize& room) {
  return size.width() > room.width() || size.height() > room.height();
}

class ScreenFitter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) return false;
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || !isFitted(w)) return false;
    if (type == QEvent::Show) {
      fitToScreen(w);
    } else if (type == QEvent::Resize) {
      // A layout may grow the window for a larger minimum.
      if (exceeds(w->size(), roomOnScreen(w))) fitToScreen(w);
    } else if (event->spontaneous() && w->isVisible() &&
               w->property(FITTED_FRAME).toRect() != asRect(frameMargins(w))) {
      // The window manager has put its frame around the window.
      fitToScreen(w);
    }
    return false;
  }
};

}  // namespace

void fitWindowsToScreen() {
  static ScreenFitter* fitter = nullptr;
  if (fitter || !qApp) return;
  fitter = new ScreenFitter(qApp);
  qApp->installEventFilter(fitter);
}

QSize roomOnScreen(const QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const QRect area = screen->availableGeometry();
  const QMargins m = frameMargins(window);
  return QSize(std::max(1, area.width() - m.left() - m.right()), std::max(1, area.height() - m.top() - m.bottom()));
}

void fitToScreen(QWidget* window) {
  if (window->isMaximized() || window->isFullScreen() || window->isMinimized()) return;
  const QScreen* screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QMargins m = frameMargins(window);
  window->setProperty(FITTED_FRAME, asRect(m));
  const QSize room = roomOnScreen(window);
  // A minimum the screen cannot hold: the layout's content is squeezed, a
  // scroll area in it scrolls.
  const QSize minimum = window->minimumSize();
  if (exceeds(minimum, room)) window->setMinimumSize(minimum.boundedTo(room));
  const QSize size = window->size().boundedTo(room);
  if (size != window->size()) window->resize(size);
  const QRect area = screen->availableGeometry();
  const QRect frame(window->pos(), size.grownBy(m));
  const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
  const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
  if (x != frame.x() || y != frame.y()) window->move(x, y);
}

}  // namespace kavrel::gui
