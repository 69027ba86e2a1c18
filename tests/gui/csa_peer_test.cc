// The network tab against the real game server of the shared peer folder,
// run on a free loopback port while two scripted players play a game.
#include "network/game_server_connection.h"
#include "network/network_client.h"
#include "network/network_viewer.h"
#include "network_test_util.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "tabs/move_list.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

namespace {

using network_test::CsaPeer;
using network_test::Prompts;
using network_test::WAIT_MS;

const QString kPassword = QStringLiteral("Vw-9c7e1f-secret");

// A raw client written here, to see the server's side of the conversation.
class RawClient {
 public:
  bool login(quint16 port, const QByteArray& name) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(WAIT_MS)) return false;
    send("LOGIN " + name + " other-pass x1\n");
    return waitFor("##[LOGIN] +OK x1\n");
  }
  void send(const QByteArray& line) {
    socket.write(line);
    socket.flush();
  }
  bool waitFor(const QByteArray& text) {
    return QTest::qWaitFor(
        [&] {
          received += socket.readAll();
          return received.contains(text);
        },
        WAIT_MS);
  }
  QTcpSocket socket;
  QByteArray received;
};

class LivePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CsaPeer::available())
      GTEST_SKIP() << "the game-server peer is not at " << CsaPeer::directory().toStdString();
    QString error;
    ASSERT_TRUE(peer.start(&error)) << error.toStdString();
    QObject::connect(client()->connection(), &GameServerConnection::wrote,
                     [this](const QByteArray& bytes) { sent += bytes; });
  }

  NetworkClient* client() { return tab.networkClient(); }
  QString shown() { return client()->messages()->toPlainText(); }
  bool waitShown(const QString& text, int ms = WAIT_MS) {
    return QTest::qWaitFor([&] { return shown().contains(text); }, ms);
  }

  void login(const QString& user) {
    client()->setHostname(peer.address());
    client()->setUsername(user);
    client()->setPassword(kPassword);
    client()->openConnection();
    ASSERT_TRUE(waitShown(QStringLiteral("Login as ") + user)) << shown().toStdString();
  }

  // Asks for the lists until the scripted game is there; its id.
  QString waitForGame() {
    QString id;
    // The caller checks the id: empty when the game never came.
    (void)QTest::qWaitFor(
        [&] {
          for (int i = 0; i < client()->games()->count(); ++i)
            if (client()->games()->itemText(i).contains(QStringLiteral("+testgame-600-0+")))
              id = client()->games()->itemText(i);
          if (id.isEmpty()) {
            client()->updateList();
            QTest::qWait(150);
          }
          return !id.isEmpty();
        },
        WAIT_MS);
    return id;
  }

  // The password went out in the LOGIN line and nowhere else.
  void expectPasswordOnlyInLogin(const QString& user) {
    const QByteArray secret = kPassword.toUtf8();
    EXPECT_EQ(sent.count(secret), 1);
    EXPECT_TRUE(sent.startsWith("LOGIN " + user.toUtf8() + " " + secret + " x1\n")) << sent.toStdString();
    EXPECT_FALSE(shown().contains(kPassword));
    EXPECT_TRUE(client()->passwordField()->text().isEmpty());
  }

  Prompts prompts;
  CsaPeer peer;
  NetworkViewer tab;
  QByteArray sent;
};

}  // namespace

