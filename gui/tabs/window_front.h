// Windows the viewer opens for the person come in front of the window they
// belong to, and active. One opened before that window is up (what a record
// named on the command line opens while the main window is being built)
// comes in front once it is, instead of lying below it.
#ifndef KAVREL_GUI_TABS_WINDOW_FRONT_H
#define KAVREL_GUI_TABS_WINDOW_FRONT_H

#include <functional>

class QObject;
class QWidget;

namespace kavrel::gui {

// Runs f at once when widget is null or its window is shown; else from the
// event loop once that window has been shown, and not at all when context
// is gone by then.
void whenWindowUp(QWidget* widget, QObject* context, std::function<void()> f);

// Shows the window in front of the window it belongs to; one that was not
// shown becomes the active window.
void showInFront(QWidget* window);

}  // namespace kavrel::gui

#endif
