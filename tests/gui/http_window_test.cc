// The download window against a loopback HTTP server: saving a record and
// opening it, refused answers and names, overwriting, schemes, credentials,
// cancelling and the size limit, and server text shown as plain text.
#include "board/move_text.h"
#include "main/main_window.h"
#include "main/status_labels.h"
#include "main/viewer.h"
#include "network/http_window.h"
#include "network_test_util.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record/kifu_file.h"
#include "support/file_size_limit.h"
#include "tabs/kifu_viewer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QTextDocument>
#include <QtNetwork/QNetworkReply>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>

// The TLS library keeps per-thread state of the network thread that may
// outlive the test when the process ends first; that is not the viewer's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }

namespace {

using network_test::HttpStub;
using network_test::Prompts;
using network_test::WAIT_MS;

// The gzip form of the bytes (RFC 1952) around zlib's deflate data.
QByteArray gzip(const QByteArray& bytes) {
  const QByteArray zlib = qCompress(bytes, 9).mid(4);  // without Qt's length prefix
  quint32 table[256];
  for (quint32 i = 0; i < 256; ++i) {
    quint32 c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  quint32 crc = 0xffffffffu;
  for (const char b : bytes) crc = table[(crc ^ static_cast<quint8>(b)) & 0xff] ^ (crc >> 8);
  crc ^= 0xffffffffu;
  auto le32 = [](quint32 v) {
    QByteArray out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
  };
  return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10) + zlib.mid(2, zlib.size() - 6) + le32(crc) +
         le32(static_cast<quint32>(bytes.size()));
}

// The start of a gzip stream that holds the bytes, as a server sends it
// when it flushes after them and then stops: one stored deflate block that
// is not the last, and no end.
QByteArray gzipStart(const QByteArray& bytes) {
  const quint16 n = static_cast<quint16>(bytes.size());
  QByteArray block("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x00", 11);
  for (const quint16 v : {n, static_cast<quint16>(~n)}) block += static_cast<char>(v & 0xff), block += static_cast<char>(v >> 8);
  return block + bytes;
}

// The "deflate" coding of HTTP: zlib's format (RFC 1950).
QByteArray zlibDeflate(const QByteArray& bytes) { return qCompress(bytes, 9).mid(4); }

// The chunked form of a body, in chunks of at most 100 bytes.
QByteArray chunked(const QByteArray& body) {
  QByteArray out;
  for (qsizetype at = 0; at < body.size(); at += 100) {
    const QByteArray part = body.mid(at, 100);
    out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

QByteArray readAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether a label draws the characters it holds: Qt reads markup in its
// text as rich text unless told that the text is plain.
bool drawsLiterally(const QLabel* label) {
  return label->textFormat() == Qt::PlainText ||
         (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// The label of a message box that holds `text`; null when none does.
QLabel* labelHolding(QWidget* box, const QString& text) {
  for (QLabel* label : box->findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

// Standard error without the lines the offscreen platform writes when a
// window shows (the progress dialog does on a slow machine).
std::string withoutPlatformNotes(const std::string& text) {
  std::string kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line != "This plugin does not support propagateSizeHints()") kept += line + "\n";
  return kept;
}

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    record = readAll(QStringLiteral(KIV_TEST_DATA "/gui/game.csa"));
    ASSERT_FALSE(record.isEmpty());
  }
  void TearDown() override { QDir::setCurrent(previous); }

  // Starts a download in a window that is not run modally, and waits for it.
  void fetch(HttpWindow& window, const QString& url) {
    window.urlField()->setText(url);
    window.downloadFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isDownloading(); }, WAIT_MS));
  }
  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
  // Opens `url` as a user does: Open URL, the address typed into the
  // download window that comes up, and its Open button.
  static void openThroughWindow(Viewer& viewer, const QString& url) {
    network_test::whenModal<HttpWindow>([url](HttpWindow* w) {
      w->urlField()->setText(url);
      w->openButton()->click();
    });
    viewer.openUrl();
  }

  // An answer sent as these bytes, and what comes of it.
  struct RawCase {
    const char* path;
    QByteArray answer;
    bool reset;   // the connection is reset rather than closed
    bool whole;   // the answer holds the record, whole and well formed
    const char* reason = nullptr;  // part of the message when it is refused
  };
  // Each answer fetched in a window of its own: the record saved when the
  // answer is whole, else "Download failed" with the reason and no file.
  void expectOnlyWholeSaved(const std::vector<RawCase>& cases) {
    for (const RawCase& c : cases) {
      http.answers[c.path].raw = c.answer;
      http.answers[c.path].reset = c.reset;
    }
    for (const RawCase& c : cases) {
      prompts.texts.clear();
      HttpWindow window;
      fetch(window, http.url(QString::fromLatin1(c.path)));
      const QString name = QString::fromLatin1(c.path + 1);
      if (c.whole) {
        EXPECT_EQ(window.result(), QDialog::Accepted) << c.path << " " << prompts.all().toStdString();
        EXPECT_TRUE(readAll(name) == record) << c.path;
        QFile::remove(name);
        continue;
      }
      EXPECT_NE(window.result(), QDialog::Accepted) << c.path;
      EXPECT_EQ(prompts.texts.size(), 1) << c.path;
      EXPECT_TRUE(prompts.all().startsWith(QStringLiteral("HTTP: Download failed: "))) << c.path << " "
                                                                                        << prompts.all().toStdString();
      if (c.reason) {
        EXPECT_TRUE(prompts.all().contains(QString::fromLatin1(c.reason))) << c.path << " " << prompts.all().toStdString();
      }
      EXPECT_FALSE(window.statusText()->text().startsWith(QStringLiteral("Downloaded"))) << c.path;
      EXPECT_TRUE(files().isEmpty()) << c.path << " " << files().join(' ').toStdString();
      QFile::remove(name);
    }
  }

  QTemporaryDir dir;
  QString previous;
  QByteArray record;
  Prompts prompts;
  HttpStub http;
};

}  // namespace

