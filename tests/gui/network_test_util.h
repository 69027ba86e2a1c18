// Loopback servers and answers to message boxes for the network tests.
#ifndef KAVREL_TESTS_GUI_NETWORK_TEST_UTIL_H
#define KAVREL_TESTS_GUI_NETWORK_TEST_UTIL_H

#include "network/prompts.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace network_test {

// Records every box instead of showing it, and answers questions.
struct Prompts {
  QStringList texts;  // "title: text"
  QStringList questions;
  bool answer = false;
  Prompts() {
    prompts::setTeller([this](QWidget*, prompts::Kind, const QString& title, const QString& text) {
      texts << title + QStringLiteral(": ") + text;
    });
    prompts::setAsker([this](QWidget*, const QString& title, const QString& text) {
      questions << title + QStringLiteral(": ") + text;
      return answer;
    });
  }
  ~Prompts() {
    prompts::setTeller(nullptr);
    prompts::setAsker(nullptr);
  }
  QString all() const { return texts.join(QLatin1Char('\n')); }
};

// How long a test waits for something that must happen (a line, a
// connection, a list): a pass returns as soon as it happens, so the bound
// only has to hold on a loaded machine under the sanitizers.
constexpr int WAIT_MS = 60000;

// Runs the event loop as the program does (no pauses between its passes)
// until `done` holds or the time is up; whether it holds.
template <class F>
bool loopUntil(F done, int ms = WAIT_MS) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  limit.start(ms);
  loop.exec();
  return done();
}

// What the process writes to its standard error while `f` runs: the file
// descriptor's bytes, so Qt's own warnings count as well as the program's.
template <class F>
std::string standardError(F f) {
  std::fflush(stderr);
  std::cerr.flush();
  char name[] = "/tmp/kavrel-stderr-XXXXXX";
  const int file = ::mkstemp(name);
  if (file < 0) return "standardError: no temporary file";
  ::unlink(name);
  const int saved = ::dup(2);
  ::dup2(file, 2);
  f();
  std::fflush(stderr);
  std::cerr.flush();
  ::dup2(saved, 2);
  ::close(saved);
  std::string text;
  ::lseek(file, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(file);
  return text;
}

// A port on 127.0.0.1 that was free a moment ago.
inline quint16 freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// A scripted game server: one client at a time; the test writes the lines.
class FakeServer {
 public:
  FakeServer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        client = s;
        ++connections;
        received.clear();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          if (s == client) received += s->readAll();
        });
      }
    });
  }
  quint16 port() const { return server.serverPort(); }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
  bool waitForClient(int count = 1) {
    return QTest::qWaitFor([&] { return connections >= count && client; }, WAIT_MS);
  }
  bool waitFor(const QByteArray& text) { return QTest::qWaitFor([&] { return received.contains(text); }, WAIT_MS); }
  void send(const QByteArray& bytes) {
    if (!client) return;
    client->write(bytes);
    client->flush();
  }
  bool clientGone() {
    return QTest::qWaitFor([&] { return !client || client->state() == QAbstractSocket::UnconnectedState; }, WAIT_MS);
  }
  void dropClient() {
    if (client) client->disconnectFromHost();
  }

  QTcpServer server;
  QPointer<QTcpSocket> client;
  QByteArray received;
  int connections = 0;
};

// A small HTTP server: each path (with its query) has a canned answer.
class HttpStub {
 public:
  struct Answer {
    QByteArray status = "200 OK";
    QByteArray headers;
    QByteArray body;
    bool stall = false;  // send the headers and body, then keep the connection open
    long long contentLength = -1;  // -1: the body's size
    QByteArray login = {};  // "user:password" the request must carry, if any
    // Instead of all the above: these bytes of a head that never ends, then
    // `trickleBytes` more every `trickleMs` milliseconds (none when 0).
    QByteArray unfinishedHead = {};
    int trickleMs = 0;
    int trickleBytes = 1;
    // Instead of all the above: these bytes as they stand, the whole answer
    // (a broken one, say), then the connection is closed.
    QByteArray raw = {};
    // Closed by a reset (SO_LINGER 0) rather than an orderly close.
    bool reset = false;
  };

