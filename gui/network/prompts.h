// The viewer's message boxes. Those of the network tab and the download
// window are behind replaceable functions, so that tests answer them
// without a person. Every box draws its text as plain text: it may quote
// the server, a file or a path.
#ifndef KAVREL_GUI_NETWORK_PROMPTS_H
#define KAVREL_GUI_NETWORK_PROMPTS_H

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace prompts {

// The program's own name, the title of boxes that are not a window's own.
QString programName();

enum class Kind { INFORMATION, WARNING };
using Teller = std::function<void(QWidget* parent, Kind kind, const QString& title, const QString& text)>;
// Answers a yes/no question; true for yes.
using Asker = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;

void setTeller(Teller teller);
void setAsker(Asker asker);

// The box itself, whatever teller is set, with a single OK button; for
// the viewer's own warnings too.
void showBox(QWidget* parent, Kind kind, const QString& title, const QString& text);
// The yes/no box itself, whatever asker is set; no is the default.
bool askBox(QWidget* parent, const QString& title, const QString& text);

void inform(QWidget* parent, const QString& title, const QString& text);
void warn(QWidget* parent, const QString& title, const QString& text);
bool ask(QWidget* parent, const QString& title, const QString& text);

}  // namespace prompts

#endif