TEST_F(Download, SavesTheServedRecordAndOpensItInTheRecordTab) {
  http.answers["/records/game.csa?x=1&y=2"].body = record;
  const QString url = http.url(QStringLiteral("/records/game.csa?x=1&y=2"));
  Viewer viewer;
  viewer.setCurrentIndex(3);
  openThroughWindow(viewer, url);
  ASSERT_EQ(http.requests.size(), 1);
  // The query goes out with the path; the name is the path's last segment.
  EXPECT_TRUE(http.requests[0].startsWith("GET /records/game.csa?x=1&y=2 HTTP/1.1\r\n")) << http.requests[0].toStdString();
  EXPECT_FALSE(http.requests[0].contains("Authorization"));
  // The answer is asked for as it is, so that its length checks it whole.
  EXPECT_TRUE(http.requests[0].contains("\r\nAccept-Encoding: identity\r\n")) << http.requests[0].toStdString();
  EXPECT_EQ(files(), QStringList{QStringLiteral("game.csa")});
  EXPECT_EQ(readAll(QStringLiteral("game.csa")), record);
  EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();

  const kiv::record::csa::CsaFile oracle(dir.filePath(QStringLiteral("game.csa")).toStdString());
  std::vector<kiv::Move> moves;
  std::vector<int> times;
  oracle.record().collectMainLineMoves(moves, times);
  kiv::state::SimpleState last = oracle.record().getInitialState();
  for (kiv::Move m : moves) last.makeMove(m);
  EXPECT_EQ(viewer.currentWidget(), viewer.recordTab());
  EXPECT_EQ(viewer.recordTab()->moves()->size(), static_cast<int>(moves.size()));
  EXPECT_EQ(viewer.recordTab()->getState(), last);
  EXPECT_EQ(HttpWindow::lastUrl, url);

  // A Kakinoki record by its suffix.
  http.answers["/game.kif"].body = readAll(QStringLiteral(KIV_TEST_DATA "/gui/game.kif"));
  const QString kif = http.url(QStringLiteral("/game.kif"));
  network_test::whenModal<HttpWindow>([kif](HttpWindow* w) {
    EXPECT_EQ(w->urlField()->text(), HttpWindow::lastUrl);
    w->urlField()->setText(kif);
    w->openButton()->click();
  });
  viewer.openUrl();
  EXPECT_EQ(viewer.currentFileName(), QStringLiteral("game.kif"));
  EXPECT_GT(viewer.recordTab()->moves()->size(), 10);
}

// A downloaded record is read by the rule File > Open reads it by: its
// suffix in any case, and for ".kif" what the file holds. A name the rule
// does not know is read as CSA, as a download always was.
TEST_F(Download, EachRecordSuffixIsReadAsFileOpenReadsIt) {
  // Game 0 of a Kisen database: 7g7f, 3c3d as (to, from) square codes.
  QByteArray kisen(512, '\0');
  const unsigned char codes[] = {52, 61, 30, 21};
  for (size_t i = 0; i < sizeof codes; ++i) kisen[static_cast<qsizetype>(i)] = static_cast<char>(codes[i]);
  const QByteArray ki2 = QStringLiteral("先手：甲\n後手：乙\n▲７六歩 △３四歩 ▲２六歩\n").toUtf8();
  const QByteArray kif = readAll(QStringLiteral(KIV_TEST_DATA "/gui/game.kif"));
  const QByteArray kifu = readAll(QStringLiteral(KIV_TEST_DATA "/record/gui-export-utf8.kifu"));
  ASSERT_FALSE(kif.isEmpty());
  ASSERT_FALSE(kifu.isEmpty());
  // The moves each holds, read by the library's reader of its format.
  const auto csaMoves = [](const QString& file) {
    return kiv::record::csa::CsaFile(file.toStdString()).record().mainLineMoves();
  };
  const auto kifMoves = [](const QString& file) {
    return kiv::record::kakinoki::KakinokiFile(file.toStdString()).record().mainLineMoves();
  };
  const auto ki2Moves = [](const QString& file) { return kiv::record::ki2::Ki2File(file.toStdString()).record().mainLineMoves(); };
  const auto kisenMoves = [](const QString&) {
    kiv::state::SimpleState s(kiv::state::HIRATE);
    std::vector<kiv::Move> moves;
    for (const char* m : {"+7776FU", "-3334FU"}) {
      moves.push_back(kiv::record::csa::strToMove(m, s));
      s.makeMove(moves.back());
    }
    return moves;
  };
  const struct {
    const char* path;
    QByteArray body;
    std::function<std::vector<kiv::Move>(const QString&)> oracle;
  } cases[] = {
      {"/game.csa", record, csaMoves},
      {"/GAME.CSA", record, csaMoves},
      {"/game.ki2", ki2, ki2Moves},
      {"/game.KI2", ki2, ki2Moves},
      {"/game.kif", kif, kifMoves},
      {"/gui-export-utf8.kifu", kifu, kifMoves},
      {"/EXPORT.KIFU", kifu, kifMoves},
      {"/games.kif", kisen, kisenMoves},
      {"/record", record, csaMoves},
  };
  // The index of the Kisen database, already in the folder the download
  // goes to.
  QFile index(QStringLiteral("games.ipx"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write(QByteArray(256, '\0'));
  index.close();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    http.answers[c.path].body = c.body;
    prompts.texts.clear();
    Viewer viewer;
    std::vector<QString> warnings;
    Viewer::setWarner([&](QWidget*, const QString& title, const QString& text) { warnings.push_back(title + ": " + text); });
    // The game list of a database comes up after the download window: its
    // one game is taken.
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
      auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!list || list->objectName() != QStringLiteral("kisenDialog")) return;
      auto* games = list->findChild<QTreeWidget*>(QStringLiteral("player"));
      if (games && games->topLevelItemCount() > 0) games->setCurrentItem(games->topLevelItem(0));
      list->accept();
    });
    pick.start(10);
    openThroughWindow(viewer, http.url(QString::fromLatin1(c.path)));
    pick.stop();
    Viewer::setWarner(nullptr);
    const QString name = QString::fromLatin1(c.path + 1);
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
    EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();
    const std::vector<kiv::Move> expected = c.oracle(dir.filePath(name));
    ASSERT_FALSE(expected.empty());
    KifuViewer* tab = viewer.recordTab();
    ASSERT_EQ(tab->moves()->size(), static_cast<int>(expected.size()));
    kiv::state::SimpleState last(kiv::state::HIRATE);
    for (kiv::Move m : expected) last.makeMove(m);
    // The download shows its last position.
    EXPECT_EQ(tab->getState(), last);
    EXPECT_EQ(viewer.currentFileName(), name);
    QFile::remove(name);
  }
}

