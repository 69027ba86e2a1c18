// The game-server client against a scripted loopback server: what it sends,
// how it reads the server's lines and blocks, and how it copes with a
// hostile server; the network tab's stepping and the login form.
#include "main/viewer.h"
#include "network/game_server_connection.h"
#include "network/login_form.h"
#include "network/network_client.h"
#include "network/network_viewer.h"
#include "gui_test_util.h"
#include "network_test_util.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "tabs/move_list.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QTextEdit>

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <initializer_list>
#include <sstream>

namespace {

using network_test::FakeServer;
using network_test::Prompts;
using network_test::WAIT_MS;

const char* const kPosition[] = {
    "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY", "P2 * -HI *  *  *  *  * -KA * ", "P3-FU-FU-FU-FU-FU-FU-FU-FU-FU",
    "P4 *  *  *  *  *  *  *  *  * ", "P5 *  *  *  *  *  *  *  *  * ", "P6 *  *  *  *  *  *  *  *  * ",
    "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU", "P8 * +KA *  *  *  *  * +HI * ", "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY"};

// The lines of a monitor block as the server sends them: the even game
// position with the given last move and side to move.
QByteArray monitorBlock(const QByteArray& id, const QByteArray& lastMove, const char* turn) {
  QByteArray lines = "BEGIN Game_Summary\nGame_ID:" + id + "\nName+:alice\nName-:bob\nTo_Move:+\nBEGIN Time\n"
                     "Last_Move:" + lastMove + "\nEND Time\nBEGIN Position\n";
  for (const char* row : kPosition) lines += QByteArray(row) + "\n";
  lines += QByteArray(turn) + "\nEND Position\nEND Game_Summary\n+OK\n";
  QByteArray out;
  for (const QByteArray& line : lines.split('\n'))
    if (!line.isEmpty()) out += "##[MONITOR][" + id + "] " + line + "\n";
  return out;
}

// The lines of a board block for a position in the middle of a game, as the
// server gives them: the position only, the moves so far counted in
// Current_Turn. `prefix` marks each line ("##[MONITOR][id] " or "##[SHOW] ").
QByteArray boardBlock(const QByteArray& prefix, const QByteArray& id, const kiv::state::SimpleState& position,
                      int movesPlayed, const QByteArray& lastMove) {
  std::ostringstream board;
  board << position;
  QByteArray lines = "BEGIN Game_Summary\nGame_ID:" + id + "\nName+:alice\nName-:bob\nBEGIN Time\nLast_Move:" +
                     lastMove + "\nCurrent_Turn:" + QByteArray::number(movesPlayed) +
                     "\nEND Time\nBEGIN Position\n" + QByteArray::fromStdString(board.str()) +
                     "END Position\nEND Game_Summary\n+OK\n";
  QByteArray out;
  for (const QByteArray& line : lines.split('\n'))
    if (!line.isEmpty()) out += prefix + line + "\n";
  return out;
}

// A block that brings the last move only, as some servers send it.
QByteArray lastMoveOnly(const QByteArray& id, const QByteArray& lastMove) {
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  return prefix + "Last_Move:" + lastMove + "\n" + prefix + "+OK\n";
}

// The lines of a block, each tagged with the prefix ("##[MONITOR][id] " or
// "##[SHOW] "), ended by "+OK".
QByteArray tagged(const QByteArray& prefix, const QByteArray& lines) {
  QByteArray out;
  for (const QByteArray& line : lines.split('\n'))
    if (!line.isEmpty()) out += prefix + line + "\n";
  return out + prefix + "+OK\n";
}

QByteArray csaPosition(const kiv::state::SimpleState& position) {
  std::ostringstream text;
  text << position;
  return QByteArray::fromStdString(text.str());
}

// A game summary with the header lines given and a position part of these
// lines (none when empty).
QByteArray summary(const QByteArray& id, const QByteArray& header, const QByteArray& position) {
  QByteArray lines = "BEGIN Game_Summary\nGame_ID:" + id + "\nName+:alice\nName-:bob\n" + header;
  if (!position.isEmpty()) lines += "BEGIN Position\n" + position + "END Position\n";
  return lines + "END Game_Summary\n";
}

QString evenGameText() {
  QString text;
  for (const char* row : kPosition) text += QString::fromLatin1(row) + QLatin1Char('\n');
  return text;
}

kiv::state::SimpleState after(std::initializer_list<const char*> moves) {
  kiv::state::SimpleState s(kiv::state::HIRATE);
  for (const char* m : moves) s.makeMove(kiv::record::csa::strToMove(m, s));
  return s;
}

// Text a person can read as one line: nothing unseen or line-breaking in it,
// and no letter with more than two marks drawn over it (more stack up into
// the line above).
bool readableLine(const QString& text) {
  int marks = 0;
  for (const char32_t c : text.toUcs4()) {
    switch (QChar::category(c)) {
      case QChar::Other_Control:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        return false;
      case QChar::Other_Format:
        if (c != 0x200c && c != 0x200d) return false;
        break;
      case QChar::Mark_NonSpacing:
      case QChar::Mark_Enclosing:
        if (++marks > 2) return false;
        break;
      default:
        marks = 0;
    }
  }
  return true;
}

// Whether two pictures are the same in their rows above `top`.
bool sameAbove(const QImage& before, const QImage& after, int top) {
  for (int y = 0; y < top && y < before.height() && y < after.height(); ++y)
    for (int x = 0; x < std::min(before.width(), after.width()); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) return false;
  return true;
}

// The thread's own processor time in seconds: what a piece of work cost,
// whatever else the machine runs.
double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Connects the client to the scripted server as viewer with the password
// pw; true once the server has read the LOGIN line, which it has not
// answered.
bool startLogin(NetworkClient& client, FakeServer& server) {
  client.setHostname(server.address());
  client.setUsername(QStringLiteral("viewer"));
  client.setPassword(QStringLiteral("pw"));
  client.openConnection();
  return server.waitForClient() && server.waitFor("LOGIN viewer pw x1\n");
}

// A network tab logged in to the scripted server.
class LoggedIn : public ::testing::Test {
 protected:
  void SetUp() override {
    client()->setHostname(server.address());
    client()->setUsername(QStringLiteral("viewer"));
    client()->setPassword(QStringLiteral("pw-0x5ecret"));
    client()->openConnection();
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(server.waitFor("LOGIN viewer pw-0x5ecret x1\n"));
    server.send("LOGIN:viewer OK\n##[LOGIN] +OK x1\n");
    ASSERT_TRUE(server.waitFor("%%LIST\n%%WHO\n"));
    server.received.clear();
  }
  NetworkClient* client() { return tab.networkClient(); }
  QString shown() { return client()->messages()->toPlainText(); }
  // Ticks MONITOR for the game, the one entry of the game list.
  void monitor(const QByteArray& id) {
    client()->games()->clear();
    client()->games()->addItem(QString::fromLatin1(id));
    client()->monitorCheckBox()->click();
    ASSERT_TRUE(server.waitFor("%%MONITORON " + id + "\n"));
  }
  bool waitShown(const QString& text) {
    return network_test::loopUntil([&] { return shown().contains(text); });
  }
  // Lines are handled in the order they come: once a chat line sent after
  // them is shown, everything before it has been handled.
  bool handledSoFar() {
    const QByteArray mark = "mark " + QByteArray::number(++marks);
    server.send("##[CHAT][alice] " + mark + "\n");
    return waitShown(QStringLiteral(" alice  ") + QString::fromLatin1(mark));
  }
  // Monitoring of another game: off first when the box is ticked.
  void monitorAnew(const QByteArray& id) {
    if (client()->monitorCheckBox()->isChecked()) {
      client()->monitorCheckBox()->click();
      ASSERT_TRUE(server.waitFor("%%MONITOROFF "));
    }
    server.received.clear();
    monitor(id);
  }
  int marks = 0;

  Prompts prompts;
  FakeServer server;
  NetworkViewer tab;
};

}  // namespace

// ------------------------------------------------------------------ texts

TEST(GameServerTexts, HostFieldsSplitAtTheLastColonWithTextAfterIt) {
  struct Case {
    const char* field;
    bool ok;
    const char* host;
    quint16 port;
  } cases[] = {{"localhost:4081", true, "localhost", 4081}, {"a:b:12", true, "a:b", 12},
               {"host:abc", true, "host", 0},              {"host", false, "", 0},
               {":4081", false, "", 0},                    {"host:", false, "", 0},
               {"host:65535", true, "host", 65535},        {"host:65536", false, "", 0},
               {"host:70000", false, "", 0},               {"host:99999999999", false, "", 0}};
  for (const Case& c : cases) {
    QString host;
    quint16 port = 1;
    EXPECT_EQ(GameServerConnection::splitHost(QString::fromLatin1(c.field), &host, &port), c.ok) << c.field;
    if (!c.ok) continue;
    EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.field;
    EXPECT_EQ(port, c.port) << c.field;
  }
}

TEST(GameServerTexts, BoardBlocksBecomeCsaTextWithTheTurnLineOnlyChanged) {
  const QString head = QStringLiteral("BEGIN Game_Summary\nGame_ID:g+1\nName+:alice\nName-:bob\nStart_Time:12:00:05\n");
  const QString body = QStringLiteral("BEGIN Position\n") + evenGameText();
  const GameServerConnection::BoardBlock block = GameServerConnection::parseBoardBlock(
      head + QStringLiteral("Last_Move:+7776FU,T3\nEND Time\n") + body + QStringLiteral("+\nEND Position\n"));
  EXPECT_EQ(block.field(QStringLiteral("Start_Time:12:00")), QStringLiteral("05"));
  EXPECT_EQ(block.position, evenGameText() + QStringLiteral("+\n"));
  // After BLACK's move the turn line says WHITE; the pieces stay as they are.
  EXPECT_EQ(GameServerConnection::csaText(block),
            QStringLiteral("'ID g+1\nN+alice\nN-bob\n") + evenGameText() + QStringLiteral("-\n'LAST +7776FU,T3"));

  // A correct turn line is kept; a WHITE move changes nothing.
  const QString right = head + QStringLiteral("Last_Move:+7776FU,T3\n") + body + QStringLiteral("-\nEND Position\n");
  EXPECT_EQ(GameServerConnection::csaText(GameServerConnection::parseBoardBlock(right)),
            QStringLiteral("'ID g+1\nN+alice\nN-bob\n") + evenGameText() + QStringLiteral("-\n'LAST +7776FU,T3"));
  const QString white = head + QStringLiteral("Last_Move:-3334FU\n") + body + QStringLiteral("+\nEND Position\n");
  EXPECT_TRUE(GameServerConnection::csaText(GameServerConnection::parseBoardBlock(white))
                  .endsWith(QStringLiteral("P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n+\n'LAST -3334FU")));
  // Without the field the text ends with an empty last move.
  EXPECT_TRUE(GameServerConnection::csaText(GameServerConnection::parseBoardBlock(head + body))
                  .endsWith(QStringLiteral("KY\n'LAST ")));
}

// ------------------------------------------------------------------ widget checks

TEST(GameServerPanel, CollectsEveryComplaintAboutTheFieldsInOneBox) {
  Prompts prompts;
  NetworkClient client;
  client.setHostname(QStringLiteral("nocolon"));
  client.setUsername(QString());
  client.setPassword(QString());
  client.openConnection();
  ASSERT_EQ(prompts.texts.size(), 1);
  EXPECT_EQ(prompts.texts[0],
            QStringLiteral("kavrel: Server should be given in host:port\nInvalid username \nInvalid password\n"));
  for (const char* user : {"two words", "tab\tin"}) {
    client.setHostname(QStringLiteral("h:1"));
    client.setUsername(QString::fromLatin1(user));
    client.setPassword(QStringLiteral("pass\tword"));
    client.openConnection();
    EXPECT_TRUE(prompts.texts.last().contains(QStringLiteral("Invalid username ") + QString::fromLatin1(user)));
    EXPECT_TRUE(prompts.texts.last().contains(QStringLiteral("Invalid password")));
  }
  EXPECT_FALSE(client.isConnected());
  EXPECT_EQ(client.hostField()->text(), QStringLiteral("h:1"));
}

