// The small form that asks for the game server, user name and password.
#ifndef KAVREL_GUI_NETWORK_LOGIN_FORM_H
#define KAVREL_GUI_NETWORK_LOGIN_FORM_H

#include <QtWidgets/QDialog>

class QLineEdit;

class LoginForm : public QDialog {
  Q_OBJECT
 public:
  explicit LoginForm(QWidget* parent = nullptr);

  QLineEdit* serverField() const { return servername; }
  QLineEdit* userField() const { return username; }
  QLineEdit* passwordField() const { return password; }

 private:
  QLineEdit* servername;
  QLineEdit* username;
  QLineEdit* password;
};

#endif
