// The network tab against the real game server of the shared peer folder,
// run on a free loopback port while two scripted players play a game.
#include "main/viewer.h"
#include "network/game_server_connection.h"
#include "network/login_form.h"
#include "network/network_client.h"
#include "network/network_viewer.h"
#include "network_test_util.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/record_file.h"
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

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using network_test::CsaPeer;
using network_test::Prompts;
using network_test::WAIT_MS;

const QString kPassword = QStringLiteral("Vw-9c7e1f-secret");

// A client written here, to see the server's side of the conversation: a
// chatting user or a player, which plays what the test gives it. It reads
// the server's lines one by one, in order.
class RawClient {
 public:
  bool login(quint16 port, const QByteArray& name) {
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(WAIT_MS)) return false;
    send("LOGIN " + name + " other-pass x1");
    return expect([](const QByteArray& line) { return line == "##[LOGIN] +OK x1"; });
  }
  void send(const QByteArray& line) {
    socket.write(line + "\n");
    socket.flush();
  }
  // Reads lines until one for which `done` holds; false when none came.
  bool expect(const std::function<bool(const QByteArray&)>& done, int ms = WAIT_MS) {
    return QTest::qWaitFor(
        [&] {
          buffer += socket.readAll();
          for (qsizetype end; (end = buffer.indexOf('\n')) >= 0;) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            lines << line;
            if (done(line)) return true;
          }
          return false;
        },
        ms);
  }
  bool expectLine(const QByteArray& wanted) {
    return expect([&](const QByteArray& line) { return line == wanted; });
  }
  QList<QByteArray> lines;

 private:
  QTcpSocket socket;
  QByteArray buffer;
};

class LivePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CsaPeer::available())
      GTEST_SKIP() << "the game-server peer is not at " << CsaPeer::directory().toStdString();
    QString error;
    ASSERT_TRUE(peer.start(&error, serverOptions())) << error.toStdString();
    QObject::connect(client()->connection(), &GameServerConnection::wrote,
                     [this](const QByteArray& bytes) { sent += bytes; });
  }

  NetworkClient* client() { return tab->networkClient(); }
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
  QString waitForGame(const QString& marker = QStringLiteral("+testgame-600-0+")) {
    QString id;
    // The caller checks the id: empty when the game never came.
    (void)QTest::qWaitFor(
        [&] {
          for (int i = 0; i < client()->games()->count(); ++i)
            if (client()->games()->itemText(i).contains(marker))
              id = client()->games()->itemText(i);
          if (id.isEmpty()) {
            client()->updateListButton()->click();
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

  // Server options, as "--max-moves 0".
  virtual QStringList serverOptions() const { return {}; }

  Prompts prompts;
  CsaPeer peer;
  NetworkViewer ownTab;
  // The tab the test drives: a tab of its own, or a window's.
  NetworkViewer* tab = &ownTab;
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
  EXPECT_EQ(tab->getState(), kiv::state::SimpleState(kiv::state::HIRATE));

  // An unknown game gives an empty block: the shown game stays, and the
  // user is told.
  const kiv::state::SimpleState shownBefore = tab->getState();
  client()->show(QStringLiteral("no-such-game"));
  ASSERT_TRUE(waitShown(QStringLiteral("The server sent no game for no-such-game"))) << shown().toStdString();
  EXPECT_EQ(boards.count(), 1);
  EXPECT_EQ(tab->getState(), shownBefore);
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
  EXPECT_EQ(tab->getState(), first);
  EXPECT_EQ(tab->getState().turn(), kiv::WHITE);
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
  QSignalSpy states(tab, qOverload<>(&BoardTabChild::statusChanged));
  client()->monitorCheckBox()->click();

  RawClient talker;
  ASSERT_TRUE(talker.login(peer.port, "talker"));
  talker.send("%%CHAT hi viewer");
  client()->chatLine()->setText(QStringLiteral("hello talker"));
  client()->send_chat();
  EXPECT_TRUE(waitShown(QStringLiteral(" talker  hi viewer")));
  EXPECT_TRUE(talker.expectLine("##[CHAT][viewer] hello talker"));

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
  ASSERT_EQ(tab->moves()->size(), 20);
  kiv::state::SimpleState state(kiv::state::HIRATE);
  ASSERT_EQ(times.size(), moves.size());
  for (size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(tab->moves()->moveAt(static_cast<unsigned>(i)), moves[i]) << i;
    EXPECT_EQ(tab->moves()->timeAt(static_cast<unsigned>(i)), times[i]) << i;
    state.makeMove(moves[i]);
  }
  EXPECT_EQ(tab->getState(), state);
  EXPECT_EQ(tab->moveNumber(), 20);
  // Every move and its time was read as it came, none mended from a board.
  for (const char* told : {"does not fit", "is no time in seconds", "from the server's board", "next whole board"})
    EXPECT_FALSE(shown().contains(QString::fromLatin1(told))) << told;

  client()->closeConnection();
  expectPasswordOnlyInLogin(QStringLiteral("viewer"));
}

// ------------------------------------------------------------------ whole games to each of their ends

namespace {

// The moves of a real game the server ended by its move limit.
std::vector<std::string> floodgateMoves() {
  const kiv::record::csa::CsaFile file(KIV_TEST_DATA "/record/floodgate-2017.csa");
  std::vector<kiv::Move> moves;
  std::vector<int> times;
  file.record().collectMainLineMoves(moves, times);
  std::vector<std::string> text;
  for (kiv::Move m : moves) text.push_back(kiv::record::csa::toText(m));
  return text;
}

std::vector<std::string> firstOf(const std::vector<std::string>& moves, size_t n) {
  return std::vector<std::string>(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(n));
}

// The kings step forward and back until the position after the first move
// has come four times, at move 13 (the server counts positions after moves).
std::vector<std::string> kingsWalk() {
  const char* const walk[4] = {"+5958OU", "-5152OU", "+5859OU", "-5251OU"};
  std::vector<std::string> moves;
  for (int i = 0; i < 13; ++i) moves.emplace_back(walk[i % 4]);
  return moves;
}

// After the bishops are exchanged, Black's bishop checks the king from 24
// and from 35 as it steps between 51 and 62, until the position has come
// four times, each time with Black checking.
std::vector<std::string> perpetualCheck() {
  std::vector<std::string> moves = {"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+5756FU", "-5354FU", "+0024KA"};
  for (int i = 0; i < 3; ++i)
    for (const char* m : {"-5162OU", "+2435KA", "-6251OU", "+3524KA"}) moves.emplace_back(m);
  return moves;
}

// One game to one of the server's ends: the moves both players play in
// turn, then what the side to move sends, if anything, or whether it lets
// its time run out; the line the players get for the end, and what the tab
// shows of it.
struct GameToItsEnd {
  const char* ending;
  QByteArray name;
  std::vector<std::string> moves;
  QByteArray last;
  bool outOfTime;
  QByteArray result;
  const char* shown;
};

}  // namespace

class LiveGames : public LivePeer {
 protected:
  // Plays the game while the tab follows it from its start; the tab shows
  // every move with its number and seconds as the server's own record has
  // them, the board after them and the end, and nothing it calls a fault.
  void playAndFollow(const GameToItsEnd& game) {
    SCOPED_TRACE(game.ending);
    // Each scripted move is legal where it is played, and the last one,
    // where it is a move, is not.
    kiv::state::SimpleState position(kiv::state::HIRATE);
    for (const std::string& m : game.moves) {
      const kiv::Move move = kiv::record::csa::strToMove(m, position);
      ASSERT_EQ(kiv::record::whyIllegal(position, move), "") << m;
      position.makeMove(move);
    }
    if (game.last.startsWith('+') || game.last.startsWith('-')) {
      EXPECT_NE(kiv::record::whyIllegal(position, kiv::record::csa::strToMove(game.last.toStdString(), position)), "");
    }
    black.send("%%GAME " + game.name + " +");
    white.send("%%GAME " + game.name + " -");
    for (RawClient* p : {&black, &white}) ASSERT_TRUE(p->expectLine("END Game_Summary")) << game.ending;
    // The tab monitors the game before it starts, and so sees every move.
    const QString id = waitForGame(QStringLiteral("+%1+").arg(QString::fromLatin1(game.name)));
    ASSERT_FALSE(id.isEmpty()) << shown().toStdString();
    client()->messages()->clear();
    client()->games()->setCurrentText(id);
    client()->monitorCheckBox()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client()->connection()->isBoardShown(); }, WAIT_MS)) << shown().toStdString();
    for (RawClient* p : {&black, &white}) p->send("AGREE");
    for (RawClient* p : {&black, &white})
      ASSERT_TRUE(p->expect([](const QByteArray& line) { return line.startsWith("START:"); }));
    bool blackToMove = true;
    for (const std::string& m : game.moves) {
      (blackToMove ? black : white).send(QByteArray::fromStdString(m));
      for (RawClient* p : {&black, &white})
        ASSERT_TRUE(p->expect([&](const QByteArray& line) { return line.startsWith(QByteArray::fromStdString(m) + ",T") || line.startsWith("#"); }))
            << m;
      if (black.lines.last().startsWith("#")) break;  // the server ended it sooner (a slow move ran out of time)
      blackToMove = !blackToMove;
    }
    RawClient& mover = blackToMove ? black : white;
    if (!game.last.isEmpty()) mover.send(game.last);
    // A player out of time hears of it the next time the server looks: when
    // it says anything, here a blank line now and then.
    const auto ended = [&](RawClient& p) {
      return p.lines.contains(game.result) || p.expect([&](const QByteArray& line) { return line == game.result; }, 200);
    };
    for (RawClient* p : {&black, &white}) {
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            if (game.outOfTime) mover.send(" ");
            return ended(*p);
          },
          WAIT_MS))
          << p->lines.join('\n').right(300).toStdString();
    }
    ASSERT_TRUE(waitShown(QStringLiteral("Game over: "))) << shown().toStdString();
    ASSERT_TRUE(handled());

    // The server's own record of the game is the oracle.
    QString file;
    QDirIterator files(peer.runDir.path(), {id + QStringLiteral(".csa")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext());
    const kiv::record::csa::CsaFile record(files.next().toStdString());
    std::vector<kiv::Move> moves;
    std::vector<int> times;
    record.record().collectMainLineMoves(moves, times);
    MoveList* list = tab->moves();
    const QString text = shown();
    int numbered = 0, timed = 0;
    kiv::state::SimpleState state(kiv::state::HIRATE);
    for (int i = 0; i < std::min(list->size(), static_cast<int>(moves.size())); ++i) {
      const bool same = list->moveAt(static_cast<unsigned>(i)) == moves[i];
      EXPECT_TRUE(same) << i;
      numbered += same && list->item(i)->text().startsWith(QStringLiteral("%1  ").arg(i + 1, 3));
      timed += list->timeAt(static_cast<unsigned>(i)) == times[i];
      state.makeMove(moves[i]);
    }
    int faults = 0;
    for (const char* word : {"does not fit", "was not shown", "next whole board", "two moves of the same side",
                             "is no time in seconds", "from the server's board", "dropped"})
      faults += static_cast<int>(text.count(QString::fromLatin1(word)));
    const int ends = static_cast<int>(text.count(QStringLiteral("Game over: ")));
    std::cout << "[ game ] " << game.ending << ": " << moves.size() << " moves on the server, " << list->size()
              << " listed, " << numbered << " numbered, " << timed << " timed as the server's record; \""
              << text.mid(text.indexOf(QStringLiteral("Game over: "))).section(QLatin1Char('\n'), 0, 0).toStdString()
              << "\" " << ends << " time(s); " << faults << " fault message(s)\n";
    EXPECT_EQ(list->size(), static_cast<int>(moves.size()));
    EXPECT_EQ(numbered, list->size());
    EXPECT_EQ(timed, list->size());
    EXPECT_EQ(tab->getState(), state);
    EXPECT_EQ(tab->moveNumber(), static_cast<int>(moves.size()));
    EXPECT_EQ(ends, 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1(game.shown))) << text.toStdString();
    EXPECT_EQ(faults, 0) << text.toStdString();
    EXPECT_FALSE(client()->monitorCheckBox()->isChecked());
  }

  // Every line sent before this one has been handled.
  bool handled() {
    const QByteArray mark = "mark " + QByteArray::number(++marks);
    black.send("%%CHAT " + mark);
    return waitShown(QStringLiteral(" alice  ") + QString::fromLatin1(mark));
  }

  void SetUp() override {
    LivePeer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(black.login(peer.port, "alice"));
    ASSERT_TRUE(white.login(peer.port, "bob"));
  }

  // Only what the user chose, and the client's own commands, went out.
  void expectOnlyOwnCommands(const QString& user) {
    for (const QByteArray& line : sent.split('\n')) {
      if (line.isEmpty()) continue;
      const bool own = line.startsWith("LOGIN " + user.toUtf8() + " ") || line == "%%LIST" || line == "%%WHO" ||
                       line == "LOGOUT" || line.startsWith("%%MONITORON test+") || line.startsWith("%%MONITOROFF test+");
      EXPECT_TRUE(own) << line.toStdString();
    }
  }

  RawClient black, white;
  int marks = 0;
};

