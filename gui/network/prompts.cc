/*
 * Sends notices and yes/no questions either to a function installed beforehand or, while none is
 * installed, to a modal QMessageBox. The calls for notices meet in tell, which picks the route,
 * and ask makes the same choice for questions. The installed functions are shared by the whole
 * program, so replacing one changes the route of later calls everywhere.
 */
#include "network/prompts.h"

#include <QtWidgets/QMessageBox>

namespace prompts {
namespace {

Teller teller;
Asker asker;

// The text of a box may be the server's: it is drawn as the characters it
// is, never read as markup.
QMessageBox::StandardButton showPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton byDefault) {
  QMessageBox box(icon, title, text, buttons, parent);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(byDefault);
  // exec runs an event loop of its own until the box closes, so other slots can run before the
  // caller goes on.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void tell(QWidget* parent, Kind kind, const QString& title, const QString& text) {
  if (teller)
    teller(parent, kind, title, text);
  else
    showBox(parent, kind, title, text);
}

}  // namespace

QString programName() { return QStringLiteral("kavrel"); }

void setTeller(Teller t) { teller = std::move(t); }
void setAsker(Asker a) { asker = std::move(a); }

void showBox(QWidget* parent, Kind kind, const QString& title, const QString& text) {
  showPlain(parent, kind == Kind::WARNING ? QMessageBox::Warning : QMessageBox::Information, title, text,
            QMessageBox::Ok, QMessageBox::Ok);
}

void inform(QWidget* parent, const QString& title, const QString& text) { tell(parent, Kind::INFORMATION, title, text); }
void warn(QWidget* parent, const QString& title, const QString& text) { tell(parent, Kind::WARNING, title, text); }

bool askBox(QWidget* parent, const QString& title, const QString& text) {
  // Escape gives No, as the box's one button of that role.
  return showPlain(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

bool ask(QWidget* parent, const QString& title, const QString& text) {
  if (asker) return asker(parent, title, text);
  return askBox(parent, title, text);
}

}  // namespace prompts