TEST_F(LivePeer, LogsInListsGamesAndUsersAndShowsAGameAsCsaText) {
  QProcess* players = peer.playTwo({QStringLiteral("--start-delay"), QStringLiteral("6"), QStringLiteral("--delay"), QStringLiteral("0.05")});
  login(QStringLiteral("viewer"));
  const QString id = waitForGame();
  ASSERT_FALSE(id.isEmpty()) << shown().toStdString();
  EXPECT_TRUE(id.startsWith(QStringLiteral("test+testgame-600-0+alice+bob+")));

  // The user list names every user with the digest of the password.
  ASSERT_TRUE(QTest::qWaitFor([&] { return client()->users()->count() >= 3; }, WAIT_MS));
  QStringList users;
  for (int i = 0; i < client()->users()->count(); ++i) users << client()->users()->itemText(i);
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex());
  EXPECT_TRUE(users.contains(QStringLiteral("viewer+") + digest + QStringLiteral(" x1 connected"))) << users.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(users.filter(QRegularExpression(QStringLiteral("^alice\\+[0-9a-f]{32} x1 [a-z_]+ testgame-600-0 \\+$"))).size() == 1)
      << users.join(QLatin1Char('|')).toStdString();

  // Before the first move: the even game, BLACK to move, no last move.
  QSignalSpy boards(client(), &NetworkClient::gotBoard);
  client()->games()->setCurrentText(id);
  client()->show_game();
  ASSERT_TRUE(boards.wait(WAIT_MS));
  const QString expected = QStringLiteral("'ID ") + id + QStringLiteral(
      "\nN+alice\nN-bob\n"
      "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
      "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
      "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +KA *  *  *  *  * +HI * \nP9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n"
      "+\n'LAST ");
  EXPECT_EQ(boards.first().first().toString(), expected);
  EXPECT_EQ(tab.getState(), kiv::state::SimpleState(kiv::state::HIRATE));

  // An unknown game gives an empty block: the shown game stays, and the
  // user is told.
  const kiv::state::SimpleState shownBefore = tab.getState();
  client()->show(QStringLiteral("no-such-game"));
  ASSERT_TRUE(waitShown(QStringLiteral("The server sent no game for no-such-game"))) << shown().toStdString();
  EXPECT_EQ(boards.count(), 1);
  EXPECT_EQ(tab.getState(), shownBefore);
  // The server never answers the monitoring of one: the box is unticked.
  client()->games()->addItem(QStringLiteral("no-such-game"));
  client()->games()->setCurrentText(QStringLiteral("no-such-game"));
  client()->monitorCheckBox()->click();
  ASSERT_TRUE(waitShown(QStringLiteral("The server has no game no-such-game to monitor"))) << shown().toStdString();
  EXPECT_FALSE(client()->monitorCheckBox()->isChecked());

  client()->closeConnection();
  EXPECT_TRUE(waitShown(QStringLiteral("Connection closed")));
  expectPasswordOnlyInLogin(QStringLiteral("viewer"));
  EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();
  ASSERT_TRUE(players->waitForFinished(WAIT_MS));
  EXPECT_EQ(players->exitCode(), 0);
}

TEST_F(LivePeer, ShowsAGameInProgressWithItsSideToMoveAndPiecesIntact) {
  QProcess* players = peer.playTwo({QStringLiteral("--start-delay"), QStringLiteral("1"), QStringLiteral("--delay"),
                                    QStringLiteral("4"), QStringLiteral("--moves"), QStringLiteral("2")});
  login(QStringLiteral("viewer"));
  const QString id = waitForGame();
  ASSERT_FALSE(id.isEmpty()) << shown().toStdString();
  // Asks until the first move has been played; the next one is 4 s away.
  QSignalSpy boards(client(), &NetworkClient::gotBoard);
  QString text;
  // The text is checked below, whatever the wait gave.
  (void)QTest::qWaitFor(
      [&] {
        client()->show(id);
        if (!boards.wait(2000)) return false;
        text = boards.last().first().toString();
        return !text.endsWith(QStringLiteral("'LAST "));
      },
      WAIT_MS);
  const QString expected = QStringLiteral("'ID ") + id + QStringLiteral(
      "\nN+alice\nN-bob\n"
      "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
      "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  * +FU * \n"
      "P7+FU+FU+FU+FU+FU+FU+FU * +FU\nP8 * +KA *  *  *  *  * +HI * \nP9+KY+KE+GI+KI+OU+KI+GI+KE+KY\n"
      "-\n'LAST +2726FU,T");
  EXPECT_TRUE(text.startsWith(expected)) << text.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("'LAST \\+2726FU,T\\d+$")).match(text).hasMatch()) << text.toStdString();
  // The tab shows it: WHITE to move after the first move.
  kiv::state::SimpleState first(kiv::state::HIRATE);
  first.makeMove(kiv::record::csa::strToMove("+2726FU", first));
  EXPECT_EQ(tab.getState(), first);
  EXPECT_EQ(tab.getState().turn(), kiv::WHITE);
  // The players are stopped with the server.
  EXPECT_EQ(players->state(), QProcess::Running);
}

