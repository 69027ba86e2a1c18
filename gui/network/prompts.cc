#include "network/prompts.h"

#include <QtWidgets/QMessageBox>

namespace prompts {
namespace {

Teller teller;
Asker asker;

void tell(QWidget* parent, Kind kind, const QString& title, const QString& text) {
  if (teller) {
    teller(parent, kind, title, text);
  } else if (kind == Kind::WARNING) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
  } else {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
  }
}

}  // namespace

QString programName() { return QStringLiteral("kavrel"); }

void setTeller(Teller t) { teller = std::move(t); }
void setAsker(Asker a) { asker = std::move(a); }

void inform(QWidget* parent, const QString& title, const QString& text) { tell(parent, Kind::INFORMATION, title, text); }
void warn(QWidget* parent, const QString& title, const QString& text) { tell(parent, Kind::WARNING, title, text); }

bool ask(QWidget* parent, const QString& title, const QString& text) {
  if (asker) return asker(parent, title, text);
  return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace prompts