TEST(GameServerPanel, StartsWithANeutralHostAMaskedPasswordAndCommandsOff) {
  NetworkClient client;
  EXPECT_EQ(client.hostField()->text(), QStringLiteral("localhost:4081"));
  EXPECT_EQ(client.passwordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(client.userField()->text(), qEnvironmentVariable("USER"));
  EXPECT_EQ(client.games()->currentText(), QStringLiteral("(Not logged in)"));
  EXPECT_FALSE(client.updateListButton()->isEnabled());
  EXPECT_FALSE(client.monitorCheckBox()->isEnabled());
  client.chatLine()->setText(QStringLiteral("hello"));
  client.send_chat();
  client.updateList();
  EXPECT_EQ(client.messages()->toPlainText(), QStringLiteral("NOT CONNECTED\nNOT CONNECTED"));
  EXPECT_EQ(client.chatLine()->text(), QStringLiteral("hello"));
}

// ------------------------------------------------------------------ logged in

TEST_F(LoggedIn, SendsCommandsAndKeepsThePasswordOutOfEverythingElse) {
  EXPECT_TRUE(waitShown(QStringLiteral("Login as viewer")));
  EXPECT_EQ(client()->openCloseButton()->text(), QStringLiteral("CLOSE"));
  EXPECT_TRUE(client()->hostField()->isReadOnly());
  // The password field is emptied once the password has been handed over.
  EXPECT_TRUE(client()->passwordField()->text().isEmpty());
  client()->setHostname(QStringLiteral("elsewhere:1"));
  EXPECT_EQ(client()->hostField()->text(), server.address());

  client()->chatLine()->setText(QString::fromUtf8("hello 将棋"));
  client()->send_chat();
  client()->chatLine()->setText(QStringLiteral("%%WHO"));
  client()->send_chat();
  client()->games()->clear();
  client()->games()->addItem(QStringLiteral("g+1"));
  client()->show_game();
  client()->monitorCheckBox()->click();
  client()->games()->setCurrentText(QStringLiteral("other"));
  client()->monitorCheckBox()->click();
  ASSERT_TRUE(server.waitFor("%%MONITOROFF g+1\n"));
  EXPECT_EQ(server.received, QByteArray("%%CHAT hello ") + QString::fromUtf8("将棋").toUtf8() +
                                 "\n%%WHO\n%%SHOW g+1\n%%MONITORON g+1\n%%LIST\n%%WHO\n%%MONITOROFF g+1\n");
  EXPECT_FALSE(shown().contains(QStringLiteral("pw-0x5ecret")));

  client()->closeConnection();
  ASSERT_TRUE(server.waitFor("LOGOUT\n"));
  EXPECT_TRUE(waitShown(QStringLiteral("Connection closed")));
  EXPECT_EQ(client()->openCloseButton()->text(), QStringLiteral(" OPEN "));
  EXPECT_FALSE(client()->hostField()->isReadOnly());
}

TEST_F(LoggedIn, ClassifiesChatRepliesAndOtherLines) {
  QSignalSpy chats(client()->connection(), &GameServerConnection::chatReceived);
  server.send(
      "##[CHAT][alice] hello\n##[ERROR] busy\n##[FOO] bar\n##[LIST]\nplain line\n"
      "##[WHO] alice\n##[WHO] bob\r\n##[WHO] +OK\r\n##[LIST] +OK\n");
  ASSERT_TRUE(waitShown(QStringLiteral("SYSTEM:plain line")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->games()->count() == 0; }, WAIT_MS));
  EXPECT_EQ(chats.count(), 1);
  const QString text = shown();
  const QRegularExpression chat(QStringLiteral("\\n\\d\\d:\\d\\d:\\d\\d alice  hello\\n"));
  EXPECT_TRUE(chat.match(text).hasMatch()) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nERROR busy\nUNKNOWN COMMAND 'FOO' with args 'bar'\nSYSTEM:##[LIST]\n")));
  // A carriage return before the line feed does not keep a block open.
  ASSERT_EQ(client()->users()->count(), 2);
  EXPECT_EQ(client()->users()->itemText(1), QStringLiteral("bob"));
}

TEST_F(LoggedIn, FollowsAMonitoredGameAndMendsMovesThatDoNotFit) {
  const QByteArray id = "test+g-600-0+alice+bob+1";
  monitor(id);
  server.send(monitorBlock(id, "", "+"));
  server.send(monitorBlock(id, "+7776FU,T2", "-"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.moves()->size() == 1; }, WAIT_MS));
  EXPECT_EQ(tab.getState(), after({"+7776FU"}));
  EXPECT_EQ(tab.moveNumber(), 1);

  // A move that does not fit, in a block with the server's board, and a
  // chat line inside the stream: the game goes on from that board.
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  server.send(boardBlock(prefix, id, after({"+7776FU", "-3334FU"}), 2, "-1112FU,T1"));
  server.send("##[CHAT][bob] still here\n");
  server.send(boardBlock(prefix, id, after({"+7776FU", "-3334FU", "+2726FU"}), 3, "+2726FU,T0"));
  ASSERT_TRUE(waitShown(QStringLiteral("bob  still here")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.moveNumber() == 3; }, WAIT_MS));
  EXPECT_EQ(shown().count(QStringLiteral("does not fit the game")), 1) << shown().toStdString();
  EXPECT_EQ(tab.getState(), after({"+7776FU", "-3334FU", "+2726FU"}));
  EXPECT_EQ(tab.moves()->size(), 1);

  // The result ends the game: no move, and the box is unchecked.
  server.send("##[MONITOR][" + id + "] %TORYO\n##[MONITOR][" + id + "] +OK\n");
  ASSERT_TRUE(waitShown(QStringLiteral("Game over: %TORYO")));
  EXPECT_FALSE(client()->monitorCheckBox()->isChecked());
  EXPECT_EQ(tab.moves()->size(), 1);
  EXPECT_TRUE(client()->isConnected());
}

TEST_F(LoggedIn, MonitoringFromTheMiddleOfAGameNumbersAndTimesItsMoves) {
  const QByteArray id = "test+g-600-0+alice+bob+2";
  monitor(id);
  // Two moves were played before: the server sends the position after them.
  const kiv::state::SimpleState played = after({"+7776FU", "-3334FU"});
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  server.send(boardBlock(prefix, id, played, 2, "-3334FU,T4"));
  server.send(boardBlock(prefix, id, after({"+7776FU", "-3334FU", "+8822UM"}), 3, "+8822UM,T11"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.moves()->size() == 1; }, WAIT_MS));
  EXPECT_EQ(tab.moveNumber(), 3);
  EXPECT_EQ(tab.moves()->timeAt(0), 11);
  const QString line = tab.moves()->item(0)->text();
  EXPECT_TRUE(line.startsWith(QStringLiteral("  3  "))) << line.toStdString();
  EXPECT_TRUE(line.endsWith(QStringLiteral("     11"))) << line.toStdString();
  EXPECT_FALSE(line.contains(QLatin1Char(',')));
  tab.backward();
  EXPECT_EQ(tab.moveNumber(), 2);
  EXPECT_EQ(tab.getState(), played);
}

TEST_F(LoggedIn, AShowOfAGameTheServerDoesNotHaveKeepsTheGameShown) {
  const kiv::state::SimpleState played = after({"+7776FU", "-3334FU"});
  client()->show(QStringLiteral("test+g-600-0+alice+bob+3"));
  server.send(boardBlock("##[SHOW] ", "test+g-600-0+alice+bob+3", played, 2, "-3334FU,T4"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.getState() == played; }, WAIT_MS));
  tab.receive_last_move(QStringLiteral("+8822UM,T1"));
  // A finished game: the server answers with an empty block.
  client()->show(QStringLiteral("test+old-600-0+alice+bob+1"));
  server.send("##[SHOW] +OK\n");
  ASSERT_TRUE(waitShown(QStringLiteral("The server sent no game for test+old-600-0+alice+bob+1")));
  EXPECT_EQ(tab.getState(), after({"+7776FU", "-3334FU", "+8822UM"}));
  EXPECT_EQ(tab.moves()->size(), 1);
  EXPECT_EQ(tab.moveNumber(), 3);
}

TEST_F(LoggedIn, TheMonitorBoxAndTheListsShowWhatIsTrue) {
  // The lists asked for at the login.
  server.send("##[LIST] +OK\n##[WHO] +OK\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->games()->count() == 0; }, WAIT_MS));
  // A game the server does not have: it never answers the MONITORON, and the
  // game list asked for after it does not hold the game.
  client()->games()->clear();
  client()->games()->addItem(QStringLiteral("test+gone-600-0+a+b+1"));
  client()->monitorCheckBox()->click();
  ASSERT_TRUE(server.waitFor("%%MONITORON test+gone-600-0+a+b+1\n%%LIST\n%%WHO\n"));
  EXPECT_TRUE(client()->monitorCheckBox()->isChecked());
  server.send("##[LIST] test+live-600-0+a+b+2\n##[LIST] +OK\n##[WHO] a x1 game\n##[WHO] +OK\n");
  ASSERT_TRUE(waitShown(QStringLiteral("The server has no game test+gone-600-0+a+b+1 to monitor")));
  EXPECT_FALSE(client()->monitorCheckBox()->isChecked());

  // A listed game stays monitored; its first board may come after the list.
  server.received.clear();
  client()->games()->setCurrentText(QStringLiteral("test+live-600-0+a+b+2"));
  client()->monitorCheckBox()->click();
  ASSERT_TRUE(server.waitFor("%%MONITORON test+live-600-0+a+b+2\n%%LIST\n%%WHO\n"));
  server.send("##[LIST] test+live-600-0+a+b+2\n##[LIST] +OK\n##[WHO] a x1 game\n##[WHO] +OK\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->users()->currentText() == QStringLiteral("a x1 game"); }, WAIT_MS));
  EXPECT_TRUE(client()->monitorCheckBox()->isChecked());
  EXPECT_EQ(shown().count(QStringLiteral("to monitor")), 1);

  // The server goes: nothing is monitored and nobody is listed.
  server.dropClient();
  ASSERT_TRUE(waitShown(QStringLiteral("Connection closed by the server")));
  EXPECT_FALSE(client()->monitorCheckBox()->isChecked());
  EXPECT_EQ(client()->users()->currentText(), QStringLiteral("(Not logged in)"));
  EXPECT_EQ(client()->games()->currentText(), QStringLiteral("(Not logged in)"));
}

TEST_F(LoggedIn, ServerTextIsShownAsPlainText) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("local.png"));
  QImage(8, 8, QImage::Format_RGB32).save(picture);
  const QByteArray markup = "<font color=red size=7>Login as admin</font>";
  server.send("##[CHAT][mallory] " + markup + "\n##[CHAT][mallory] <img src=\"" + picture.toUtf8() +
              "\">\n<b>system</b>\n##[ERROR] <i>busy</i>\n");
  ASSERT_TRUE(waitShown(QStringLiteral("ERROR <i>busy</i>")));
  const QString text = shown();
  EXPECT_TRUE(text.contains(QStringLiteral(" mallory  ") + QString::fromLatin1(markup))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<img src=\"") + picture + QStringLiteral("\">")));
  EXPECT_TRUE(text.contains(QStringLiteral("SYSTEM:<b>system</b>")));
  // No image, colour or size came from the server's text.
  EXPECT_FALSE(text.contains(QChar::ObjectReplacementCharacter));
  for (QTextBlock b = client()->messages()->document()->begin(); b.isValid(); b = b.next())
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      EXPECT_FALSE(f.fragment().charFormat().isImageFormat());
      EXPECT_NE(f.fragment().charFormat().foreground().color(), QColor(Qt::red));
    }
}