TEST_F(Download, RefusedAnswersSayDownloadFailedAndLeaveNothing) {
  http.answers["/moved.csa"] = {"302 Found", "Location: /records/game.csa\r\n", ""};
  http.answers["/records/game.csa"].body = record;
  http.answers["/huge.csa"] = {"200 OK", {}, "V2\n", true, 40 * 1024 * 1024};
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {{"/missing.csa", "HTTP: Download failed: Not Found."},
               {"/moved.csa", "HTTP: Download failed: Found."},
               {"/huge.csa", "HTTP: Download failed: the file is larger than 33554432 bytes."}};
  HttpWindow window;
  for (const Case& c : cases) {
    prompts.texts.clear();
    fetch(window, http.url(QString::fromLatin1(c.path)));
    ASSERT_EQ(prompts.texts.size(), 1) << c.path;
    EXPECT_EQ(prompts.texts[0], QString::fromLatin1(c.text));
    EXPECT_TRUE(files().isEmpty()) << c.path << " " << files().join(' ').toStdString();
    // The window stays for another try.
    EXPECT_EQ(window.result(), 0);
    EXPECT_TRUE(window.openButton()->isEnabled()) << c.path;
  }
  // The redirection was not followed.
  EXPECT_EQ(http.requests.size(), 3);
}

// A refused answer is named by its reason phrase, or by its status code
// when it gives none; giving it up leaves nothing on standard error, and a
// body that would not end is not read on.
TEST_F(Download, ARefusedAnswerNamesItsStatusAndLeavesNothingOnStandardError) {
  const QByteArray closed = "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  http.answers["/blank.csa"].raw = "HTTP/1.1 404 " + closed;
  http.answers["/bare.csa"].raw = "HTTP/1.1 503" + closed;
  http.answers["/gone.csa"].raw = "HTTP/1.1 410 Gone" + closed;
  http.answers["/moved.csa"] = {"302 Found", "Location: /records/game.csa\r\n", ""};
  http.answers["/endless.csa"] = {"404 Not Found", {}, "not here", true, 1000000};
  const struct {
    const char* path;
    const char* text;
  } cases[] = {{"/blank.csa", "HTTP: Download failed: HTTP status 404."},
               {"/bare.csa", "HTTP: Download failed: HTTP status 503."},
               {"/gone.csa", "HTTP: Download failed: Gone."},
               {"/missing.csa", "HTTP: Download failed: Not Found."},
               {"/moved.csa", "HTTP: Download failed: Found."},
               {"/endless.csa", "HTTP: Download failed: Not Found."}};
  HttpWindow window;
  for (const auto& c : cases) {
    prompts.texts.clear();
    const std::string errors = network_test::standardError([&] {
      fetch(window, http.url(QString::fromLatin1(c.path)));
      // Qt says what it still has to say of the reply while the reply lives.
      EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChildren<QNetworkReply*>().isEmpty(); }, WAIT_MS)) << c.path;
    });
    EXPECT_EQ(withoutPlatformNotes(errors), "") << c.path;
    ASSERT_EQ(prompts.texts.size(), 1) << c.path;
    EXPECT_EQ(prompts.texts[0].toStdString(), c.text);
    EXPECT_TRUE(files().isEmpty()) << c.path;
    EXPECT_TRUE(window.openButton()->isEnabled()) << c.path;
  }
  // The endless answer's connection was given up.
  QPointer<QTcpSocket> endless = http.sockets.last();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !endless || endless->state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
}

TEST_F(Download, RefusesNamesThatAreNotPlainFileNamesAndSchemesItCannotFetch) {
  HttpWindow window;
  for (const char* path : {"/.bashrc", "/records/", "", "/x..csa", "/%2E%2Eprofile", "/%2Ebashrc"}) {
    prompts.texts.clear();
    fetch(window, http.url(QString::fromLatin1(path)));
    ASSERT_EQ(prompts.texts.size(), 1) << path;
    EXPECT_TRUE(prompts.texts[0].startsWith(QStringLiteral("HTTP: Unable to save the file "))) << path;
  }
  for (const char* url : {"ftp://127.0.0.1/game.csa", "file:///etc/passwd", "game.csa"}) {
    prompts.texts.clear();
    fetch(window, QString::fromLatin1(url));
    ASSERT_EQ(prompts.texts.size(), 1) << url;
    EXPECT_TRUE(prompts.texts[0].contains(QStringLiteral("only http and https"))) << url;
  }
  EXPECT_TRUE(http.requests.isEmpty());
  EXPECT_TRUE(files().isEmpty());

  // Names that would be drawn as another name, or as none: an invisible
  // character anywhere, only blanks, a blank at the end.
  const struct {
    const char* path;
    const char* shown;  // the name as the message writes it (UTF-8)
    const char* reason;
  } unseen[] = {
      {"/name/%E2%80%AEvsc.csa", "\\u202evsc.csa", "its name holds the invisible character \\u202e"},
      {"/a%E2%80%8Bb.csa", "a\\u200bb.csa", "its name holds the invisible character \\u200b"},
      {"/a%E2%80%A8b.csa", "a\\u2028b.csa", "its name holds the invisible character \\u2028"},
      {"/a%07b.csa", "a\\x07b.csa", "its name holds the invisible character \\x07"},
      {"/name/%20", " ", "its name is only blanks"},
      {"/name/%E3%80%80", "\u3000", "its name is only blanks"},
      {"/name/%C2%A0%E2%80%83%20", "\u00a0\u2003 ", "its name is only blanks"},
      {"/x.csa%20", "x.csa ", "its name ends in a blank"},
      {"/x.csa%E3%80%80", "x.csa\u3000", "its name ends in a blank"},
  };
  for (const auto& [path, shown, reason] : unseen) {
    prompts.texts.clear();
    fetch(window, http.url(QString::fromLatin1(path)));
    const std::string message = "Unable to save the file " + std::string(shown) + ": " + reason + ".";
    EXPECT_EQ(prompts.all().toStdString(), "HTTP: " + message) << path;
    EXPECT_EQ(window.statusText()->text().toStdString(), message) << path;
  }
  // Where the user reads it.
  fetch(window, http.url(QStringLiteral("/name/%E2%80%AEvsc.csa")));
  window.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/download_refused_name.png"));
  EXPECT_TRUE(http.requests.isEmpty());
  EXPECT_TRUE(files().isEmpty());

  // An encoded slash does not lead out of the current directory.
  http.answers["/a%2F..%2F..%2Fevil.csa"].body = record;
  fetch(window, http.url(QStringLiteral("/a%2F..%2F..%2Fevil.csa")));
  EXPECT_EQ(files(), QStringList{QStringLiteral("evil.csa")});
  EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("../evil.csa"))));
}