TEST_F(LiveGames, EveryEndingOfTheServerShowsEveryMoveAndTheEnd) {
  const std::vector<std::string> floodgate = floodgateMoves();
  ASSERT_EQ(floodgate.size(), 256u);
  const GameToItsEnd games[] = {
      {"resignation", "resign-600-0", firstOf(floodgate, 30), "%TORYO", false, "#RESIGN", "Game over: %TORYO"},
      {"time up", "timeup-1-0", firstOf(floodgate, 2), "", true, "#TIME_UP", "Game over: #TIME_UP"},
      {"illegal move", "illegal-600-0", firstOf(floodgate, 5), "-5958OU", false, "#ILLEGAL_MOVE", "Game over: #ILLEGAL_MOVE"},
      {"repetition", "repeat-600-0", kingsWalk(), "", false, "#SENNICHITE", "Game over: #SENNICHITE"},
      {"perpetual check", "check-600-0", perpetualCheck(), "", false, "#OUTE_SENNICHITE", "Game over: #OUTE_SENNICHITE"},
      {"maximum moves", "limit-600-0", floodgate, "", false, "#MAX_MOVES", "Game over: #MAX_MOVES"},
  };
  login(QStringLiteral("viewer"));
  for (const GameToItsEnd& game : games) {
    playAndFollow(game);
    if (HasFatalFailure()) return;
  }
  client()->closeConnection();
  expectPasswordOnlyInLogin(QStringLiteral("viewer"));
  expectOnlyOwnCommands(QStringLiteral("viewer"));
}

