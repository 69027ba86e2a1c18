// The terminate and interrupt signals end the program as Quit does, so that
// it ends through its event loop and frees what it holds.
#ifndef KAVREL_GUI_MAIN_TERMINATION_H
#define KAVREL_GUI_MAIN_TERMINATION_H

namespace kavrel::gui {

// Handles SIGTERM and SIGINT from now on; the application object must exist.
void quitOnTerminationSignals();
// The event loop runs (true) or has not started yet. Before it runs, a
// signal closes the box that start-up shows, and no more are shown.
void setEventLoopRunning(bool running);
// A signal came before the event loop ran: the program is to end at once.
bool terminationRequested();

}  // namespace kavrel::gui

#endif
