#include "network/network_client.h"

#include "board/move_text.h"
#include "network/game_server_connection.h"
#include "network/prompts.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

namespace {

const char* const NOT_LOGGED_IN = "(Not logged in)";

void setBackground(QLineEdit* field, const QColor& colour) {
  QPalette palette = field->palette();
  palette.setBrush(QPalette::All, field->backgroundRole(), QBrush(colour));
  field->setPalette(palette);
}

void notLoggedIn(QComboBox* box) {
  box->clear();
  box->addItem(QString::fromLatin1(NOT_LOGGED_IN));
}

}  // namespace

QString NetworkClient::defaultHost() { return QStringLiteral("localhost:4081"); }

NetworkClient::NetworkClient(QWidget* parent) : QWidget(parent), server(new GameServerConnection(this)) {
  auto* layout = new QVBoxLayout(this);
  // The tab's own layout gives the margins.
  layout->setContentsMargins(0, 0, 0, 0);

  // A labelled list that starts with the not-logged-in entry.
  auto listRow = [this, layout](const QString& label, const char* name) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, this));
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    // Long game names must not widen the tab, and with it the window.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(16);
    notLoggedIn(box);
    row->addWidget(box, 1);
    layout->addLayout(row);
    return box;
  };
  userList = listRow(tr("USERS:"), "Users");
  gameList = listRow(tr("GAMES:"), "Games");

  auto* buttonRow = new QHBoxLayout;
  updateButton = new QPushButton(tr("UPDATE"), this);
  showButton = new QPushButton(tr("SHOW"), this);
  monitorBox = new QCheckBox(QStringLiteral("MONITOR"), this);
  buttonRow->addWidget(updateButton);
  buttonRow->addWidget(showButton);
  buttonRow->addWidget(monitorBox);
  layout->addLayout(buttonRow);

  messageView = new QTextEdit(this);
  messageView->setReadOnly(true);
  // Nothing is undone here: the view holds only the lines it shows.
  messageView->setUndoRedoEnabled(false);
  layout->addWidget(messageView);

  auto* hostRow = new QHBoxLayout;
  hostRow->addWidget(new QLabel(tr("HOST:"), this));
  hostEdit = new QLineEdit(defaultHost(), this);
  hostEdit->setMinimumWidth(180);
  userEdit = new QLineEdit(qEnvironmentVariable("USER"), this);
  passwordEdit = new QLineEdit(this);
  passwordEdit->setEchoMode(QLineEdit::Password);
  openButton = new QPushButton(tr(" OPEN "), this);
  hostRow->addWidget(hostEdit);
  layout->addLayout(hostRow);
  // The name, password and button go below the host: one row of all five
  // would make the tab wider than the window.
  auto* loginRow = new QHBoxLayout;
  loginRow->addWidget(userEdit);
  loginRow->addWidget(passwordEdit);
  loginRow->addWidget(openButton);
  layout->addLayout(loginRow);

  plainTextNote = new QLabel(tr("The connection is not encrypted: the password goes to the server as plain text."), this);
  plainTextNote->setWordWrap(true);
  layout->addWidget(plainTextNote);

  auto* chatRow = new QHBoxLayout;
  chatRow->addWidget(new QLabel(tr("CHAT:"), this));
  chatEdit = new QLineEdit(this);
  auto* sendButton = new QPushButton(tr("SEND"), this);
  chatRow->addWidget(chatEdit);
  chatRow->addWidget(sendButton);
  layout->addLayout(chatRow);

  normalLook();

  connect(this, &NetworkClient::gotWho, this, &NetworkClient::update_who);
  connect(this, &NetworkClient::gotGames, this, &NetworkClient::update_games);
  connect(updateButton, &QPushButton::clicked, this, &NetworkClient::updateList);
  connect(showButton, &QPushButton::clicked, this, &NetworkClient::show_game);
  connect(monitorBox, &QCheckBox::clicked, this, &NetworkClient::monitor_game);
  for (QLineEdit* field : {hostEdit, userEdit, passwordEdit})
    connect(field, &QLineEdit::returnPressed, this, &NetworkClient::toggleConnection);
  connect(openButton, &QPushButton::clicked, this, &NetworkClient::toggleConnection);
  connect(chatEdit, &QLineEdit::returnPressed, this, &NetworkClient::send_chat);
  connect(sendButton, &QPushButton::clicked, this, &NetworkClient::send_chat);

  connect(server, &GameServerConnection::message, this, &NetworkClient::show_message);
  connect(server, &GameServerConnection::gotWho, this, &NetworkClient::gotWho);
  connect(server, &GameServerConnection::gotGames, this, &NetworkClient::gotGames);
  connect(server, &GameServerConnection::gotBoard, this, &NetworkClient::gotBoard);
  connect(server, &GameServerConnection::gotLastMove, this, &NetworkClient::gotLastMove);
  connect(server, &GameServerConnection::chatReceived, this, &NetworkClient::chatReceived);
  connect(server, &GameServerConnection::opened, this, &NetworkClient::connectedLook);
  connect(server, &GameServerConnection::closed, this, &NetworkClient::connectionEnded);
  connect(server, &GameServerConnection::loginFailed, this, &NetworkClient::loginFailed);
  connect(server, &GameServerConnection::monitorStopped, this, [this] { monitorBox->setChecked(false); });
}