// The window as a user has it, on a server without a move limit.
class DeclaredGame : public LiveGames {
 protected:
  DeclaredGame() { tab = viewer.findChild<NetworkViewer*>(); }
  QStringList serverOptions() const override { return {QStringLiteral("--max-moves"), QStringLiteral("0")}; }
  Viewer viewer;
};

// The real game of 256 moves, then a declaration: the server passes it on
// as a move of the game, the board unchanged, and then the result.
TEST_F(DeclaredGame, ADeclarationAtTheEndOfALongGameEndsItAsSent) {
  ASSERT_NE(tab, nullptr);
  // File > Open Network Connection: the login form.
  const QString address = peer.address();
  network_test::whenModal<LoginForm>([address](LoginForm* form) {
    form->serverField()->setText(address);
    form->userField()->setText(QStringLiteral("viewer"));
    form->passwordField()->setText(kPassword);
    form->findChild<QPushButton*>(QStringLiteral("LOGIN"))->click();
  });
  viewer.network();
  EXPECT_EQ(viewer.currentWidget(), tab);
  ASSERT_TRUE(waitShown(QStringLiteral("Login as viewer"))) << shown().toStdString();
  playAndFollow({"declaration", "declare-600-0", floodgateMoves(), "%KACHI", false, "%KACHI", "Game over: %KACHI,T"});
  if (HasFatalFailure()) return;
  // Where the user sees it: the list scrolled to its last move, the board
  // and the end.
  viewer.resize(1000, 600);
  viewer.show();
  tab->moves()->scrollToBottom();
  QCoreApplication::processEvents();
  viewer.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/declared_network_game.png"));
  client()->closeConnection();
  expectPasswordOnlyInLogin(QStringLiteral("viewer"));
  expectOnlyOwnCommands(QStringLiteral("viewer"));
}