  HttpStub() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        sockets << s;
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          // Not HTTP (a TLS handshake, say): hang up.
          if (!buffer->isEmpty() && !std::isupper(static_cast<unsigned char>(buffer->at(0)))) {
            s->abort();
            return;
          }
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          const QByteArray head = buffer->left(end);
          buffer->clear();
          requests << head;
          const QList<QByteArray> words = head.split('\n').first().trimmed().split(' ');
          const QByteArray target = words.size() > 1 ? words[1] : QByteArray();
          Answer a = answers.value(target, Answer{"404 Not Found", {}, "no such file\n"});
          if (!a.raw.isEmpty()) {
            s->write(a.raw);
            s->flush();
            if (!a.reset) {
              s->disconnectFromHost();
              return;
            }
            const linger hard{1, 0};
            ::setsockopt(static_cast<int>(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            s->abort();
            return;
          }
          if (!a.unfinishedHead.isEmpty()) {
            s->write(a.unfinishedHead);
            if (a.trickleMs > 0) {
              auto* drip = new QTimer(s);
              QObject::connect(drip, &QTimer::timeout, s, [s, more = QByteArray(a.trickleBytes, 'x')] {
                // As fast as the client reads, no faster.
                if (s->bytesToWrite() < 4 * more.size()) s->write(more);
              });
              drip->start(a.trickleMs);
            }
            return;
          }
          if (!a.login.isEmpty() && !(head + "\r\n").contains("\r\nAuthorization: Basic " + a.login.toBase64() + "\r\n"))
            a = Answer{"401 Unauthorized", "WWW-Authenticate: Basic realm=\"records\"\r\n", "login first\n"};
          const long long length = a.contentLength >= 0 ? a.contentLength : a.body.size();
          s->write("HTTP/1.1 " + a.status + "\r\nContent-Length: " + QByteArray::number(length) +
                   "\r\nContent-Type: text/plain\r\n" + a.headers +
                   (a.stall ? QByteArray() : QByteArray("Connection: close\r\n")) + "\r\n" + a.body);
          s->flush();
          if (!a.stall) s->disconnectFromHost();
        });
      }
    });
  }
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path); }
  quint16 port() const { return server.serverPort(); }

  QTcpServer server;
  QMap<QByteArray, Answer> answers;
  QList<QByteArray> requests;
  QList<QPointer<QTcpSocket>> sockets;
};

// Runs `act` on the modal dialog of type T once it is shown; a dialog still
// open after the time limit is rejected so that no test hangs.
template <class T>
void whenModal(std::function<void(T*)> act, int limitMs = 20000) {
  auto* timer = new QTimer(qApp);  // goes with the application at the latest
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  auto done = std::make_shared<bool>(false);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act, started, done, limitMs] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog && !*done) {
      *done = true;
      act(dialog);
    }
    if (started->elapsed() > limitMs) {
      if (dialog) dialog->reject();
      timer->deleteLater();
      timer->stop();
    }
    if (*done && !QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// The real game server of the shared peer folder on a free loopback port;
// stopped, with every player process, when the object goes.
class CsaPeer {
 public:
  static QString directory() { return QStringLiteral(KAVREL_CSA_PEER_DIR); }
  static bool available() { return QDir(directory()).exists(QStringLiteral("start.sh")); }

  ~CsaPeer() {
    for (QProcess* p : players) stop(p);
    stop(&server);
    qDeleteAll(players);
  }

  // False, with the reason, when the server did not come up. The options
  // go to the server (as "--max-moves 0").
  bool start(QString* error, const QStringList& options = {}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      port = freePort();
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("CSA_SERVER_RUN_DIR"), runDir.path());
      server.setProcessEnvironment(env);
      server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      server.start(QStringLiteral("sh"), QStringList{directory() + QStringLiteral("/start.sh"), QString::number(port)} + options);
      if (!server.waitForStarted(WAIT_MS)) {
        *error = QStringLiteral("start.sh did not start: ") + server.errorString();
        return false;
      }
      const bool up = QTest::qWaitFor(
          [&] {
            if (server.state() != QProcess::Running) return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
          },
          WAIT_MS);
      if (up && server.state() == QProcess::Running) return true;
      if (server.state() == QProcess::Running) stop(&server);
      if (server.exitCode() != 3) break;  // 3: the port was taken meanwhile
    }
    *error = QStringLiteral("the game server did not listen (exit status %1)").arg(server.exitCode());
    return false;
  }

  // Two scripted players play their game; the process is kept until the end.
  QProcess* playTwo(const QStringList& options) {
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(QStringLiteral("sh"), QStringList{directory() + QStringLiteral("/play-two.sh"), QString::number(port),
                                                QStringLiteral("testgame-600-0"), QStringLiteral("--quiet")} +
                                       options);
    players << p;
    return p;
  }

  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

  QTemporaryDir runDir;
  QProcess server;
  QList<QProcess*> players;
  quint16 port = 0;

 private:
  static void stop(QProcess* p) {
    if (p->state() == QProcess::NotRunning) return;
    p->terminate();
    if (!p->waitForFinished(5000)) {
      p->kill();
      p->waitForFinished(2000);
    }
  }
};

}  // namespace network_test

#endif