TEST_F(Download, HttpsIsFetchedOnlyOverVerifiedTls) {
  // The loopback server speaks plain HTTP and has no certificate at all.
  http.answers["/game.csa"].body = record;
  HttpWindow window;
  fetch(window, QStringLiteral("https://127.0.0.1:%1/game.csa").arg(http.port()));
  ASSERT_EQ(prompts.texts.size(), 1);
  EXPECT_TRUE(prompts.texts[0].startsWith(QStringLiteral("HTTP: Download failed: ")) ||
              prompts.texts[0].contains(QStringLiteral("https is not available")))
      << prompts.all().toStdString();
  EXPECT_TRUE(files().isEmpty());
}

TEST_F(Download, AsksBeforeReplacingAFileOrSendingAPasswordInTheClear) {
  http.answers["/game.csa"].body = record;
  {
    QFile old(QStringLiteral("game.csa"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\n");
  }
  HttpWindow window;
  prompts.answer = false;
  fetch(window, http.url(QStringLiteral("/game.csa")));
  ASSERT_EQ(prompts.questions.size(), 1);
  EXPECT_TRUE(prompts.questions[0].contains(QStringLiteral("game.csa already exists")));
  EXPECT_EQ(readAll(QStringLiteral("game.csa")), QByteArray("old\n"));
  EXPECT_TRUE(http.requests.isEmpty());

  // Credentials over plain http: refused, nothing sent, the password forgotten.
  const QString withPassword = QStringLiteral("http://someone:hunter2@127.0.0.1:%1/game.csa").arg(http.port());
  fetch(window, withPassword);
  ASSERT_EQ(prompts.questions.size(), 2);
  EXPECT_TRUE(prompts.questions[1].contains(QStringLiteral("unencrypted")));
  EXPECT_TRUE(http.requests.isEmpty());
  EXPECT_FALSE(HttpWindow::lastUrl.contains(QStringLiteral("hunter2")));
  EXPECT_TRUE(HttpWindow::lastUrl.contains(QStringLiteral("someone@")));

  prompts.answer = true;
  // Agreed to: they go out when the server asks for them.
  http.answers["/private.csa"] = {"200 OK", {}, record};
  http.answers["/private.csa"].login = "someone:hunter2";
  fetch(window, QStringLiteral("http://someone:hunter2@127.0.0.1:%1/private.csa").arg(http.port()));
  EXPECT_TRUE(readAll(QStringLiteral("private.csa")) == record) << prompts.all().toStdString() << window.statusText()->text().toStdString();
  ASSERT_EQ(http.requests.size(), 2);
  EXPECT_FALSE(http.requests[0].contains("Authorization"));
  QFile::remove(QStringLiteral("private.csa"));

  fetch(window, http.url(QStringLiteral("/game.csa")));
  EXPECT_EQ(readAll(QStringLiteral("game.csa")), record);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(window.statusText()->text(), QStringLiteral("Downloaded game.csa to current directory."));
  EXPECT_EQ(files(), QStringList{QStringLiteral("game.csa")});
}

TEST_F(Download, CancelStopsARunningDownloadAndRemovesThePartialFile) {
  http.answers["/slow.csa"] = {"200 OK", {}, record.left(100), true, 100000};
  for (bool fromProgress : {false, true}) {
    HttpWindow window;
    window.urlField()->setText(http.url(QStringLiteral("/slow.csa")));
    window.downloadFile();
    ASSERT_TRUE(window.isDownloading());
    EXPECT_FALSE(window.openButton()->isEnabled());
    const int before = http.requests.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return http.requests.size() > before; }, WAIT_MS));
    QTest::qWait(100);
    if (fromProgress)
      window.cancelDownload();
    else
      window.cancelButton()->click();
    EXPECT_FALSE(window.isDownloading());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
    QPointer<QTcpSocket> served = http.sockets.last();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !served || served->state() == QAbstractSocket::UnconnectedState; }, WAIT_MS));
  }
  EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();
}

// A download that the disk cannot hold whole is reported and leaves no file,
// not one cut short.
TEST_F(Download, ADownloadTheDiskCannotHoldLeavesNoFile) {
  http.answers["/game.csa"].body = record;
  ASSERT_GT(record.size(), 200);
  HttpWindow window;
  {
    const kiv::test::FileSizeLimit limit(100);
    fetch(window, http.url(QStringLiteral("/game.csa")));
  }
  EXPECT_EQ(window.result(), QDialog::Rejected);
  ASSERT_EQ(prompts.texts.size(), 1) << prompts.all().toStdString();
  // The system's reason, as the file size limit makes the write fail with it.
  EXPECT_EQ(prompts.texts[0].toStdString(), "HTTP: Unable to save the file game.csa: " + std::string(std::strerror(EFBIG)) + ".");
  EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

TEST_F(Download, TheOpenButtonFollowsTheUrlField) {
  HttpWindow window;
  EXPECT_TRUE(window.openButton()->isEnabled());
  window.urlField()->clear();
  EXPECT_FALSE(window.openButton()->isEnabled());
  window.urlField()->setText(QStringLiteral("h"));
  EXPECT_TRUE(window.openButton()->isEnabled());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("HTTP"));
}

// A server that stops sending ends the download with that said, not as if
// the user had cancelled it.
TEST_F(Download, AStalledServerTimesOutAndTheWindowSaysSo) {
  struct ShortTimeout {
    int usual = HttpWindow::transferTimeoutMs;
    ShortTimeout() { HttpWindow::transferTimeoutMs = 500; }
    ~ShortTimeout() { HttpWindow::transferTimeoutMs = usual; }
  } shortTimeout;
  http.answers["/silent.csa"].unfinishedHead = "HTTP/1.1 200 OK\r\nX-Long: ";
  http.answers["/dripping.csa"].unfinishedHead = "HTTP/1.1 200 OK\r\nX-Long: ";
  http.answers["/dripping.csa"].trickleMs = 100;
  http.answers["/stopped.csa"] = {"200 OK", {}, record.left(100), true, 100000};
  // A head that keeps coming, however slowly or fast, is named as such.
  http.answers["/flooding.csa"].unfinishedHead = "HTTP/1.1 200 OK\r\nX-Long: ";
  http.answers["/flooding.csa"].trickleMs = 1;
  http.answers["/flooding.csa"].trickleBytes = 16 * 1024;
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/silent.csa", "the answer's headers did not end within 0.5 s"},
      {"/dripping.csa", "the answer's headers did not end within 0.5 s"},
      {"/flooding.csa", "the answer's headers did not end within 0.5 s"},
      {"/stopped.csa", "the transfer timed out (no data came for 0.5 s)"},
  };
  for (const auto& [path, reason] : cases) {
    prompts.texts.clear();
    HttpWindow window;
    fetch(window, http.url(QString::fromLatin1(path)));
    ASSERT_EQ(prompts.texts.size(), 1) << path;
    EXPECT_EQ(prompts.texts[0].toStdString(), "HTTP: Download failed: " + std::string(reason) + ".") << path;
    EXPECT_FALSE(prompts.texts[0].contains(QStringLiteral("cancel"), Qt::CaseInsensitive)) << path;
    EXPECT_EQ(window.result(), QDialog::Rejected) << path;
    EXPECT_TRUE(files().isEmpty()) << path;
  }
}