bool NetworkClient::isConnected() const { return server->isConnected(); }

void NetworkClient::setHostname(QString text) {
  if (!isConnected()) hostEdit->setText(text);
}

void NetworkClient::setUsername(QString text) {
  if (!isConnected()) userEdit->setText(text);
}

void NetworkClient::setPassword(QString text) {
  if (!isConnected()) passwordEdit->setText(text);
}

void NetworkClient::openConnection() {
  if (isConnected()) {
    prompts::warn(this, prompts::programName(), QStringLiteral("Already connected!"));
    return;
  }
  static const QRegularExpression blankOrEmpty(QStringLiteral(R"(\s|^$)"));
  QString complaints;
  QString host;
  quint16 port = 0;
  if (!GameServerConnection::splitHost(hostEdit->text(), &host, &port))
    complaints += QStringLiteral("Server should be given in host:port\n");
  if (blankOrEmpty.match(userEdit->text()).hasMatch()) complaints += tr("Invalid username %1\n").arg(userEdit->text());
  if (blankOrEmpty.match(passwordEdit->text()).hasMatch()) complaints += tr("Invalid password\n");
  if (!complaints.isEmpty()) {
    prompts::warn(this, prompts::programName(), complaints);
    return;
  }
  const QString password = passwordEdit->text();
  // The password is not kept: it is asked for again on the next connection.
  passwordEdit->clear();
  server->open(host, port, userEdit->text(), password);
}

void NetworkClient::closeConnection() { server->logout(); }

void NetworkClient::toggleConnection() {
  if (isConnected())
    closeConnection();
  else
    openConnection();
}

bool NetworkClient::notConnected() {
  if (isConnected()) return false;
  show_message(QStringLiteral("NOT CONNECTED"));
  return true;
}

void NetworkClient::updateList() {
  if (!notConnected()) server->requestLists();
}

void NetworkClient::show(QString game) { server->show(game); }

void NetworkClient::send_chat() {
  if (notConnected()) return;
  server->sendChat(chatEdit->text());
  chatEdit->clear();
}

QString NetworkClient::chosenGame() const {
  const QVariant name = gameList->currentData();
  return name.isValid() ? name.toString() : gameList->currentText();
}

void NetworkClient::show_game() {
  if (!notConnected()) show(chosenGame());
}

void NetworkClient::monitor_game() {
  if (notConnected()) return;
  if (monitorBox->isChecked())
    server->monitorOn(chosenGame());
  else
    server->monitorOff();
}