TEST_F(LivePeer, RefusedLoginsCloseTheConnection) {
  // A name the server refuses: it would keep the connection open.
  client()->setHostname(peer.address());
  client()->setUsername(QStringLiteral("bad+name"));
  client()->setPassword(kPassword);
  client()->openConnection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.texts.isEmpty(); }, WAIT_MS)) << shown().toStdString();
  EXPECT_EQ(prompts.texts[0], QStringLiteral("Login failed: Login failed: got'LOGIN:incorrect'"));
  EXPECT_FALSE(client()->isConnected());
  EXPECT_EQ(client()->openCloseButton()->text(), QStringLiteral(" OPEN "));

  // A name in use with another password.
  RawClient other;
  ASSERT_TRUE(other.login(peer.port, "taken"));
  client()->setUsername(QStringLiteral("taken"));
  client()->setPassword(kPassword);
  client()->openConnection();
  ASSERT_TRUE(QTest::qWaitFor([&] { return prompts.texts.size() == 2; }, WAIT_MS)) << shown().toStdString();
  EXPECT_FALSE(client()->isConnected());
  EXPECT_FALSE(shown().contains(QStringLiteral("Login as")));

  // And then a good login on the same panel.
  sent.clear();
  login(QStringLiteral("viewer"));
  expectPasswordOnlyInLogin(QStringLiteral("viewer"));
}

TEST_F(LivePeer, FollowsALiveGameMoveByMoveAndChatsBothWays) {
  QProcess* players = peer.playTwo({QStringLiteral("--start-delay"), QStringLiteral("4"), QStringLiteral("--delay"),
                                    QStringLiteral("0.15")});
  login(QStringLiteral("viewer"));
  const QString id = waitForGame();
  ASSERT_FALSE(id.isEmpty()) << shown().toStdString();
  client()->games()->setCurrentText(id);
  QSignalSpy lastMoves(client(), &NetworkClient::gotLastMove);
  QSignalSpy states(&tab, qOverload<>(&BoardTabChild::statusChanged));
  client()->monitorCheckBox()->click();

  RawClient talker;
  ASSERT_TRUE(talker.login(peer.port, "talker"));
  talker.send("%%CHAT hi viewer\n");
  client()->chatLine()->setText(QStringLiteral("hello talker"));
  client()->send_chat();
  EXPECT_TRUE(waitShown(QStringLiteral(" talker  hi viewer")));
  EXPECT_TRUE(talker.waitFor("##[CHAT][viewer] hello talker\n"));

  ASSERT_TRUE(players->waitForFinished(WAIT_MS));
  EXPECT_EQ(players->exitCode(), 0);
  ASSERT_TRUE(waitShown(QStringLiteral("Game over: %TORYO"))) << shown().toStdString();
  EXPECT_FALSE(client()->monitorCheckBox()->isChecked());

  // The server's own record of the game is the oracle.
  QDirIterator files(peer.runDir.path(), {QStringLiteral("*.csa")}, QDir::Files, QDirIterator::Subdirectories);
  ASSERT_TRUE(files.hasNext());
  const kiv::record::csa::CsaFile record(files.next().toStdString());
  std::vector<kiv::Move> moves;
  std::vector<int> times;
  record.record().collectMainLineMoves(moves, times);
  ASSERT_EQ(moves.size(), 20u);
  // Each move came as its own update and the board followed it.
  EXPECT_EQ(lastMoves.count(), 20);
  EXPECT_GE(states.count(), 20);
  ASSERT_EQ(tab.moves()->size(), 20);
  kiv::state::SimpleState state(kiv::state::HIRATE);
  ASSERT_EQ(times.size(), moves.size());
  for (size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(tab.moves()->moveAt(static_cast<unsigned>(i)), moves[i]) << i;
    EXPECT_EQ(tab.moves()->timeAt(static_cast<unsigned>(i)), times[i]) << i;
    state.makeMove(moves[i]);
  }
  EXPECT_EQ(tab.getState(), state);
  EXPECT_EQ(tab.moveNumber(), 20);
  // Every move and its time was read as it came, none mended from a board.
  for (const char* told : {"does not fit", "is no time in seconds", "from the server's board", "next whole board"})
    EXPECT_FALSE(shown().contains(QString::fromLatin1(told))) << told;

  client()->closeConnection();
  expectPasswordOnlyInLogin(QStringLiteral("viewer"));
}