// Compressed data that would unpack past the largest file a download may
// be is refused, with a reason, without unpacking it all.
TEST_F(Download, ADecompressionBombIsRefusedWithAReason) {
  const QByteArray bomb = gzip(QByteArray(2 * HttpWindow::MAX_BYTES, '\0'));
  ASSERT_LT(bomb.size(), 1024 * 1024);
  http.answers["/bomb.csa"] = {"200 OK", "Content-Encoding: gzip\r\n", bomb};
  HttpWindow window;
  fetch(window, http.url(QStringLiteral("/bomb.csa")));
  ASSERT_EQ(prompts.texts.size(), 1) << prompts.all().toStdString();
  EXPECT_TRUE(prompts.texts[0].startsWith(QStringLiteral("HTTP: Download failed: "))) << prompts.all().toStdString();
  EXPECT_FALSE(prompts.texts[0].contains(QStringLiteral(": ."))) << prompts.all().toStdString();
  EXPECT_TRUE(prompts.texts[0].contains(QStringLiteral("would unpack to more than 33554432 bytes"))) << prompts.all().toStdString();
  EXPECT_TRUE(files().isEmpty());
}

// Only an answer that arrived whole is saved: a chunked body that does not
// parse, no body at all, a body shorter than its Content-Length and a
// Content-Length that is no plain number are refused and leave no file,
// however the connection ended.
TEST_F(Download, OnlyAWholeAnswerIsSaved) {
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
  const QByteArray chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
  const QByteArray cut = record.left(26);
  const QByteArray length = QByteArray::number(record.size());
  expectOnlyWholeSaved({
      {"/chunked.csa", chunkedHead + QByteArray::number(record.size(), 16) + "\r\n" + record + "\r\n0\r\n\r\n", false, true},
      {"/letters.csa", chunkedHead + "zz;x\r\n" + record + "\r\n0\r\n\r\n", false, false},
      {"/negative.csa", chunkedHead + "-5\r\n" + record + "\r\n0\r\n\r\n", false, false},
      {"/wide.csa", chunkedHead + "FFFFFFFFFFFFFFFF\r\n" + record + "\r\n0\r\n\r\n", false, false},
      {"/wider.csa", chunkedHead + "10000000000000000000\r\n" + record + "\r\n0\r\n\r\n", false, false},
      {"/nothing.csa", head + "Content-Length: 0\r\n\r\n", false, false},
      {"/unsized.csa", head + "\r\n", false, false},
      {"/short.csa", head + "Content-Length: 1000\r\n\r\n" + cut, false, false},
      {"/reset.csa", head + "Content-Length: 1000\r\n\r\n" + cut, true, false},
      {"/spaced.csa", head + "Content-Length:   " + length + "  \r\n\r\n" + record, false, true},
      {"/twenty-digits.csa", head + "Content-Length: 99999999999999999999\r\n\r\n" + record, false, false,
       "the file is larger than 33554432 bytes"},
      {"/hex.csa", head + "Content-Length: 0x10\r\n\r\n" + record, false, false, "Content-Length \"0x10\" is not a number of bytes"},
      {"/two.csa", head + "Content-Length: " + length + " 7\r\n\r\n" + record, false, false,
       "is not a number of bytes"},
      {"/signed.csa", head + "Content-Length: +" + length + "\r\n\r\n" + record, false, false, "is not a number of bytes"},
  });
}

// The window asks for the answer as it is; a server that compresses it all
// the same has it unpacked, and only a stream that reached its end, whole
// and sound, is saved. Codings that are not undone are refused, and so are
// damaged data, each with what was wrong.
TEST_F(Download, ACompressedAnswerIsSavedOnlyWhenItUnpacksWhole) {
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
  const QByteArray packed = gzip(record);
  const QByteArray half = packed.left(packed.size() / 2);
  auto sized = [](const QByteArray& body) { return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body; };
  auto flipped = [](QByteArray bytes, qsizetype at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
  };
  // A flush after the first 20 moves and their times, and then nothing.
  qsizetype twenty = 0;
  for (int moves = 0; moves < 20;) {
    twenty = record.indexOf('\n', twenty) + 1;
    if ((record[twenty] == '+' || record[twenty] == '-') && std::isdigit(static_cast<unsigned char>(record[twenty + 1]))) ++moves;
  }
  for (int line = 0; line < 2; ++line) twenty = record.indexOf('\n', twenty) + 1;
  ASSERT_TRUE(record.mid(twenty).startsWith("+") || record.mid(twenty).startsWith("-")) << record.mid(twenty, 20).toStdString();
  const QByteArray garbage(64, '\xff');
  const QByteArray gzipped = head + "Content-Encoding: gzip\r\n";
  expectOnlyWholeSaved({
      {"/gzip.csa", gzipped + sized(packed), false, true},
      {"/x-gzip.csa", head + "Content-Encoding: x-gzip\r\n" + sized(packed), false, true},
      {"/deflate.csa", head + "Content-Encoding: deflate\r\n" + sized(zlibDeflate(record)), false, true},
      {"/identity.csa", head + "Content-Encoding: identity\r\n" + sized(record), false, true},
      {"/twice.csa", head + "Content-Encoding: gzip, gzip\r\n" + sized(gzip(packed)), false, true},
      // Cut short, each way a connection can end.
      {"/gzip-closed.csa", gzipped + "Content-Length: " + QByteArray::number(packed.size()) + "\r\n\r\n" + half, false,
       false},
      {"/gzip-unsized.csa", gzipped + "\r\n" + half, false, false, "the compressed data is cut short"},
      {"/gzip-chunked.csa", gzipped + "Transfer-Encoding: chunked\r\n\r\n" + chunked(half), false, false,
       "the compressed data is cut short"},
      {"/gzip-flushed.csa", gzipped + "\r\n" + gzipStart(record.left(twenty)), false, false,
       "the compressed data is cut short"},
      // Codings that would be left in the file.
      {"/said-twice.csa", head + "Content-Encoding: gzip, gzip\r\n" + sized(packed), false, false,
       "the compressed data is damaged"},
      {"/transfer-gzip.csa", head + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(packed), false, false,
       "transfer coding"},
      {"/brotli.csa", head + "Content-Encoding: br\r\n" + sized(garbage), false, false, "compressed as br"},
      {"/zstd.csa", head + "Content-Encoding: zstd\r\n" + sized(garbage), false, false, "compressed as zstd"},
      {"/thrice.csa", head + "Content-Encoding: gzip, gzip, gzip\r\n" + sized(gzip(gzip(packed))), false, false,
       "compressed 3 times"},
      // Damaged.
      {"/bad-crc.csa", gzipped + sized(flipped(packed, packed.size() - 8)), false, false, "the compressed data is damaged"},
      {"/bad-size.csa", gzipped + sized(flipped(packed, packed.size() - 4)), false, false, "the compressed data is damaged"},
      {"/garbage.csa", gzipped + sized(packed.left(10) + garbage), false, false, "the compressed data is damaged"},
      {"/trailing.csa", gzipped + sized(packed + "junk"), false, false, "the compressed data is damaged"},
      {"/deflate-garbage.csa", head + "Content-Encoding: deflate\r\n" + sized(garbage), false, false,
       "the compressed data is damaged"},
  });
}

