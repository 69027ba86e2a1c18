// Every window of the viewer inside its screen's available area, frame
// included: a window that would be larger, or whose minimum would be, is
// made smaller when it is shown (and again once the window manager has put
// its frame around it), and moved so that its frame lies on the screen.
#ifndef KAVREL_GUI_MAIN_SCREEN_FIT_H
#define KAVREL_GUI_MAIN_SCREEN_FIT_H

#include <QtCore/QSize>

class QWidget;

namespace kavrel::gui {

// From now on every window the application shows is kept inside its screen
// (once per process; later calls do nothing).
void fitWindowsToScreen();

// The client size that fits the window's screen with the window's frame.
QSize roomOnScreen(const QWidget* window);

// Makes the window and its minimum no larger than roomOnScreen and moves it
// onto the screen; a maximized, full-screen or minimized window is left to
// the window manager.
void fitToScreen(QWidget* window);

}  // namespace kavrel::gui

#endif