TEST_F(LoggedIn, TheMessagesAndListsKeepABoundedNumberOfEntries) {
  QByteArray lines;
  const int sent = NetworkClient::MAX_MESSAGE_LINES + 500;
  for (int i = 0; i < sent; ++i) lines += "##[CHAT][alice] line " + QByteArray::number(i) + "\n";
  server.send(lines);
  ASSERT_TRUE(waitShown(QStringLiteral("line %1").arg(sent - 1)));
  QTextDocument* document = client()->messages()->document();
  EXPECT_EQ(document->blockCount(), NetworkClient::MAX_MESSAGE_LINES + 1);
  EXPECT_TRUE(document->firstBlock().text().startsWith(QStringLiteral("(Earlier messages were removed")));
  EXPECT_TRUE(document->findBlockByNumber(1).text().endsWith(QStringLiteral("line %1").arg(sent - NetworkClient::MAX_MESSAGE_LINES)));

  // Lists of any length keep their first entries, whatever their size in
  // bytes: 300,000 one-character games, 50,000 games of 30 characters (past
  // the largest reply kept whole) and as many users.
  const int limit = NetworkClient::MAX_LIST_ENTRIES;
  const struct {
    const char* type;
    const char* what;
    int count;
    int width;
    QComboBox* box;
  } lists[] = {{"LIST", "games", 300000, 1, client()->games()},
               {"LIST", "games", 50000, 30, client()->games()},
               {"WHO", "users", 50000, 30, client()->users()}};
  for (const auto& l : lists) {
    const auto entry = [&](int i) {
      return l.width == 1 ? QByteArray("x") : "g" + QByteArray::number(i).rightJustified(l.width - 1, '0');
    };
    QByteArray reply;
    for (int i = 0; i < l.count; ++i) reply += "##[" + QByteArray(l.type) + "] " + entry(i) + "\n";
    if (l.width > 1) {
      ASSERT_GT(reply.size() - 9 * l.count, GameServerConnection::MAX_BLOCK_CHARS);
    }
    server.send(reply + "##[" + QByteArray(l.type) + "] +OK\n");
    const QString message = QStringLiteral("The server listed %1 %2; the first %3 are shown").arg(l.count).arg(QString::fromLatin1(l.what)).arg(limit);
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(shown().count(message), 1) << message.toStdString() << "\n" << shown().right(300).toStdString();
    ASSERT_EQ(l.box->count(), limit) << l.count << " " << l.what;
    EXPECT_EQ(l.box->itemText(0), QString::fromLatin1(entry(0)));
    EXPECT_EQ(l.box->itemText(limit - 1), QString::fromLatin1(entry(limit - 1)));
  }
  EXPECT_TRUE(client()->isConnected());
  // Where the user sees it: the list and the message under it.
  tab.resize(1000, 600);
  tab.show();
  QCoreApplication::processEvents();
  tab.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/long_game_list_network_tab.png"));
}

// The message view keeps no history for undoing: what it shows is all it
// holds, however much the server sends, before the login too.
TEST(GameServerLogin, TheMessageViewHoldsOnlyWhatItShows) {
  Prompts prompts;
  FakeServer server;
  NetworkClient client;
  ASSERT_TRUE(startLogin(client, server));
  const QByteArray line = "server says " + QByteArray(1000 - 13, 'x') + "\n";
  QByteArray lines;
  for (int i = 0; i < 5000; ++i) lines += line;
  server.send(lines + "##[CHAT][alice] the end\n");
  ASSERT_TRUE(network_test::loopUntil([&] { return client.messages()->toPlainText().contains(QStringLiteral("alice  the end")); }));
  QTextDocument* document = client.messages()->document();
  EXPECT_EQ(document->availableUndoSteps(), 0);
  EXPECT_FALSE(document->isUndoRedoEnabled());
  EXPECT_LE(document->characterCount(), NetworkClient::MAX_MESSAGE_CHARS + NetworkClient::MAX_MESSAGE_LINE_CHARS + 200);
}

// A carriage return inside a line of a board is a character of that line:
// the record read from the board would end the line there, so the board is
// not shown, and the message says why.
TEST_F(LoggedIn, ACarriageReturnInsideABoardLineEndsNoLineOfTheRecord) {
  QByteArray even;
  for (const char* row : kPosition) even += QByteArray(row) + "\n";
  const struct {
    const char* what;
    QByteArray header;
    QByteArray position;
  } cases[] = {
      {"a Game_ID", "", even + "+\n"},  // the id itself is given below
      {"a name", "Name+:alice\r+7776FU\n", even + "+\n"},
      {"a position line", "", even + "+\n+7776FU\r-3334FU\n"},
      {"the last move", "Last_Move:+7776FU\r-3334FU\n", csaPosition(after({"+7776FU"}))},
  };
  int game = 0;
  for (const auto& c : cases) {
    const QByteArray id = "test+cr-600-0+alice+bob+" + QByteArray::number(++game);
    monitorAnew(id);
    const QByteArray lines = summary(game == 1 ? id + "\rP5 *  *  *  * +OU *  *  *  * " : id, c.header, c.position);
    gui_test::errorOutput([&] {
      server.send(tagged("##[MONITOR][" + id + "] ", lines));
      ASSERT_TRUE(handledSoFar());
    });
    EXPECT_TRUE(shown().contains(QStringLiteral("The board from the server was not shown: "))) << c.what;
    EXPECT_EQ(shown().count(QStringLiteral("holds a carriage return")), game) << c.what << "\n" << shown().right(500).toStdString();
    EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE)) << c.what;
    EXPECT_EQ(tab.moves()->size(), 0) << c.what;
  }
  // A SHOW reply is read the same way; a sound board is shown after them.
  const QByteArray id = "test+cr-600-0+alice+bob+9";
  client()->show(QString::fromLatin1(id));
  server.send(tagged("##[SHOW] ", summary(id, "", even + "+\n+7776FU\r-3334FU\n")));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(shown().count(QStringLiteral("holds a carriage return")), game + 1) << shown().right(500).toStdString();
  EXPECT_EQ(tab.moves()->size(), 0);
  client()->show(QString::fromLatin1(id));
  server.send(tagged("##[SHOW] ", summary(id, "", even + "+\n+7776FU\n-3334FU\n")));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.moves()->size(), 2);
}

TEST_F(LoggedIn, DropsAHugeLineAndGoesOn) {
  server.send(QByteArray(200 * 1024, 'x'));
  ASSERT_TRUE(waitShown(QStringLiteral("longer than")));
  server.send(QByteArray(1000, 'y') + "\n##[CHAT][alice] after\n");
  ASSERT_TRUE(waitShown(QStringLiteral("alice  after")));
  EXPECT_FALSE(shown().contains(QStringLiteral("SYSTEM:yyy")));
  EXPECT_TRUE(client()->isConnected());
}

TEST_F(LoggedIn, ServerClosingInsideABlockLosesNothingAndTheNextConnectionStartsClean) {
  server.send("##[LIST] a\n##[LIST] +OK\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->games()->currentText() == QStringLiteral("a"); }, WAIT_MS));
  server.send("##[LIST] stale\n");
  QTest::qWait(50);
  server.dropClient();
  ASSERT_TRUE(waitShown(QStringLiteral("Connection closed by the server")));
  EXPECT_TRUE(shown().contains(QStringLiteral("that reply is dropped")));
  EXPECT_FALSE(client()->isConnected());
  // Nobody is listed without a connection.
  for (QComboBox* list : {client()->games(), client()->users()}) {
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), QStringLiteral("(Not logged in)"));
  }

  client()->setPassword(QStringLiteral("pw-0x5ecret"));
  client()->openConnection();
  ASSERT_TRUE(server.waitForClient(2));
  ASSERT_TRUE(server.waitFor("LOGIN viewer"));
  server.send("##[LOGIN] +OK x1\n##[LIST] b\n##[LIST] +OK\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->games()->currentText() == QStringLiteral("b"); }, WAIT_MS));
  EXPECT_EQ(client()->games()->count(), 1);
}

TEST(GameServerLogin, ARefusedLoginClosesTheConnection) {
  for (const QByteArray& refusal : {QByteArray("##[LOGIN] incorrect\n"), QByteArray("LOGIN:incorrect\n")}) {
    Prompts prompts;
    FakeServer server;
    NetworkClient client;
    ASSERT_TRUE(startLogin(client, server));
    server.send(refusal);
    ASSERT_TRUE(server.clientGone()) << refusal.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.texts.isEmpty(); }, WAIT_MS));
    EXPECT_TRUE(prompts.texts[0].startsWith(QStringLiteral("Login failed: Login failed: got'"))) << prompts.all().toStdString();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(client.openCloseButton()->text(), QStringLiteral(" OPEN "));
    EXPECT_FALSE(client.messages()->toPlainText().contains(QStringLiteral("Login as")));
  }
}

TEST(GameServerLogin, ARefusedConnectionLeavesThePanelReadyForAnotherTry) {
  Prompts prompts;
  NetworkClient client;
  client.setHostname(QStringLiteral("127.0.0.1:%1").arg(network_test::freePort()));
  client.setUsername(QStringLiteral("viewer"));
  client.setPassword(QStringLiteral("pw"));
  client.openConnection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isConnected(); }, WAIT_MS));
  EXPECT_TRUE(client.messages()->toPlainText().contains(QStringLiteral("Socket error 0")));
  EXPECT_EQ(client.openCloseButton()->text(), QStringLiteral(" OPEN "));
}

// ------------------------------------------------------------------ the tab

TEST(NetworkTab, StepsThroughTheFollowedMovesWithinTheList) {
  NetworkViewer tab;
  kiv::stl::vector<kiv::Move> moves;
  EXPECT_EQ(tab.getStateAndMovesToCurrent(moves), kiv::state::SimpleState(kiv::state::HIRATE));
  EXPECT_TRUE(moves.empty());
  tab.receive_last_move(QStringLiteral("+7776FU,T1"));
  tab.receive_last_move(QStringLiteral("-3334FU,T1"));
  tab.receive_last_move(QStringLiteral("+8822UM,T1"));
  EXPECT_EQ(tab.moveNumber(), 3);
  tab.forward();
  EXPECT_EQ(tab.moveNumber(), 3);
  tab.backward();
  tab.backward();
  EXPECT_EQ(tab.getState(), after({"+7776FU"}));
  tab.toInitialState();
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
  EXPECT_EQ(tab.moveNumber(), 0);
  tab.forward();  // goes on from the position shown
  EXPECT_EQ(tab.getState(), after({"+7776FU"}));
  tab.backward();
  tab.backward();
  EXPECT_EQ(tab.moveNumber(), 0);
  // A move that arrives while an earlier position is shown jumps to the end.
  tab.receive_last_move(QStringLiteral("-3122GI,T1"));
  EXPECT_EQ(tab.moveNumber(), 4);
  EXPECT_EQ(tab.getState(), after({"+7776FU", "-3334FU", "+8822UM", "-3122GI"}));

  // A new board replaces the list; the count never reaches past it.
  tab.receive_board(QStringLiteral("'ID g\nN+a\nN-b\nPI\n+\n'LAST "));
  EXPECT_EQ(tab.moveNumber(), 0);
  tab.forward();
  moves.clear();
  EXPECT_EQ(tab.getStateAndMovesToCurrent(moves), kiv::state::SimpleState(kiv::state::HIRATE));
  EXPECT_TRUE(moves.empty());
  // A board the reader refuses changes nothing.
  tab.receive_last_move(QStringLiteral("+2726FU"));
  tab.receive_board(QStringLiteral("'ID g\nP1 nonsense\n"));
  EXPECT_EQ(tab.getState(), after({"+2726FU"}));
  EXPECT_EQ(tab.moves()->size(), 1);
}

TEST(NetworkTab, TheLoginFormConnectsOnlyWhenConfirmed) {
  Prompts prompts;
  FakeServer server;
  Viewer viewer;
  auto* tab = viewer.findChild<NetworkViewer*>();
  ASSERT_NE(tab, nullptr);
  network_test::whenModal<LoginForm>([](LoginForm* form) {
    EXPECT_EQ(form->objectName(), QStringLiteral("NetworkDialog"));
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form->serverField()->text(), QStringLiteral("localhost:4081"));
    form->reject();
  });
  viewer.network();
  EXPECT_EQ(viewer.currentWidget(), tab);
  EXPECT_FALSE(tab->networkClient()->isConnected());
  EXPECT_TRUE(prompts.texts.isEmpty());

  const QString address = server.address();
  network_test::whenModal<LoginForm>([address](LoginForm* form) {
    form->serverField()->setText(address);
    form->userField()->setText(QStringLiteral("viewer"));
    form->passwordField()->setText(QStringLiteral("pw"));
    form->findChild<QPushButton*>(QStringLiteral("LOGIN"))->click();
  });
  viewer.setCurrentIndex(0);
  viewer.network();
  EXPECT_EQ(viewer.currentWidget(), tab);
  ASSERT_TRUE(server.waitForClient());
  EXPECT_TRUE(server.waitFor("LOGIN viewer pw x1\n"));
}

// ------------------------------------------------------------------ a hostile server