// A download goes to a regular file of the current directory, or to one
// that a link there leads to within it; anything else is refused with the
// reason before the question and before the request.
TEST_F(Download, SavesOnlyToARegularFileInTheCurrentDirectory) {
  const QDir top(dir.path());
  ASSERT_TRUE(top.mkpath(QStringLiteral("here/sub")) && top.mkpath(QStringLiteral("outside")));
  ASSERT_TRUE(QDir::setCurrent(top.filePath(QStringLiteral("here"))));
  const auto write = [](const QString& name, const QByteArray& bytes) {
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
  };
  ASSERT_TRUE(write(QStringLiteral("../outside/real.csa"), "outside\n"));
  ASSERT_TRUE(write(QStringLiteral("sub/inner.csa"), "inner\n"));
  ASSERT_EQ(::symlink("../outside/planted.csa", "planted.csa"), 0);
  ASSERT_EQ(::symlink("../outside/real.csa", "out.csa"), 0);
  ASSERT_EQ(::symlink("sub/../../outside/real.csa", "around.csa"), 0);
  ASSERT_EQ(::symlink("sub/inner.csa", "in.csa"), 0);
  ASSERT_TRUE(QDir::current().mkdir(QStringLiteral("dir.csa")));
  ASSERT_EQ(::mkfifo("fifo.csa", 0600), 0);
  struct Case {
    const char* name;
    std::string reason;  // the start of it
  };
  std::vector<Case> cases = {
      {"planted.csa", "it is a link to a missing file "},
      {"out.csa", "it is a link to a file outside the current directory"},
      {"around.csa", "it is a link to a file outside the current directory"},
      {"dir.csa", "it is a directory"},
      {"fifo.csa", "it is not a regular file"},
  };
  // A device can be made by root only.
  if (::mknod("null.csa", S_IFCHR | 0600, makedev(1, 3)) == 0) cases.push_back({"null.csa", "it is not a regular file"});
  for (const Case& c : cases) http.answers["/" + QByteArray(c.name)].body = record;
  http.answers["/in.csa"].body = record;

  prompts.answer = true;
  HttpWindow window;
  for (const Case& c : cases) {
    prompts.texts.clear();
    prompts.questions.clear();
    fetch(window, http.url(QStringLiteral("/") + QString::fromLatin1(c.name)));
    EXPECT_TRUE(prompts.questions.isEmpty()) << c.name << " " << prompts.questions.join(' ').toStdString();
    const std::string expected = "HTTP: Unable to save the file " + std::string(c.name) + ": " + c.reason;
    EXPECT_EQ(prompts.all().toStdString().substr(0, expected.size()), expected) << c.name;
    EXPECT_EQ(prompts.texts.size(), 1) << c.name;
    EXPECT_NE(window.result(), QDialog::Accepted) << c.name;
  }
  EXPECT_TRUE(http.requests.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("../outside/planted.csa")));
  EXPECT_EQ(readAll(QStringLiteral("../outside/real.csa")), QByteArray("outside\n"));
  EXPECT_TRUE(QFileInfo(QStringLiteral("dir.csa")).isDir());
  struct stat st;
  EXPECT_TRUE(::lstat("fifo.csa", &st) == 0 && S_ISFIFO(st.st_mode));

  // A link within the directory: the question says where it leads, and the
  // file there is replaced, the link kept.
  prompts.texts.clear();
  fetch(window, http.url(QStringLiteral("/in.csa")));
  ASSERT_EQ(prompts.questions.size(), 1) << prompts.all().toStdString();
  EXPECT_EQ(prompts.questions[0].toStdString(),
            "HTTP: in.csa already exists in the current directory as a link to sub/inner.csa. Replace sub/inner.csa?");
  EXPECT_EQ(window.result(), QDialog::Accepted) << prompts.all().toStdString();
  EXPECT_TRUE(QFileInfo(QStringLiteral("in.csa")).isSymLink());
  EXPECT_TRUE(readAll(QStringLiteral("sub/inner.csa")) == record);
}

// The reason phrase of a refused answer is server text: shown with its
// control and direction characters escaped, read as UTF-8 when it is that,
// and markup in it drawn as the characters it is.
TEST_F(Download, TheReasonPhraseIsShownEscaped) {
  struct Case {
    const char* path;
    QByteArray phrase;
    const char* shown;  // UTF-8
    const char* screenshot;
  } cases[] = {
      {"/evil.csa", "Not\x1b[31m Found \xe2\x80\xae evil", "Not\\x1b[31m Found \\u202e evil",
       "download_escaped_reason.png"},
      {"/latin.csa", "Nicht gefunden \xfc", "Nicht gefunden \xc3\xbc", nullptr},
      {"/markup.csa", "<b>Gone</b> <img src=x.png> <a href=y>z</a>", "<b>Gone</b> <img src=x.png> <a href=y>z</a>",
       "download_markup_reason.png"},
  };
  for (const Case& c : cases)
    http.answers[c.path].raw = "HTTP/1.1 404 " + c.phrase + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  HttpWindow window;
  for (const Case& c : cases) {
    prompts.texts.clear();
    fetch(window, http.url(QString::fromLatin1(c.path)));
    const std::string shown = "Download failed: " + std::string(c.shown) + ".";
    ASSERT_EQ(prompts.texts.size(), 1) << c.path;
    EXPECT_EQ(prompts.texts[0].toStdString(), "HTTP: " + shown);
    EXPECT_EQ(window.statusText()->text().toStdString(), shown);
    EXPECT_TRUE(drawsLiterally(window.statusText())) << c.path;
    if (c.screenshot)
      window.grab().save(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(c.screenshot));
  }
  EXPECT_TRUE(files().isEmpty());
}