void NetworkClient::show_message(QString text) {
  text = kavrel::gui::cutText(text, MAX_MESSAGE_LINE_CHARS);
  // Server lines are shown as plain text: markup in them stays text.
  QScrollBar* bar = messageView->verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  QTextDocument* document = messageView->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  if (!document->isEmpty()) cursor.insertBlock();
  // A line too long for the view goes on indented, so that no part of it
  // looks like a line of its own.
  QTextBlockFormat hanging;
  const qreal indent = 2 * messageView->fontMetrics().horizontalAdvance(QLatin1Char('M'));
  hanging.setLeftMargin(indent);
  hanging.setTextIndent(-indent);
  cursor.setBlockFormat(hanging);
  cursor.insertText(text);
  trimMessages();
  if (atBottom) bar->setValue(bar->maximum());
}

// Only the last lines are kept, below a line that says so.
void NetworkClient::trimMessages() {
  QTextDocument* document = messageView->document();
  if (document->blockCount() - (messagesTrimmed ? 1 : 0) <= MAX_MESSAGE_LINES &&
      document->characterCount() <= MAX_MESSAGE_CHARS)
    return;
  if (!messagesTrimmed) {
    QTextCursor top(document);
    top.insertText(tr("(Earlier messages were removed: at most the last %1 lines and %2 characters are kept.)")
                       .arg(MAX_MESSAGE_LINES)
                       .arg(MAX_MESSAGE_CHARS));
    top.insertBlock();
    messagesTrimmed = true;
  }
  // The oldest lines go, below the note, until both bounds hold; the
  // newest line always stays.
  int lines = document->blockCount() - 1;
  int characters = document->characterCount();
  const QTextBlock first = document->findBlockByNumber(1);
  QTextBlock end = first;
  while (lines > 1 && (lines > MAX_MESSAGE_LINES || characters > MAX_MESSAGE_CHARS)) {
    characters -= end.length();
    --lines;
    end = end.next();
  }
  if (end == first) return;
  QTextCursor old(first);
  old.setPosition(end.position(), QTextCursor::KeepAnchor);
  old.removeSelectedText();
}

void NetworkClient::refill(QComboBox* box, const QString& text, GameServerConnection::ListKind kind) {
  QStringList entries = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The connection cuts the server's lists as they come; a text handed
  // here otherwise is cut the same way.
  if (entries.size() > MAX_LIST_ENTRIES) {
    show_message(GameServerConnection::listCut(kind, entries.size(), MAX_LIST_ENTRIES));
    entries.erase(entries.begin() + MAX_LIST_ENTRIES, entries.end());
  }
  box->clear();
  // Shown as server text is, kept as the server wrote it for the commands
  // that name it.
  for (const QString& entry : entries) box->addItem(kavrel::gui::shownText(entry), entry);
}

void NetworkClient::update_who(QString text) { refill(userList, text, GameServerConnection::ListKind::USERS); }

void NetworkClient::update_games(QString text) { refill(gameList, text, GameServerConnection::ListKind::GAMES); }

void NetworkClient::connectedLook() { setLook(true); }
void NetworkClient::normalLook() { setLook(false); }

// Nothing is monitored and nobody is listed once the connection is gone.
void NetworkClient::connectionEnded() {
  normalLook();
  monitorBox->setChecked(false);
  notLoggedIn(userList);
  notLoggedIn(gameList);
}

// The address fields are locked and dark while a connection is open; the
// commands that need one are enabled only then.
void NetworkClient::setLook(bool open) {
  for (QLineEdit* field : {hostEdit, userEdit, passwordEdit}) {
    field->setReadOnly(open);
    setBackground(field, open ? Qt::darkGray : Qt::white);
  }
  openButton->setText(open ? QStringLiteral("CLOSE") : QStringLiteral(" OPEN "));
  updateButton->setEnabled(open);
  showButton->setEnabled(open);
  monitorBox->setEnabled(open);
}

void NetworkClient::loginFailed(const QString& reply) {
  prompts::warn(this, QStringLiteral("Login failed"), QStringLiteral("Login failed: got'%1'").arg(kavrel::gui::shownText(reply)));
}