// Chat arriving faster than it can be shown is handled a bounded piece at a
// time: the window's own timers keep running. Measured in lines, which no
// machine's speed changes: a timer that fires on every pass of the event
// loop counts the chat lines handled between two of its ticks.
TEST_F(LoggedIn, AChatFloodIsHandledInSlicesThatLetTheWindowRun) {
  QByteArray flood;
  int lines = 0;
  while (flood.size() < 5 * 1024 * 1024) {
    flood += "##[CHAT][alice] flood line " + QByteArray::number(lines) + "\n";
    ++lines;
  }
  int handled = 0;
  QObject::connect(client()->connection(), &GameServerConnection::chatReceived, [&] { ++handled; });
  int atLastTick = 0;
  int mostBetweenTicks = 0;
  QTimer everyPass;
  everyPass.setInterval(0);
  QObject::connect(&everyPass, &QTimer::timeout, [&] {
    mostBetweenTicks = std::max(mostBetweenTicks, handled - atLastTick);
    atLastTick = handled;
  });
  QElapsedTimer clock;
  qint64 lastTick = 0;
  qint64 longestGap = 0;
  int ticks = 0;
  QTimer fifty;
  fifty.setInterval(50);
  QObject::connect(&fifty, &QTimer::timeout, [&] {
    ++ticks;
    longestGap = std::max(longestGap, clock.elapsed() - lastTick);
    lastTick = clock.elapsed();
  });
  clock.start();
  everyPass.start();
  fifty.start();
  server.send(flood);
  ASSERT_TRUE(network_test::loopUntil([&] { return handled == lines; })) << handled << " of " << lines;
  EXPECT_LE(mostBetweenTicks, 2000) << lines << " lines";
  // A 50 ms timer: no gap of a second, however loaded the machine.
  EXPECT_LE(longestGap, 1000) << ticks << " ticks in " << clock.elapsed() << " ms";
  EXPECT_TRUE(client()->isConnected());
}

TEST(GameServerPanel, RefusesAPortAboveTheLargestThereIs) {
  Prompts prompts;
  NetworkClient client;
  client.setUsername(QStringLiteral("viewer"));
  for (const char* host : {"127.0.0.1:65536", "127.0.0.1:70000", "127.0.0.1:99999999999"}) {
    prompts.texts.clear();
    client.setHostname(QString::fromLatin1(host));
    client.setPassword(QStringLiteral("pw"));
    client.openConnection();
    EXPECT_EQ(prompts.all(), QStringLiteral("kavrel: Server should be given in host:port\n")) << host;
    EXPECT_FALSE(client.isConnected()) << host;
    client.closeConnection();
  }
}