// A reason phrase of any length is shown cut to its start, with a note of
// how much more there was: the window and its box never lay out the rest.
TEST_F(Download, ALongReasonPhraseIsShownCut) {
  QByteArray letters;
  while (letters.size() < 1024 * 1024) letters += "Not Found ";
  const QByteArray marks = "a" + QString(QChar(0x301)).repeated(200000).toUtf8();
  const QByteArray overrides = QString(QChar(0x202e)).repeated(350000).toUtf8();
  const struct {
    QByteArray phrase;
    QString start;
  } cases[] = {{letters, QStringLiteral("Not Found Not Found ")},
               {marks, QStringLiteral("a") + QString(QChar(0x301)).repeated(2) + QStringLiteral("\\u0301\\u0301")},
               {overrides, QStringLiteral("\\u202e\\u202e")}};
  for (const auto& [phrase, start] : cases) {
    http.answers["/long.csa"].raw = "HTTP/1.1 404 " + phrase + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    prompts.texts.clear();
    HttpWindow window;
    fetch(window, http.url(QStringLiteral("/long.csa")));
    ASSERT_EQ(prompts.texts.size(), 1) << phrase.left(20).toStdString();
    const QString shown = window.statusText()->text();
    EXPECT_EQ(prompts.texts[0], QStringLiteral("HTTP: ") + shown);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Download failed: ") + start)) << shown.left(40).toStdString();
    EXPECT_LE(shown.size(), kavrel::gui::MAX_SHOWN_CHARS + 50) << phrase.left(20).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" more characters not shown]"))) << shown.right(60).toStdString();
    EXPECT_TRUE(drawsLiterally(window.statusText()));
    if (phrase == letters) {
      // The message's first characters as they stand, and the count of the rest.
      const QString message = QStringLiteral("Download failed: ") + QString::fromLatin1(letters) + QLatin1Char('.');
      const qsizetype kept = kavrel::gui::MAX_SHOWN_CHARS;
      EXPECT_EQ(shown, message.left(kept) + QStringLiteral(" [... %1 more characters not shown]").arg(message.size() - kept));
      window.show();
      window.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/download_long_reason.png"));
    }
  }
  EXPECT_TRUE(files().isEmpty());
}

// The current folder's name need not be UTF-8: the record is saved in it
// and opened from it.
TEST_F(Download, SavesInACurrentFolderWhoseNameIsNotUtf8) {
  const std::string here = QFile::encodeName(dir.path()).toStdString() + "/here\xff";
  ASSERT_EQ(::mkdir(here.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(here.c_str()), 0);
  http.answers["/game.csa"].body = record;
  const QString url = http.url(QStringLiteral("/game.csa"));
  Viewer viewer;
  openThroughWindow(viewer, url);
  EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();
  std::string saved;
  if (FILE* f = std::fopen((here + "/game.csa").c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) saved += static_cast<char>(c);
    std::fclose(f);
  }
  EXPECT_EQ(QByteArray::fromStdString(saved), record);
  EXPECT_EQ(viewer.recordTab()->kifuFile() ? viewer.recordTab()->kifuFile()->path() : "", here + "/game.csa");
  EXPECT_GT(viewer.recordTab()->moves()->size(), 0);
}

// Any name the current directory takes can be downloaded to, up to the
// longest, new or replacing a file: the new file made beside it has a short
// name of its own, and nothing else is left in the directory.
TEST_F(Download, EveryNameTheFolderTakesIsSaved) {
  const long longest = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
  ASSERT_GT(longest, 16);
  QString pawns;
  for (int i = 0; i < 82; ++i) pawns += QString::fromUtf8("\xe6\xad\xa9");  // 3 bytes each in UTF-8
  const QString names[] = {
      QString(246, QLatin1Char('w')) + QStringLiteral(".csa"),
      pawns + QStringLiteral(".csa"),
      QString(static_cast<qsizetype>(longest) - 4, QLatin1Char('w')) + QStringLiteral(".csa"),
  };
  ASSERT_EQ(QFile::encodeName(names[0]).size(), 250);
  ASSERT_EQ(QFile::encodeName(names[1]).size(), 250);
  HttpWindow window;
  prompts.answer = true;
  for (const QString& name : names) {
    const QByteArray encoded = "/" + QUrl::toPercentEncoding(name);
    SCOPED_TRACE(QFile::encodeName(name).size());
    http.answers[encoded].body = record;
    for (const bool replacing : {false, true}) {
      prompts.texts.clear();
      fetch(window, http.url(QString::fromLatin1(encoded)));
      EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();
      EXPECT_EQ(window.result(), QDialog::Accepted) << replacing;
      EXPECT_TRUE(readAll(name) == record) << replacing;
      EXPECT_EQ(files(), QStringList{name}) << replacing;
    }
    QFile::remove(name);
  }
}

// A file name from the URL may hold marks stacked on one letter and
// markup: wherever it is shown, in the download window, the main window's
// status bar and the viewer's warning, it is shown escaped and drawn as the
// characters it is, while the file on disk keeps the name as it came.
TEST_F(Download, TheFileNameIsShownEscapedWhereverItIsShown) {
  struct Case {
    QString name;
    QString shown;
    const char* screenshot;
  } cases[] = {
      {QStringLiteral("a") + QString(QChar(0x301)).repeated(5) + QStringLiteral("b.csa"),
       QStringLiteral("a") + QString(QChar(0x301)).repeated(2) + QStringLiteral("\\u0301").repeated(3) + QStringLiteral("b.csa"),
       "download_escaped_name.png"},
      {QStringLiteral("<b>bold <img src=x.png>.csa"), QStringLiteral("<b>bold <img src=x.png>.csa"),
       "download_markup_name.png"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.shown.toStdString();
    SCOPED_TRACE(shown);
    const QByteArray encoded = QUrl::toPercentEncoding(c.name);
    const QString url = http.url(QStringLiteral("/") + QString::fromLatin1(encoded));
    http.answers["/" + encoded].body = record;
    http.answers["/bad/" + encoded].body = "not a record\n";
    HttpWindow window;
    prompts.texts.clear();
    prompts.questions.clear();

    // Refused: a folder of that name.
    ASSERT_TRUE(QDir::current().mkdir(c.name));
    fetch(window, url);
    EXPECT_EQ(prompts.all().toStdString(), "HTTP: Unable to save the file " + shown + ": it is a directory.");
    EXPECT_EQ(window.statusText()->text().toStdString(), "Unable to save the file " + shown + ": it is a directory.");
    EXPECT_TRUE(drawsLiterally(window.statusText()));
    ASSERT_TRUE(QDir::current().rmdir(c.name));

    // Asked about: a file of that name.
    {
      QFile old(c.name);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    prompts.answer = false;
    fetch(window, url);
    EXPECT_EQ(prompts.questions.join(QLatin1Char('\n')).toStdString(),
              "HTTP: " + shown + " already exists in the current directory. Replace it?");
    ASSERT_TRUE(QFile::remove(c.name));

    // Downloaded: the progress and the outcome name it.
    window.urlField()->setText(url);
    window.downloadFile();
    ASSERT_TRUE(window.progressDialog());
    EXPECT_EQ(window.progressDialog()->labelText().toStdString(), "Downloading " + shown + ".");
    for (QLabel* label : window.progressDialog()->findChildren<QLabel*>()) EXPECT_TRUE(drawsLiterally(label));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isDownloading(); }, WAIT_MS));
    EXPECT_EQ(window.result(), QDialog::Accepted) << prompts.all().toStdString();
    EXPECT_EQ(window.statusText()->text().toStdString(), "Downloaded " + shown + " to current directory.");
    EXPECT_TRUE(drawsLiterally(window.statusText()));
    EXPECT_EQ(files(), QStringList{c.name});
    EXPECT_TRUE(readAll(c.name) == record);

    // Opened: the status bar names it.
    prompts.answer = true;
    MainWindow shell({QStringLiteral("kavrel")});
    // Warnings wait for the main window to be up, as a user's is.
    shell.show();
    openThroughWindow(*shell.tabs(), url);
    EXPECT_EQ(shell.fileName()->text().toStdString(), shown);
    EXPECT_TRUE(drawsLiterally(shell.fileName()));
    shell.grab().save(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(c.screenshot));

    // A download that does not read as a record is named in the warning.
    QString warning;
    bool literal = false;
    network_test::whenModal<QMessageBox>([&](QMessageBox* box) {
      warning = box->text();
      const QLabel* label = labelHolding(box, box->text());
      literal = label && drawsLiterally(label);
      box->accept();
    });
    openThroughWindow(*shell.tabs(), http.url(QStringLiteral("/bad/") + QString::fromLatin1(encoded)));
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Cannot read "))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QLatin1Char('/') + c.shown + QStringLiteral(": "))) << warning.toStdString();
    EXPECT_TRUE(literal) << warning.toStdString();
    EXPECT_EQ(files(), QStringList{c.name});
    QFile::remove(c.name);
  }
}

