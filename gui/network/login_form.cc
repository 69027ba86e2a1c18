/*
 * Builds a login dialog of three label and field rows at fixed pixel positions, with one button
 * that accepts it. The form only collects text: the caller reads the fields through the header's
 * accessors once the dialog ends.
 */
#include "network/login_form.h"

#include "network/network_client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// Looks texts up in the context "NetworkDialog"; tr() would search under LoginForm and miss those
// translations.
QString formText(const char* text) { return QCoreApplication::translate("NetworkDialog", text); }

// The parent owns the label, so callers may ignore the result. It ends at x = 10 + 61 = 71, short
// of the fields at 80.
QLabel* label(QWidget* parent, const char* name, const char* text, int y) {
  auto* l = new QLabel(formText(text), parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(10, y, 61, 20);
  l->setWordWrap(false);
  return l;
}

QLineEdit* field(QWidget* parent, const char* name, const QString& text, int y) {
  auto* f = new QLineEdit(text, parent);
  f->setObjectName(QString::fromLatin1(name));
  f->setGeometry(80, y, 140, 21);
  return f;
}

}  // namespace

LoginForm::LoginForm(QWidget* parent) : QDialog(parent) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("NetworkDialog"));
  resize(376, 138);
  setWindowTitle(formText("Form1"));
  label(this, "textLabel2", "Host", 10);
  label(this, "textLabel2_2", "Username", 50);
  label(this, "textLabel2_3", "Password", 90);
  servername = field(this, "servername", NetworkClient::defaultHost(), 10);
  username = field(this, "username", QString(), 50);
  password = field(this, "password", QString(), 90);
  password->setEchoMode(QLineEdit::Password);
  auto* login = new QPushButton(formText("LOGIN"), this);
  login->setObjectName(QStringLiteral("LOGIN"));
  login->setGeometry(260, 90, 80, 30);
  login->setFont(QFont(QStringLiteral("Courier"), 16));
  login->setDefault(true);
  // Accepts whatever was typed, even empty fields; checking is left to the caller.
  connect(login, &QPushButton::clicked, this, &QDialog::accept);
  QMetaObject::connectSlotsByName(this);
}