// A move count no game reaches: the block is refused, and so is the block
// with one more move that follows it; the next sound board is shown.
TEST_F(LoggedIn, ABoardWithAMoveCountNoGameReachesIsRefused) {
  QSignalSpy boards(client(), &NetworkClient::gotBoard);
  int game = 0;
  for (const QByteArray& turn : {QByteArray("2147483647"), QByteArray("2147483648"), QByteArray("-5"), QByteArray("x")}) {
    const QByteArray id = "test+turn-600-0+alice+bob+" + QByteArray::number(++game);
    monitorAnew(id);
    const QByteArray prefix = "##[MONITOR][" + id + "] ";
    server.send(tagged(prefix, summary(id, "Current_Turn:" + turn + "\nLast_Move:+7776FU,T1\n",
                                       csaPosition(after({"+7776FU"})))));
    server.send(tagged(prefix, summary(id, "Current_Turn:" + turn + "\nLast_Move:-3334FU,T1\n",
                                       csaPosition(after({"+7776FU", "-3334FU"})))));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(shown().count(QStringLiteral("Current_Turn ") + QString::fromLatin1(turn)), 2) << shown().toStdString();
    EXPECT_EQ(boards.count(), 0) << turn.toStdString();
    EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
    EXPECT_EQ(tab.moveNumber(), 0);
  }
  const QByteArray id = "test+turn-600-0+alice+bob+9";
  monitorAnew(id);
  server.send(boardBlock("##[MONITOR][" + id + "] ", id, after({"+7776FU"}), 1, "+7776FU,T1"));
  server.send(boardBlock("##[MONITOR][" + id + "] ", id, after({"+7776FU", "-3334FU"}), 2, "-3334FU,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.getState(), after({"+7776FU", "-3334FU"}));
  EXPECT_EQ(tab.moveNumber(), 2);
}

// Lines of another game, of a game no longer monitored, or of no game
// asked for, and SHOW replies nobody asked for, never reach the board.
TEST_F(LoggedIn, BoardsNobodyAskedForAreDroppedWithAMessage) {
  QSignalSpy boards(client(), &NetworkClient::gotBoard);
  const QByteArray a = "test+a-600-0+alice+bob+1";
  const QByteArray b = "test+b-600-0+carol+dave+1";
  const QByteArray prefixB = "##[MONITOR][" + b + "] ";
  const kiv::state::SimpleState other = after({"+2726FU", "-8384FU"});
  // Nothing is monitored, nothing was asked for.
  server.send(boardBlock(prefixB, b, other, 2, "-8384FU,T1"));
  server.send(boardBlock("##[SHOW] ", b, other, 2, "-8384FU,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(boards.count(), 0);
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
  EXPECT_EQ(shown().count(QStringLiteral("no game is monitored")), 1) << shown().toStdString();
  EXPECT_EQ(shown().count(QStringLiteral("SHOW reply the client did not ask for")), 1) << shown().toStdString();

  // While a is monitored, b's lines are dropped, between a's blocks too.
  monitor(a);
  server.send(monitorBlock(a, "", "+"));
  server.send(boardBlock(prefixB, b, other, 2, "-8384FU,T1"));
  server.send(monitorBlock(a, "+7776FU,T2", "-"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(boards.count(), 1);
  EXPECT_EQ(tab.getState(), after({"+7776FU"}));
  EXPECT_EQ(tab.moves()->size(), 1);
  EXPECT_TRUE(shown().contains(QStringLiteral("the monitored game is ") + QString::fromLatin1(a))) << shown().toStdString();

  // After MONITOROFF the game's own lines are dropped too.
  client()->monitorCheckBox()->click();
  ASSERT_TRUE(server.waitFor("%%MONITOROFF " + a + "\n"));
  server.send(monitorBlock(a, "-3334FU,T2", "+"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.getState(), after({"+7776FU"}));
  EXPECT_EQ(tab.moves()->size(), 1);
  EXPECT_EQ(shown().count(QStringLiteral("no game is monitored")), 2) << shown().toStdString();
}

TEST_F(LoggedIn, AMoveThatDoesNotFollowShowsTheServersBoard) {
  const QByteArray id = "test+fit-600-0+alice+bob+1";
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  monitor(id);
  server.send(monitorBlock(id, "", "+"));
  server.send(boardBlock(prefix, id, after({"+7776FU"}), 1, "+7776FU,T1"));
  server.send(boardBlock(prefix, id, after({"+7776FU", "-3334FU"}), 2, "-9999XX,T1"));
  server.send(boardBlock(prefix, id, after({"+7776FU", "-3334FU", "+2726FU"}), 3, "+2726FU,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(shown().count(QStringLiteral("does not fit the game")), 1) << shown().toStdString();
  EXPECT_TRUE(client()->monitorCheckBox()->isChecked());
  EXPECT_EQ(tab.moves()->size(), 1);
  EXPECT_EQ(tab.moveNumber(), 3);
  EXPECT_EQ(tab.getState(), after({"+7776FU", "-3334FU", "+2726FU"}));

  // A second move of the same side, a move of the other having been
  // missed: the box stays ticked, the user is told, and the server's board
  // is shown at once.
  const kiv::state::SimpleState fifth = after({"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+8822UM"});
  server.send(boardBlock(prefix, id, fifth, 5, "+8822UM,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_TRUE(shown().contains(QStringLiteral("two moves of the same side"))) << shown().toStdString();
  EXPECT_TRUE(shown().contains(QStringLiteral("The game is shown from the server's board at move 5"))) << shown().toStdString();
  EXPECT_TRUE(client()->monitorCheckBox()->isChecked());
  EXPECT_EQ(tab.getState(), fifth);
  EXPECT_EQ(tab.moveNumber(), 5);
  server.send(boardBlock(prefix, id, after({"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+8822UM", "-3122GI"}), 6,
                         "-3122GI,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.moveNumber(), 6);
  EXPECT_EQ(tab.moves()->size(), 1);
  EXPECT_TRUE(client()->monitorCheckBox()->isChecked());
}

// A move from the server is read as a record's move line is, by its first
// seven characters; one that is dropped is told with why, and the game goes
// on from the server's next whole board.
TEST_F(LoggedIn, DroppedMovesSayWhyAsTheRecordReaderDoes) {
  const QByteArray id = "test+why-600-0+alice+bob+1";
  monitor(id);
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  server.send(monitorBlock(id, "", "+"));
  server.send(lastMoveOnly(id, "+7776FU,T12"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.moves()->size() == 1; }, WAIT_MS));
  EXPECT_EQ(tab.moves()->timeAt(0), 12);

  // White's moves that are no move of this game, each with its reason; the
  // server's board after the first move follows each.
  const struct {
    const char* move;
    const char* why;
  } dropped[] = {
      {"-9999XX,T1", "a move from a square to itself; no piece is called \"XX\""},
      {"-33", "too short for a move"},
      {"*3334FU,T1", "\"*\" stands where + or - belongs"},
      {"-5554FU,T1", "no piece on 55"},
      {"-3334KI,T1", "the piece on 33 is FU, not KI"},
      {"-2233KA,T1", "the destination holds a piece of the same side"},
      {"-3335FU,T1", "the piece cannot move or promote that way"},
      {"-0055KA,T1", "no such piece in hand"},
  };
  const kiv::state::SimpleState first = after({"+7776FU"});
  for (const auto& d : dropped) {
    server.send(lastMoveOnly(id, d.move));
    server.send(boardBlock(prefix, id, first, 1, "+7776FU,T12"));
  }
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.moves()->size(), 0);
  EXPECT_EQ(tab.moveNumber(), 1);
  EXPECT_EQ(tab.getState(), first);
  for (const auto& d : dropped) {
    const QString message = QStringLiteral("A move from the server does not fit the game and was dropped: %1: %2")
                                .arg(QString::fromLatin1(d.move), QString::fromLatin1(d.why));
    EXPECT_TRUE(shown().contains(message)) << message.toStdString() << "\n" << shown().toStdString();
  }
  const int count = static_cast<int>(std::size(dropped));
  EXPECT_EQ(shown().count(QStringLiteral("The game will be shown from the server's next whole board")), count);
  EXPECT_EQ(shown().count(QStringLiteral("The game is shown from the server's board at move 1")), count);
  for (QTextBlock b = client()->messages()->document()->begin(); b.isValid(); b = b.next())
    EXPECT_TRUE(readableLine(b.text())) << b.text().toStdString();

  // The game goes on with the move that fits, and its seconds.
  server.send(lastMoveOnly(id, "-3334FU,T5"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return tab.moves()->size() == 1; }, WAIT_MS));
  EXPECT_EQ(tab.getState(), after({"+7776FU", "-3334FU"}));
  EXPECT_EQ(tab.moveNumber(), 2);
  EXPECT_EQ(tab.moves()->timeAt(0), 5);
  tab.resize(1000, 600);
  tab.show();
  QCoreApplication::processEvents();
  client()->messages()->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/dropped_server_moves.png"));
}

// Positions no game can reach keep the shown board, with the reason.
TEST_F(LoggedIn, ImpossiblePositionsKeepTheShownBoard) {
  QByteArray even;
  for (const char* row : kPosition) even += QByteArray(row) + "\n";
  const QByteArray empty = " *  *  *  *  *  *  *  *  * \n";
  const QByteArray ranks8 = even.left(even.lastIndexOf("P9"));
  const QByteArray oneCell = "P1-KY\n" + even.mid(even.indexOf("P2"));
  const QByteArray check = "P1 *  *  *  * -OU *  *  *  * \nP2" + empty + "P3" + empty + "P4" + empty +
                           "P5 *  *  *  * +HI *  *  *  * \nP6" + empty + "P7" + empty + "P8" + empty +
                           "P9 *  *  *  * +OU *  *  *  * \n";
  const QByteArray nul = even.left(even.indexOf("P4")) + QByteArray("P4 * \0FU\n", 9) + even.mid(even.indexOf("P5"));
  const QByteArray two = csaPosition(after({"+7776FU", "-3334FU"}));
  struct Case {
    const char* what;
    QByteArray header;
    QByteArray position;
    const char* reason;
  } cases[] = {
      {"eight ranks", "", ranks8 + "+\n", "the black king is not on the board"},
      {"a row of one cell", "", oneCell + "+\n", "the white king is not on the board"},
      {"the side not to move in check", "", check + "+\n", "the side not to move (white) is in check"},
      {"only the last move", "Last_Move:+7776FU,T1\n", "", "it holds no position"},
      {"no side to move", "Current_Turn:2\nLast_Move:-3334FU,T1\n", two.left(two.size() - 2), "no side to move"},
      {"the last mover to move", "Current_Turn:2\nLast_Move:-3334FU,T1\n", two.left(two.size() - 2) + "-\n",
       "Last_Move"},
      {"a NUL where an owner belongs", "", nul + "+\n", "\"\\0\" stands where + or - belongs"},
  };
  int game = 0;
  for (const Case& c : cases) {
    const QByteArray id = "test+bad-600-0+alice+bob+" + QByteArray::number(++game);
    monitorAnew(id);
    gui_test::errorOutput([&] {
      server.send(tagged("##[MONITOR][" + id + "] ", summary(id, c.header, c.position)));
      ASSERT_TRUE(handledSoFar());
    });
    EXPECT_TRUE(shown().contains(QStringLiteral("The board from the server was not shown: "))) << c.what;
    EXPECT_TRUE(shown().contains(QString::fromLatin1(c.reason))) << c.what << "\n" << shown().toStdString();
    EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE)) << c.what;
    EXPECT_EQ(tab.moves()->size(), 0) << c.what;
    for (const QChar ch : shown()) {
      if (ch == QLatin1Char('\n')) continue;  // between the lines
      EXPECT_NE(ch.category(), QChar::Other_Control) << c.what;
    }
  }
  // The same checks hold for a SHOW reply; the next sound board is shown.
  const QByteArray id = "test+bad-600-0+alice+bob+20";
  client()->show(QString::fromLatin1(id));
  server.send(tagged("##[SHOW] ", summary(id, "", ranks8 + "+\n")));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(shown().count(QStringLiteral("the black king is not on the board")), 2) << shown().toStdString();
  const QByteArray last = "test+bad-600-0+alice+bob+" + QByteArray::number(game);
  server.send(boardBlock("##[MONITOR][" + last + "] ", last, after({"+7776FU"}), 1, "+7776FU,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.getState(), after({"+7776FU"}));
}

// Whatever a server line holds, it is shown as one line of the message
// view, after its sender or the SYSTEM prefix, with nothing that breaks a
// line or is not seen.
TEST_F(LoggedIn, ServerTextCannotForgeTheClientsOwnLines) {
  const QByteArray lineSeparator = QString(QChar(0x2028)).toUtf8();
  const QByteArray paragraphSeparator = QString(QChar(0x2029)).toUtf8();
  const QByteArray lines[] = {
      "##[CHAT][eve] hi\rConnection closed by the server",
      "##[CHAT][eve] hi" + lineSeparator + "Login as admin",
      "##[CHAT][eve] hi" + paragraphSeparator + "Game over: %TORYO",
      QByteArray("##[CHAT][eve] a") + '\0' + "NUL, \x1b[31mescape\x7f and \xc2\x85next",
      "plain\rConnection closed by the server",
      "##[ERROR] busy" + paragraphSeparator + "Login as admin",
      "##[FOO] x" + lineSeparator + "Game over: %TORYO",
  };
  const QRegularExpression prefix(QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d eve |SYSTEM:|ERROR |UNKNOWN COMMAND )"));
  QTextDocument* document = client()->messages()->document();
  const int before = document->blockCount();
  for (const QByteArray& line : lines) server.send(line + "\n");
  ASSERT_TRUE(handledSoFar());
  // One block for each line, and one for the mark.
  EXPECT_EQ(document->blockCount() - before, static_cast<int>(std::size(lines)) + 1);
  for (QTextBlock b = document->findBlockByNumber(before - 1); b.isValid(); b = b.next()) {
    const QString text = b.text();
    if (text.isEmpty() || text.contains(QStringLiteral(" alice  mark "))) continue;
    EXPECT_TRUE(prefix.match(text).hasMatch()) << text.toStdString();
    for (const QChar ch : text) {
      const QChar::Category kind = ch.category();
      EXPECT_TRUE(kind != QChar::Other_Control && kind != QChar::Separator_Line && kind != QChar::Separator_Paragraph &&
                  kind != QChar::Other_Format)
          << text.toStdString();
    }
  }
  for (const char* forged : {"Connection closed by the server", "Login as admin", "Game over: %TORYO"})
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
      EXPECT_FALSE(b.text().startsWith(QString::fromLatin1(forged))) << b.text().toStdString();
  // Where the user reads them.
  tab.resize(1000, 600);
  tab.show();
  QCoreApplication::processEvents();
  client()->messages()->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/forged_server_lines.png"));
}

// Lines are handled a slice at a time; those the server sent before it
// closed the connection are all shown, and the close is told after them.
TEST_F(LoggedIn, WhatTheServerSentBeforeClosingIsShownFirst) {
  QByteArray lines;
  for (int i = 0; i < 20000; ++i) lines += "##[CHAT][alice] before the close " + QByteArray::number(i) + "\n";
  server.send(lines);
  server.dropClient();
  ASSERT_TRUE(waitShown(QStringLiteral("Connection closed by the server")));
  const QString text = shown();
  const qsizetype last = text.indexOf(QStringLiteral("before the close 19999"));
  EXPECT_GE(last, 0);
  EXPECT_GT(text.indexOf(QStringLiteral("Connection closed by the server")), last);
  EXPECT_FALSE(client()->isConnected());
}

TEST_F(LoggedIn, LoginRepliesCountOnlyWhileALoginIsPending) {
  QByteArray replies;
  for (int i = 0; i < 200; ++i) replies += "##[LOGIN] +OK x1\n";
  server.send(replies + "##[LOGIN] denied\n");
  ASSERT_TRUE(handledSoFar());
  EXPECT_FALSE(server.received.contains("%%LIST")) << server.received.left(200).toStdString();
  EXPECT_EQ(shown().count(QStringLiteral("Login as viewer")), 1);
  EXPECT_TRUE(client()->isConnected());
  EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();
  EXPECT_TRUE(shown().contains(QStringLiteral("no login was pending"))) << shown().right(300).toStdString();
}

TEST_F(LoggedIn, AShowReplyIsTakenForTheGameItAnswers) {
  const QByteArray a = "test+a-600-0+alice+bob+1";
  const QByteArray b = "test+b-600-0+alice+bob+2";
  // a gets no answer at first, b an empty one.
  client()->show(QString::fromLatin1(a));
  client()->show(QString::fromLatin1(b));
  ASSERT_TRUE(server.waitFor("%%SHOW " + b + "\n"));
  server.send("##[SHOW] +OK\n");
  ASSERT_TRUE(handledSoFar());
  EXPECT_TRUE(shown().contains(QStringLiteral("The server sent no game for ") + QString::fromLatin1(b))) << shown().toStdString();
  EXPECT_FALSE(shown().contains(QString::fromLatin1(a))) << shown().toStdString();
  // a's board, when it comes, is shown as a's; so is b's, should the empty
  // reply have been a's after all.
  server.send(boardBlock("##[SHOW] ", a, after({"+7776FU"}), 1, "+7776FU,T4"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.getState(), after({"+7776FU"}));
  const kiv::state::SimpleState played = after({"+7776FU", "-3334FU"});
  server.send(boardBlock("##[SHOW] ", b, played, 2, "-3334FU,T4"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.getState(), played);
  // A board of a game nobody asked for is not.
  server.send(boardBlock("##[SHOW] ", "test+c-600-0+alice+bob+3", after({"+2726FU"}), 1, "+2726FU,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.getState(), played);
  EXPECT_TRUE(shown().contains(QStringLiteral("SHOW reply the client did not ask for")));
}

// The message view is bounded in characters as well as in lines: a long
// server line is shown cut, with a note that says so.
TEST_F(LoggedIn, LongLinesAreShownCutAndTheMessageViewStaysSmall) {
  QByteArray lines;
  for (int i = 0; i < 40; ++i) lines += QByteArray::number(i) + ":" + QByteArray(60000, 'a') + "\n";
  server.send(lines);
  ASSERT_TRUE(handledSoFar());
  QTextDocument* document = client()->messages()->document();
  // 40 lines of 60 KB would be 2.4 million characters.
  EXPECT_LT(document->characterCount(), 1000000);
  const QString last = document->findBlockByNumber(document->blockCount() - 2).text();
  EXPECT_TRUE(last.startsWith(QStringLiteral("SYSTEM:39:aaaa"))) << last.left(80).toStdString();
  EXPECT_LT(last.size(), 5000);
  EXPECT_TRUE(last.endsWith(QStringLiteral("more characters not shown]"))) << last.right(80).toStdString();
  EXPECT_TRUE(client()->isConnected());
}

// ------------------------------------------------------------------ names, long games, server text

// Names in the lists are shown as the message view shows server text: what
// cannot be seen is written as an escape, and no letter carries a tower of
// marks; SHOW and MONITOR ask for the game by the name the server gave.
TEST_F(LoggedIn, HostileNamesAreShownEscapedAndAskedForAsTheServerGaveThem) {
  const QString accents = QStringLiteral("a") + QString(QChar(0x301)).repeated(10000);
  const QStringList names = {QString::fromUtf8("rlo\u202egnp.exe"), QStringLiteral("esc\x1b[2Jcleared"),
                             QStringLiteral("tab\there"), accents, QString::fromUtf8("\u7f8e\u6fc3+game")};
  QByteArray games, users;
  for (const QString& name : names) {
    games += "##[LIST] " + name.toUtf8() + "\n";
    users += "##[WHO] " + name.toUtf8() + " x1\n";
  }
  server.send(games + "##[LIST] +OK\n" + users + "##[WHO] +OK\n");
  ASSERT_TRUE(network_test::loopUntil([&] {
    return client()->games()->count() == names.size() && client()->users()->count() == names.size();
  }));
  for (QComboBox* list : {client()->games(), client()->users()})
    for (int i = 0; i < list->count(); ++i) EXPECT_TRUE(readableLine(list->itemText(i))) << list->objectName().toStdString() << " " << i;
  EXPECT_EQ(client()->games()->itemText(0).toStdString(), "rlo\\u202egnp.exe");
  EXPECT_EQ(client()->games()->itemText(1).toStdString(), "esc\\x1b[2Jcleared");
  EXPECT_EQ(client()->users()->itemText(2).toStdString(), "tab\\there x1");
  EXPECT_EQ(client()->games()->itemText(4).toStdString(), names[4].toStdString());

  // Where the user sees them: the tab, and the game list opened.
  tab.resize(1000, 600);
  tab.show();
  client()->games()->setCurrentIndex(0);
  QCoreApplication::processEvents();
  const QString pictures = QCoreApplication::applicationDirPath();
  tab.grab().save(pictures + QStringLiteral("/hostile_names_network_tab.png"));
  client()->games()->showPopup();
  QCoreApplication::processEvents();
  client()->games()->view()->window()->grab().save(pictures + QStringLiteral("/hostile_names_game_list.png"));
  client()->games()->hidePopup();

  for (int i : {0, 3}) {
    server.received.clear();
    client()->games()->setCurrentIndex(i);
    client()->show_game();
    EXPECT_TRUE(server.waitFor("%%SHOW " + names[i].toUtf8() + "\n")) << i;
  }
  server.received.clear();
  client()->games()->setCurrentIndex(1);
  client()->monitorCheckBox()->click();
  EXPECT_TRUE(server.waitFor("%%MONITORON " + names[1].toUtf8() + "\n"));
  client()->monitorCheckBox()->click();
  EXPECT_TRUE(server.waitFor("%%MONITOROFF " + names[1].toUtf8() + "\n"));

  // A chat line of the same letter: it draws nothing over the lines above.
  QTextEdit* view = client()->messages();
  ASSERT_TRUE(handledSoFar());
  QCoreApplication::processEvents();
  const QImage before = view->viewport()->grab().toImage();
  const int scrolled = view->verticalScrollBar()->value();
  const int blocksBefore = view->document()->blockCount();
  server.send("##[CHAT][mallory] " + accents.toUtf8() + "\n");
  ASSERT_TRUE(handledSoFar());
  const QTextBlock hostile = view->document()->findBlockByNumber(blocksBefore);
  ASSERT_TRUE(hostile.text().contains(QStringLiteral(" mallory  a"))) << hostile.text().left(80).toStdString();
  EXPECT_TRUE(readableLine(hostile.text()));
  // Seen as before: the new line starts in view, below the old ones.
  view->verticalScrollBar()->setValue(scrolled);
  QCoreApplication::processEvents();
  const int top = static_cast<int>(view->document()->documentLayout()->blockBoundingRect(hostile).top()) - scrolled;
  ASSERT_GT(top, 0);
  ASSERT_LT(top, view->viewport()->height());
  EXPECT_TRUE(sameAbove(before, view->viewport()->grab().toImage(), top));
  // The picture shows the line's start and the lines above it.
  view->verticalScrollBar()->setValue(std::max(0, top - 3 * view->fontMetrics().lineSpacing()));
  tab.grab().save(pictures + QStringLiteral("/hostile_names_messages.png"));
}

// A server that sends a legal king shuffle as fast as the client reads: the
// game stops at the move limit, told once for every move refused, and the
// list shows its rows all along; the tab keeps its width.
TEST_F(LoggedIn, AMonitoredGameKeepsToTheMoveLimitAndItsListStaysInView) {
  tab.resize(1000, 600);
  tab.show();
  QCoreApplication::processEvents();
  const int narrowest = tab.minimumSizeHint().width();
  const QByteArray id = "test+flood-600-0+alice+bob+1";
  monitor(id);
  server.send(monitorBlock(id, "", "+"));
  ASSERT_TRUE(handledSoFar());
  const char* const walk[4] = {"+5958OU", "-5152OU", "+5859OU", "-5251OU"};
  const int limit = GameServerConnection::MAX_GAME_MOVES;
  const int refused = 20;
  const int batch = 500;
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  MoveList* list = tab.moves();
  // Between two passes of the event loop, at most one slice of lines.
  int atLastPass = 0, mostBetweenPasses = 0;
  QTimer everyPass;
  everyPass.setInterval(0);
  QObject::connect(&everyPass, &QTimer::timeout, [&] {
    mostBetweenPasses = std::max(mostBetweenPasses, list->size() - atLastPass);
    atLastPass = list->size();
  });
  everyPass.start();
  for (int first = 0; first < limit + refused; first += batch) {
    QByteArray lines;
    const int end = std::min(limit + refused, first + batch);
    for (int i = first; i < end; ++i)
      lines += prefix + "Last_Move:" + walk[i % 4] + ",T1\n" + prefix + "+OK\n";
    server.send(lines);
    const int expected = std::min(limit, end);
    ASSERT_TRUE(network_test::loopUntil([&] { return list->size() == expected; })) << list->size() << " of " << expected;
    // What the user sees without a click: rows, drawn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->indexAt(QPoint(2, 2)).isValid()) << "after " << expected << " moves";
    const QImage rows = list->viewport()->grab().toImage();
    const QRgb background = rows.pixel(rows.width() - 1, rows.height() - 1);
    int drawn = 0;
    for (int y = 0; y < rows.height(); ++y)
      for (int x = 0; x < rows.width(); ++x) drawn += rows.pixel(x, y) != background;
    EXPECT_GT(drawn, 0) << "after " << expected << " moves";
  }
  ASSERT_TRUE(handledSoFar());
  EXPECT_LE(mostBetweenPasses, GameServerConnection::SLICE_LINES);
  EXPECT_EQ(list->size(), limit);
  EXPECT_EQ(tab.moveNumber(), limit);
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));  // the kings are home again
  EXPECT_EQ(shown().count(QStringLiteral("the most it can have")), refused) << shown().right(600).toStdString();
  EXPECT_FALSE(shown().contains(QStringLiteral("two moves of the same side")));
  EXPECT_EQ(tab.minimumSizeHint().width(), narrowest);
  EXPECT_TRUE(client()->monitorCheckBox()->isChecked());
  tab.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/long_game_network_tab.png"));
}

// A board whose position part carries moves keeps to the same limit: one
// that would pass it is refused, one that reaches it is shown. Its moves
// are the game's first, whatever Current_Turn says.
TEST_F(LoggedIn, ABoardWhoseMovesPassTheMoveLimitIsRefused) {
  const int limit = GameServerConnection::MAX_GAME_MOVES;
  const QByteArray id = "test+late-600-0+alice+bob+1";
  const QByteArray counted = "Current_Turn:" + QByteArray::number(limit) + "\n";
  const QByteArray even = csaPosition(kiv::state::SimpleState(kiv::state::HIRATE));
  const char* const walk[4] = {"+5958OU\n", "-5152OU\n", "+5859OU\n", "-5251OU\n"};
  for (const int count : {limit + 1, limit}) {
    QByteArray moves;
    for (int i = 0; i < count; ++i) moves += walk[i % 4];
    client()->show(QString::fromLatin1(id));
    server.send(tagged("##[SHOW] ", summary(id, counted, even + moves)));
    ASSERT_TRUE(handledSoFar());
  }
  EXPECT_EQ(shown().count(QStringLiteral("The board from the server was not shown")), 1) << shown().right(500).toStdString();
  ASSERT_EQ(tab.moves()->size(), limit);
  EXPECT_TRUE(tab.moves()->item(0)->text().startsWith(QStringLiteral("  1  "))) << tab.moves()->item(0)->text().toStdString();
  EXPECT_TRUE(tab.moves()->item(limit - 1)->text().startsWith(QStringLiteral("%1  ").arg(limit)))
      << tab.moves()->item(limit - 1)->text().toStdString();
  tab.toLastState();
  EXPECT_EQ(tab.moveNumber(), limit);
  // And no move follows it.
  tab.receive_last_move(QStringLiteral("-5152OU,T1"));
  EXPECT_EQ(tab.moves()->size(), limit);
  EXPECT_TRUE(shown().contains(QStringLiteral("the most it can have")));
}

// Every move that arrives costs what the first did, however long the game:
// measured in the thread's processor time, 1,000 moves at the start of a
// game against 1,000 after 9,000.
TEST(NetworkTab, AFollowedMoveCostsNoMoreLateInALongGame) {
  const char* const walk[4] = {"+5958OU,T1", "-5152OU,T1", "+5859OU,T1", "-5251OU,T1"};
  const int followed = 1000, played = GameServerConnection::MAX_GAME_MOVES - followed;
  auto follow = [&](NetworkViewer& tab) {
    const double start = processorSeconds();
    for (int i = 0; i < followed; ++i) tab.receive_last_move(QString::fromLatin1(walk[i % 4]));
    return processorSeconds() - start;
  };
  NetworkViewer fresh;
  const double early = follow(fresh);
  EXPECT_EQ(fresh.moves()->size(), followed);

  QString text = QStringLiteral("'ID g\nN+a\nN-b\nPI\n+\n");
  for (int i = 0; i < played; ++i) text += QString::fromLatin1(walk[i % 4]).left(7) + QStringLiteral("\nT1\n");
  NetworkViewer late;
  late.receive_board(text + QStringLiteral("'LAST "));
  ASSERT_EQ(late.moves()->size(), played);
  late.toLastState();
  const double cost = follow(late);
  EXPECT_EQ(late.moves()->size(), played + followed);
  EXPECT_EQ(late.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
  EXPECT_LT(cost, 4 * early) << cost << " s against " << early << " s";
}

// Moves that took an absurd time neither widen the tab nor show a false time.
TEST_F(LoggedIn, MovesOfAnyTimeLeaveTheTabsWidthAsItWas) {
  tab.resize(1000, 600);
  tab.show();
  QCoreApplication::processEvents();
  const int narrowest = tab.minimumSizeHint().width();
  const QByteArray id = "test+slow-600-0+alice+bob+1";
  monitor(id);
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  server.send(boardBlock(prefix, id, after({"+7776FU", "-8384FU", "+2726FU"}), 3, "+2726FU,T1"));
  for (const char* move : {"-8485FU,T2147483647", "+2625FU,T99999999999", "-8586FU,T1"})
    server.send(prefix + "Last_Move:" + move + "\n" + prefix + "+OK\n");
  ASSERT_TRUE(handledSoFar());
  MoveList* list = tab.moves();
  ASSERT_EQ(list->size(), 3);
  QCoreApplication::processEvents();
  EXPECT_EQ(tab.minimumSizeHint().width(), narrowest);
  // Longer than any game: said to be so, not shown as some other number.
  for (int i : {0, 1}) {
    EXPECT_TRUE(list->item(i)->text().endsWith(QStringLiteral(">999999"))) << list->item(i)->text().toStdString();
    EXPECT_FALSE(list->item(i)->text().contains(QStringLiteral("2147483647")));
  }
  EXPECT_TRUE(list->item(2)->text().endsWith(QStringLiteral("      1"))) << list->item(2)->text().toStdString();
  // At the width it has, every line is shown whole.
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
}

// Server text is UTF-8 all the way to the board: Japanese names reach the
// record as they are, and a character no CSA board has is named as it stands.
TEST_F(LoggedIn, BoardTextIsReadAsTheServerWroteIt) {
  QByteArray rows;
  for (const char* row : kPosition) rows += QByteArray(row) + "\n";
  const QByteArray king = rows.replace("P1-KY-KE-GI-KI-OU", QString::fromUtf8("P1-KY-KE-GI-KI-\u738b").toUtf8());
  const QByteArray names = QString::fromUtf8("Name+:\u7fbd\u751f\u5584\u6cbb\nName-:\u85e4\u4e95\u8061\u592a\n").toUtf8();
  const QByteArray id = "test+kanji-600-0+a+b+1";
  client()->show(QString::fromLatin1(id));
  const std::string errors = gui_test::errorOutput([&] {
    server.send(tagged("##[SHOW] ", "BEGIN Game_Summary\nGame_ID:" + id + "\n" + names + "BEGIN Position\n" + king +
                                        "+\nEND Position\nEND Game_Summary\n"));
    ASSERT_TRUE(handledSoFar());
  });
  EXPECT_TRUE(shown().contains(QStringLiteral("The board from the server was not shown: ")));
  EXPECT_TRUE(shown().contains(QString::fromUtf8("\"\u738b\""))) << shown().right(400).toStdString();
  EXPECT_FALSE(shown().contains(QLatin1Char('?'))) << shown().right(400).toStdString();
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
  // Standard error holds the text as it came.
  EXPECT_NE(errors.find(QString::fromUtf8("N+\u7fbd\u751f\u5584\u6cbb\nN-\u85e4\u4e95\u8061\u592a\n").toStdString()), std::string::npos) << errors;
  EXPECT_NE(errors.find(QString::fromUtf8("P1-KY-KE-GI-KI-\u738b-KI").toStdString()), std::string::npos) << errors;

  // The same names with a sound board: shown.
  const kiv::state::SimpleState played = after({"+7776FU"});
  client()->show(QString::fromLatin1(id));
  server.send(tagged("##[SHOW] ", "BEGIN Game_Summary\nGame_ID:" + id + "\n" + names + "Last_Move:+7776FU\nBEGIN Position\n" +
                                      csaPosition(played) + "END Position\nEND Game_Summary\n"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.getState(), played);
}

// ------------------------------------------------------------------ a move's time, a refused move, commands

namespace {

// A game of six moves, the move list's lines for them and the even game
// after them, worked out by hand.
const char* const kSixMoves[] = {"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+2625FU", "-8485FU"};
const char* const kSixMovesListed[] = {"▲７六歩", "△３四歩", "▲２六歩", "△８四歩", "▲２五歩", "△８五歩"};
const char* const kAfterSixMoves =
    "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\n"
    "P2 * -HI *  *  *  *  * -KA * \n"
    "P3-FU * -FU-FU-FU-FU * -FU-FU\n"
    "P4 *  *  *  *  *  * -FU *  * \n"
    "P5 * -FU *  *  *  *  * +FU * \n"
    "P6 *  * +FU *  *  *  *  *  * \n"
    "P7+FU+FU * +FU+FU+FU+FU * +FU\n"
    "P8 * +KA *  *  *  *  * +HI * \n"
    "P9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n"
    "+\n";

// The board the server has after the first n of the six moves.
kiv::state::SimpleState firstOfSix(int n) {
  kiv::state::SimpleState s(kiv::state::HIRATE);
  for (int i = 0; i < n; ++i) s.makeMove(kiv::record::csa::strToMove(kSixMoves[i], s));
  return s;
}

// The server's block after the nth of the six moves, as the game server
// sends it: the whole board, the moves so far and the last move, here
// written as `lastMove`.
QByteArray sixMovesBlock(const QByteArray& id, int n, const QByteArray& lastMove) {
  return boardBlock("##[MONITOR][" + id + "] ", id, firstOfSix(n), n, lastMove);
}

// The list's lines from `first` (numbered from 1) are the six moves' from there.
void expectListedFrom(MoveList* list, int first) {
  ASSERT_EQ(list->size(), 7 - first);
  for (int i = 0; i < list->size(); ++i) {
    const QString expected = QStringLiteral("%1  ").arg(first + i, 3) + QString::fromUtf8(kSixMovesListed[first - 1 + i]);
    EXPECT_TRUE(list->item(i)->text().startsWith(expected)) << list->item(i)->text().toStdString() << " for " << expected.toStdString();
  }
}

}  // namespace

// The time after the first move is none the client reads: the move is
// followed all the same, and so is the rest of the game.
TEST_F(LoggedIn, AMoveWhoseTimeIsNotReadIsFollowedAllTheSame) {
  const QByteArray id = "test+time-600-0+alice+bob+1";
  monitor(id);
  server.send(sixMovesBlock(id, 0, ""));
  const char* const times[] = {",T1.5", ",T1", ",T2", ",T3", ",T4", ",T5"};
  for (int n = 1; n <= 6; ++n) server.send(sixMovesBlock(id, n, QByteArray(kSixMoves[n - 1]) + times[n - 1]));
  ASSERT_TRUE(handledSoFar());
  expectListedFrom(tab.moves(), 1);
  EXPECT_EQ(tab.moves()->timeAt(0), 0);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(tab.moves()->timeAt(static_cast<unsigned>(i)), i);
  EXPECT_EQ(csaPosition(tab.getState()).toStdString(), kAfterSixMoves);
  EXPECT_EQ(tab.moveNumber(), 6);
  EXPECT_TRUE(shown().contains(QStringLiteral("The text after the move +7776FU is no time in seconds and was ignored: \",T1.5\"")))
      << shown().toStdString();
  EXPECT_FALSE(shown().contains(QStringLiteral("does not fit"))) << shown().toStdString();
}

// A move the client cannot apply where it stands: the game is shown from
// the server's board, at once when the move's block carries one, else from
// the next block that does; no later move is applied to a board without it.
TEST_F(LoggedIn, AMoveTheClientRefusesIsMendedFromTheServersBoard) {
  // Each block carries the whole board, as the game server sends it.
  const QByteArray id = "test+mend-600-0+alice+bob+1";
  monitor(id);
  server.send(sixMovesBlock(id, 0, ""));
  server.send(sixMovesBlock(id, 1, "+7776FY,T1"));
  for (int n = 2; n <= 6; ++n) server.send(sixMovesBlock(id, n, QByteArray(kSixMoves[n - 1]) + ",T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_TRUE(shown().contains(QStringLiteral(
      "A move from the server does not fit the game and was dropped: +7776FY,T1: no piece is called \"FY\"")))
      << shown().toStdString();
  EXPECT_TRUE(shown().contains(QStringLiteral("The game is shown from the server's board at move 1"))) << shown().toStdString();
  expectListedFrom(tab.moves(), 2);
  EXPECT_EQ(csaPosition(tab.getState()).toStdString(), kAfterSixMoves);
  EXPECT_EQ(tab.moveNumber(), 6);
  // Where the user sees it: the list from move 2, the board and the messages.
  tab.resize(1000, 600);
  tab.show();
  QCoreApplication::processEvents();
  tab.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/mended_network_game.png"));
  for (int i = 0; i < 5; ++i) tab.backward();
  EXPECT_EQ(tab.moveNumber(), 1);
  EXPECT_EQ(tab.getState(), firstOfSix(1));

  // Blocks of the last move only: the moves after the refused one wait for
  // the server's next whole board.
  const QByteArray other = "test+mend-600-0+alice+bob+2";
  monitorAnew(other);
  server.send(sixMovesBlock(other, 0, ""));
  server.send(lastMoveOnly(other, "+7776FY,T1"));
  server.send(lastMoveOnly(other, "-3334FU,T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(tab.moves()->size(), 0);
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));
  EXPECT_TRUE(shown().contains(QStringLiteral("The game will be shown from the server's next whole board"))) << shown().toStdString();
  for (int n = 3; n <= 6; ++n) server.send(sixMovesBlock(other, n, QByteArray(kSixMoves[n - 1]) + ",T1"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_TRUE(shown().contains(QStringLiteral("The game is shown from the server's board at move 3"))) << shown().toStdString();
  expectListedFrom(tab.moves(), 4);
  EXPECT_EQ(csaPosition(tab.getState()).toStdString(), kAfterSixMoves);
  EXPECT_EQ(tab.moveNumber(), 6);
}

// Whatever follows a move's first seven characters, the move is followed;
// its seconds are read only from ",T" and digits.
TEST_F(LoggedIn, TheTextAfterAMoveNeverDropsIt) {
  const QByteArray fullWidthFive = QString(QChar(0xff15)).toUtf8();
  const QByteArray arabicIndicFive = QString(QChar(0x0665)).toUtf8();
  const struct {
    QByteArray after;
    int seconds;  // -1: not read
    const char* shown = nullptr;  // as the message quotes it, when not as it came
  } cases[] = {
      {"", 0},
      {",T5", 5},
      {",T0", 0},
      {",T007", 7},
      {",T2147483647", 2147483647},
      {",T99999999999", 2147483647},
      {",T1.5", -1},
      {",T", -1},
      {",T-1", -1},
      {",T 5", -1},
      {",t5", -1},
      {",T5,T6", -1},
      {",T5 ", 5},  // blanks and tabs around a value are no part of it
      {",T5\t", 5},
      {",X5", -1},
      {",", -1},
      {",T+5", -1},
      {",T" + fullWidthFive, -1},
      {",T" + arabicIndicFive, -1},
      {" ,T5", -1},
      {QByteArray(",T5\0", 4), -1, ",T5\\0"},
      {"junk", -1},
      {" T1", -1},
      {",T1x", -1},
      {"\x1b[2J", -1, "\\x1b[2J"},
      {"\r+2726FU", -1, "\\r+2726FU"},
  };
  const char* const walk[4] = {"+5958OU", "-5152OU", "+5859OU", "-5251OU"};
  const QByteArray id = "test+suffix-600-0+alice+bob+1";
  monitor(id);
  const QByteArray prefix = "##[MONITOR][" + id + "] ";
  kiv::state::SimpleState position(kiv::state::HIRATE);
  server.send(boardBlock(prefix, id, position, 0, ""));
  int n = 0;
  for (const auto& c : cases) {
    const char* move = walk[n % 4];
    position.makeMove(kiv::record::csa::strToMove(move, position));
    server.send(boardBlock(prefix, id, position, ++n, move + c.after));
  }
  ASSERT_TRUE(handledSoFar());
  MoveList* list = tab.moves();
  ASSERT_EQ(list->size(), static_cast<int>(std::size(cases))) << shown().toStdString();
  for (int i = 0; i < list->size(); ++i) EXPECT_EQ(list->timeAt(static_cast<unsigned>(i)), std::max(cases[i].seconds, 0)) << i;
  EXPECT_FALSE(shown().contains(QStringLiteral("does not fit"))) << shown().toStdString();
  EXPECT_EQ(tab.getState(), position);
  EXPECT_EQ(tab.moveNumber(), n);
  // A time not read is told once in a game: the first.
  const auto told = [&](const char* move, const auto& c) {
    return QStringLiteral("The text after the move %1 is no time in seconds and was ignored: \"%2\"")
        .arg(QString::fromLatin1(move), c.shown ? QString::fromLatin1(c.shown) : QString::fromUtf8(c.after));
  };
  EXPECT_EQ(shown().count(QStringLiteral("is no time in seconds")), 1) << shown().toStdString();
  const auto first = std::find_if(std::begin(cases), std::end(cases), [](const auto& c) { return c.seconds < 0; });
  const auto index = std::distance(std::begin(cases), first);
  EXPECT_TRUE(shown().contains(told(walk[index % 4], *first))) << shown().toStdString();

  // Each in a game of its own, as it is told.
  int game = 1;
  for (const auto& c : cases) {
    if (c.seconds >= 0) continue;
    const QByteArray other = "test+suffix-600-0+alice+bob+" + QByteArray::number(++game);
    monitorAnew(other);
    const QByteArray on = "##[MONITOR][" + other + "] ";
    server.send(boardBlock(on, other, kiv::state::SimpleState(kiv::state::HIRATE), 0, ""));
    server.send(boardBlock(on, other, after({walk[0]}), 1, walk[0] + c.after));
    ASSERT_TRUE(handledSoFar());
    EXPECT_EQ(shown().count(told(walk[0], c)), 1) << told(walk[0], c).toStdString() << "\n" << shown().right(500).toStdString();
  }
  EXPECT_EQ(shown().count(QStringLiteral("is no time in seconds")), game) << shown().toStdString();
  for (QTextBlock b = client()->messages()->document()->begin(); b.isValid(); b = b.next())
    EXPECT_TRUE(readableLine(b.text())) << b.text().toStdString();
}

// A game or user list may name anything; no name goes back to the server
// inside a command when it holds a line end, a carriage return or a NUL.
TEST_F(LoggedIn, NoCommandCarriesALineEndOrANulOfTheServers) {
  const QByteArray nul(1, '\0');
  const QByteArray good = "test+ok-600-0+alice+bob+1";
  server.send("##[LIST] g+1\rLOGOUT\n##[LIST] g+2" + nul + "%%CHAT nul\n##[LIST] " + good + "\n##[LIST] +OK\n");
  ASSERT_TRUE(handledSoFar());
  QComboBox* games = client()->games();
  ASSERT_EQ(games->count(), 3);
  EXPECT_EQ(games->itemText(0).toStdString(), "g+1\\rLOGOUT");
  EXPECT_EQ(games->itemText(1).toStdString(), "g+2\\0%%CHAT nul");
  server.received.clear();
  for (int i : {0, 1}) {
    games->setCurrentIndex(i);
    client()->show_game();
    client()->monitorCheckBox()->click();
    EXPECT_FALSE(client()->monitorCheckBox()->isChecked()) << i;
  }
  client()->show(QStringLiteral("g+3\nLOGOUT"));
  games->setCurrentIndex(2);
  client()->show_game();
  ASSERT_TRUE(server.waitFor("%%SHOW " + good + "\n"));
  ASSERT_TRUE(handledSoFar());
  EXPECT_EQ(server.received.toStdString(), "%%SHOW " + good.toStdString() + "\n");
  EXPECT_EQ(shown().count(QStringLiteral("which a command cannot carry")), 5) << shown().toStdString();
  for (const char* name : {"g+1\\rLOGOUT", "g+2\\0%%CHAT nul", "g+3\\nLOGOUT"})
    EXPECT_TRUE(shown().contains(QStringLiteral("The game %1 was not asked for").arg(QString::fromLatin1(name))))
        << name << "\n" << shown().toStdString();
  EXPECT_TRUE(client()->isConnected());
}

// The server's last line before it closes need not end with a line feed.
TEST_F(LoggedIn, ALastLineWithoutALineEndIsReadBeforeTheClose) {
  for (const bool pause : {false, true}) {
    server.send("##[CHAT][alice] first\n##[CHAT][alice] last words");
    // Once the first line is shown, the unfinished one that came with it
    // waits in the client's input when the close comes.
    if (pause) {
      ASSERT_TRUE(waitShown(QStringLiteral("alice  first")));
    }
    server.dropClient();
    ASSERT_TRUE(waitShown(QStringLiteral("Connection closed by the server"))) << pause;
    const QString text = shown();
    const qsizetype last = text.indexOf(QStringLiteral("alice  last words"));
    EXPECT_GE(last, 0) << pause << "\n" << text.toStdString();
    EXPECT_GT(text.indexOf(QStringLiteral("Connection closed by the server")), last) << pause;
    if (pause) break;
    client()->messages()->clear();
    client()->setPassword(QStringLiteral("pw-0x5ecret"));
    client()->openConnection();
    ASSERT_TRUE(server.waitForClient(2));
    ASSERT_TRUE(server.waitFor("LOGIN viewer"));
    server.send("##[LOGIN] +OK x1\n");
    ASSERT_TRUE(waitShown(QStringLiteral("Login as viewer")));
  }
}

// ------------------------------------------------------------------ the game's end and the moves' numbers

namespace {

// One block as a test writes it: its header fields and position part (none
// when empty), or else its lines as they stand.
struct FormBlock {
  QByteArray header;
  QByteArray position = {};
  QByteArray lines = {};
};

// The even game after these moves, as a position part.
QByteArray evenAfter(std::initializer_list<const char*> moves) { return csaPosition(after(moves)); }

// The even game without White's rook and bishop, White to move: a game that
// White starts. Its board after the given moves, as a position part.
kiv::state::SimpleState twoPieceGame(std::initializer_list<const char*> moves) {
  const kiv::record::csa::CsaText text("PI82HI22KA\n-\n");
  kiv::state::SimpleState s = text.record().getInitialState();
  for (const char* m : moves) s.makeMove(kiv::record::csa::strToMove(m, s));
  return s;
}

// What the tab says of a fault, each counted apart: a form shows each only
// where it says so.
const char* const kFaultWords[] = {"does not fit",          "was not shown", "next whole board", "two moves of the same side",
                                   "is no time in seconds", "kiv::",         "Game over",        "from the server's board"};

}  // namespace

// Blocks of many forms, each sent as a game of its own: the moves the tab
// lists with their numbers and seconds, its board and its move number, and
// each message it shows, worked out by hand.
TEST_F(LoggedIn, EachFormOfBlockShowsTheGameAsTheServerCountsIt) {
  const QByteArray even = evenAfter({});
  const QByteArray rows = evenGameText().toLatin1();  // without the side to move
  const QByteArray one = evenAfter({"+7776FU"}), two = evenAfter({"+7776FU", "-3334FU"});
  const QByteArray three = evenAfter({"+7776FU", "-3334FU", "+2726FU"});
  const QByteArray four = evenAfter({"+7776FU", "-3334FU", "+2726FU", "-8384FU"});
  // The first two moves as whole blocks, as the game server sends them.
  const FormBlock start = {"Current_Turn:0\nLast_Move:\n", even};
  const FormBlock first = {"Current_Turn:1\nLast_Move:+7776FU,T3\n", one};
  const FormBlock second = {"Current_Turn:2\nLast_Move:-3334FU,T2\n", two};
  const struct Form {
    const char* what;
    std::vector<FormBlock> blocks;
    std::vector<const char*> listed;  // each line's number and move
    std::vector<int> seconds;
    kiv::state::SimpleState board;
    int moveNumber;
    std::vector<const char*> told;  // each shown once
    bool ends;
  } forms[] = {
      // Refused boards leave the tab as it was, here as it starts.
      {"a board with a piece more than the game has",
       {{"Current_Turn:0\n", rows + "P+55KA\n+\n"}},
       {}, {}, kiv::state::SimpleState(kiv::state::HIRATE), 0,
       {"The board from the server was not shown: more pieces of the kind KA than a game has at line 13: P+55KA"},
       false},
      {"a board with two unpromoted pawns of one side on a file",
       {{"Current_Turn:0\n", QByteArray(rows)
                                   .replace("P5 *  *  *  *  *  *  *  *  * ", "P5+FU *  *  *  *  *  *  *  * ")
                                   .replace("P7+FU+FU", "P7+FU * ") + "+\n"}},
       {}, {}, kiv::state::SimpleState(kiv::state::HIRATE), 0,
       {"The board from the server was not shown: two unpromoted pawns of one side on a file"}, false},
      {"a resignation as the last move of a whole block",
       {start, first, second, {"Current_Turn:2\nLast_Move:%TORYO,T5\n", two}},
       {"  1  ▲７六歩", "  2  △３四歩"}, {3, 2}, after({"+7776FU", "-3334FU"}), 2,
       {"Game over: %TORYO,T5"}, true},
      {"a declaration as the game server sends it: counted, on the board it leaves, then the result",
       {start, first, second, {"To_Move:+\nCurrent_Turn:3\nLast_Move:%KACHI,T0\n", two}, {{}, {}, "%KACHI\n"}},
       {"  1  ▲７六歩", "  2  △３四歩"}, {3, 2}, after({"+7776FU", "-3334FU"}), 2,
       {"Game over: %KACHI,T0"}, true},
      {"a declaration without its time, in a block of the last move only",
       {start, first, second, {"Last_Move:%KACHI\n"}},
       {"  1  ▲７六歩", "  2  △３四歩"}, {3, 2}, after({"+7776FU", "-3334FU"}), 2,
       {"Game over: %KACHI"}, true},
      {"another special move that ends the game",
       {start, first, {"Current_Turn:1\nLast_Move:%CHUDAN,T0\n", one}},
       {"  1  ▲７六歩"}, {3}, after({"+7776FU"}), 1,
       {"Game over: %CHUDAN,T0"}, true},
      {"the result as a line of its own, with a time",
       {start, first, {{}, {}, "%TORYO,T5\n"}},
       {"  1  ▲７六歩"}, {3}, after({"+7776FU"}), 1,
       {"Game over: %TORYO,T5"}, true},
      {"the first board of a game Black lost by an illegal action, Black to move",
       {{"Current_Turn:3\nLast_Move:%+ILLEGAL_ACTION\n", two}},
       {}, {}, after({"+7776FU", "-3334FU"}), 2,
       {"Game over: %+ILLEGAL_ACTION"}, true},
      {"the first board of a game already declared",
       {{"Current_Turn:3\nLast_Move:%KACHI,T0\n", two}},
       {}, {}, after({"+7776FU", "-3334FU"}), 2,
       {"Game over: %KACHI,T0"}, true},
      {"a position part with moves, counted in Current_Turn",
       {{"Current_Turn:2\nLast_Move:-3334FU,T2\n", even + "+7776FU,T3\n-3334FU,T2\n"},
        {"Current_Turn:3\nLast_Move:+2726FU,T1\n", three}, {"Current_Turn:4\nLast_Move:-8384FU,T4\n", four}},
       {"  1  ▲７六歩", "  2  △３四歩", "  3  ▲２六歩", "  4  △８四歩"}, {3, 2, 1, 4},
       after({"+7776FU", "-3334FU", "+2726FU", "-8384FU"}), 4, {}, false},
      {"a position part with moves, counted otherwise",
       {{"Current_Turn:7\nLast_Move:-3334FU,T2\n", even + "+7776FU,T3\n-3334FU,T2\n"},
        {"Current_Turn:8\nLast_Move:+2726FU,T1\n", three}},
       {"  1  ▲７六歩", "  2  △３四歩", "  3  ▲２六歩"}, {3, 2, 1}, after({"+7776FU", "-3334FU", "+2726FU"}), 3, {},
       false},
      {"a position part with moves and no Current_Turn",
       {{"Last_Move:-3334FU,T2\n", even + "+7776FU,T3\n-3334FU,T2\n"}, {"Last_Move:+2726FU,T1\n", three}},
       {"  1  ▲７六歩", "  2  △３四歩", "  3  ▲２六歩"}, {3, 2, 1}, after({"+7776FU", "-3334FU", "+2726FU"}), 3, {},
       false},
      {"a position part with moves and the result: the board shows its start, as after any board",
       {{"Current_Turn:2\nLast_Move:-3334FU,T2\n", even + "+7776FU,T3\n-3334FU,T2\n%TORYO\n"}},
       {"  1  ▲７六歩", "  2  △３四歩"}, {3, 2}, kiv::state::SimpleState(kiv::state::HIRATE), 0,
       {"Game over: %TORYO"}, true},
      {"a move mended from its own block without Current_Turn",
       {{"Last_Move:\n", even}, {"Last_Move:+7776FU,T3\n", one}, {"Last_Move:-3334FY,T2\n", two},
        {"Last_Move:+2726FU,T1\n", three}},
       {"  3  ▲２六歩"}, {1}, after({"+7776FU", "-3334FU", "+2726FU"}), 3,
       {"does not fit the game", "The game is shown from the server's board at move 2"}, false},
      {"a move mended from a later block without Current_Turn",
       {{"Last_Move:\n", even}, {"Last_Move:+7776FU,T3\n", one}, {"Last_Move:-3334FY,T2\n"}, {"Last_Move:+2726FU,T1\n"},
        {"Last_Move:-8384FU,T4\n", four}, {"Last_Move:+2625FU,T5\n", evenAfter({"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+2625FU"})}},
       {"  5  ▲２五歩"}, {5}, after({"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+2625FU"}), 5,
       {"does not fit the game", "next whole board", "The game is shown from the server's board at move 4"}, false},
      {"a game White starts, in blocks whose To_Move is +",
       {{"To_Move:+\nCurrent_Turn:0\nLast_Move:\n", csaPosition(twoPieceGame({}))},
        {"To_Move:+\nCurrent_Turn:1\nLast_Move:-3334FU,T1\n", csaPosition(twoPieceGame({"-3334FU"}))},
        {"To_Move:+\nCurrent_Turn:2\nLast_Move:+7776FU,T2\n", csaPosition(twoPieceGame({"-3334FU", "+7776FU"}))}},
       {"  1  △３四歩", "  2  ▲７六歩"}, {1, 2}, twoPieceGame({"-3334FU", "+7776FU"}), 2, {}, false},
      {"a To_Move that is not the board's side to move",
       {{"To_Move:-\nCurrent_Turn:0\nLast_Move:\n", even}, {"To_Move:-\nCurrent_Turn:1\nLast_Move:+7776FU,T3\n", one}},
       {"  1  ▲７六歩"}, {3}, after({"+7776FU"}), 1, {}, false},
      {"blanks and tabs around the values",
       {{"Current_Turn: 0 \nLast_Move: \n", even}, {"Current_Turn: 1\nLast_Move: +7776FU,T3 \n", one},
        {"Current_Turn:\t2\t\nLast_Move:\t-3334FU,T2\t\n", two}},
       {"  1  ▲７六歩", "  2  △３四歩"}, {3, 2}, after({"+7776FU", "-3334FU"}), 2, {}, false},
      {"times the client cannot read, told once in the game",
       {start, {"Current_Turn:1\nLast_Move:+7776FU,T1.5\n", one}, {"Current_Turn:2\nLast_Move:-3334FU,T2.5\n", two},
        {"Current_Turn:3\nLast_Move:+2726FU,T0.5\n", three}},
       {"  1  ▲７六歩", "  2  △３四歩", "  3  ▲２六歩"}, {0, 0, 0}, after({"+7776FU", "-3334FU", "+2726FU"}), 3,
       {"The text after the move +7776FU is no time in seconds and was ignored: \",T1.5\""}, false},
  };
  int game = 0;
  for (const Form& f : forms) {
    const QByteArray id = "test+form-600-0+alice+bob+" + QByteArray::number(++game);
    monitorAnew(id);
    client()->messages()->clear();
    const QByteArray prefix = "##[MONITOR][" + id + "] ";
    gui_test::errorOutput([&] {
      for (const FormBlock& b : f.blocks)
        server.send(tagged(prefix, b.lines.isEmpty() ? summary(id, b.header, b.position) : b.lines));
      ASSERT_TRUE(handledSoFar());
    });
    const QString text = shown();
    MoveList* list = tab.moves();
    EXPECT_EQ(list->size(), static_cast<int>(f.listed.size())) << f.what << "\n" << text.toStdString();
    for (int i = 0; i < std::min(list->size(), static_cast<int>(f.listed.size())); ++i) {
      EXPECT_TRUE(list->item(i)->text().startsWith(QString::fromUtf8(f.listed[i]))) << f.what << ": " << list->item(i)->text().toStdString();
      EXPECT_EQ(list->timeAt(static_cast<unsigned>(i)), f.seconds[i]) << f.what << ": " << i;
    }
    EXPECT_EQ(tab.getState(), f.board) << f.what;
    EXPECT_EQ(tab.moveNumber(), f.moveNumber) << f.what;
    for (const char* t : f.told) EXPECT_EQ(text.count(QString::fromUtf8(t)), 1) << f.what << ": " << t << "\n" << text.toStdString();
    for (const char* word : kFaultWords) {
      const auto says = [&](const char* t) { return QString::fromUtf8(t).contains(QString::fromLatin1(word)); };
      EXPECT_EQ(text.count(QString::fromLatin1(word)), std::count_if(f.told.begin(), f.told.end(), says))
          << f.what << ": " << word << "\n" << text.toStdString();
    }
    EXPECT_EQ(client()->monitorCheckBox()->isChecked(), !f.ends) << f.what;
  }
}