// A downloaded record's comment is shown as the text it is, markup and all.
TEST_F(Download, ARecordCommentIsShownAsItsText) {
  const QString comment = QStringLiteral("<b>Gone</b> <img src=x.png> <a href=y>z</a> &amp;");
  http.answers["/comment.csa"].body = "V2.2\nPI\n+\n+7776FU\nT3\n'* " + comment.toUtf8() + "\n-3334FU\nT5\n";
  Viewer viewer;
  const QString url = http.url(QStringLiteral("/comment.csa"));
  openThroughWindow(viewer, url);
  KifuViewer* tab = viewer.recordTab();
  ASSERT_EQ(tab->moves()->size(), 2);
  // Wherever the tab shows it.
  QStringList shown;
  tab->toInitialState();
  for (int i = 0; i <= 2; ++i, tab->forward())
    if (!tab->comment()->toPlainText().isEmpty()) shown << tab->comment()->toPlainText();
  EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(), comment.toStdString());
}

// A downloaded record with a huge name and comment is saved as it was
// served; the tab shows the texts cut.
TEST_F(Download, ARecordWithHugeTextsIsSavedAsServedAndShownCut) {
  const QByteArray run(1 << 20, 'x');
  const QByteArray body = "V2.2\nN+" + run + "\nN-b\nPI\n+\n+7776FU\n'* " + run + "\n-3334FU\n";
  http.answers["/huge.csa"].body = body;
  Viewer viewer;
  const QString url = http.url(QStringLiteral("/huge.csa"));
  openThroughWindow(viewer, url);
  EXPECT_EQ(readAll(QStringLiteral("huge.csa")), body);
  KifuViewer* tab = viewer.recordTab();
  ASSERT_EQ(tab->moves()->size(), 2);
  tab->toInitialState();
  tab->forward();
  const QString note = QStringLiteral(" [... %1 more characters not shown]");
  const QString xs = QString::fromLatin1(run);
  EXPECT_EQ(tab->infos()->item(0)->text(), QString::fromUtf8("先手: ") + xs.left(kavrel::gui::MAX_SHOWN_CHARS) +
                                               note.arg(run.size() - kavrel::gui::MAX_SHOWN_CHARS));
  EXPECT_EQ(tab->comment()->toPlainText(),
            xs.left(kavrel::gui::MAX_SHOWN_TEXT_CHARS) + note.arg(run.size() - kavrel::gui::MAX_SHOWN_TEXT_CHARS));
  EXPECT_TRUE(prompts.texts.isEmpty()) << prompts.all().toStdString();
}

// The message boxes of the network tab and the download window draw their
// text as the characters it is: it may be the server's.
TEST(Prompts, BoxesDrawTheirTextAsPlainText) {
  const QString text = QStringLiteral("<b>Gone</b> <img src=x.png> <a href=y>z</a>");
  const std::function<void()> shows[] = {
      [&] { prompts::inform(nullptr, QStringLiteral("HTTP"), text); },
      [&] { prompts::warn(nullptr, QStringLiteral("Login failed"), text); },
      [&] { EXPECT_FALSE(prompts::ask(nullptr, QStringLiteral("HTTP"), text)); },
  };
  for (const auto& show : shows) {
    bool seen = false, literal = false;
    network_test::whenModal<QMessageBox>([&](QMessageBox* box) {
      seen = true;
      const QLabel* label = labelHolding(box, text);
      literal = label && drawsLiterally(label);
      if (QAbstractButton* no = box->button(QMessageBox::No))
        no->click();
      else
        box->accept();
    });
    show();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(literal);
  }
}
