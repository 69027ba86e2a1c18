// The record files, the record tab, the tab container's file commands and
// the main window with its command line and status bar.
#include "board/move_text.h"
#include "tabs/board_editor2.h"
#include "main/main_window.h"
#include "main/status_labels.h"
#include "main/viewer.h"
#include "misc/text_encoding.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/file_name.h"
#include "record/kifu_file.h"
#include "record/kisen.h"
#include "tabs/kifu_viewer.h"
#include "child_process.h"
#include "gui_test_util.h"
#include "support/file_size_limit.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/piece_value_table.h"
#include "progress/new_progress.h"
#include "state/num_effect_state.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include <sys/time.h>
#include <string>
#include <vector>

namespace {

const char* const kGame =
    "V2.2\nN+Sente\nN-Gote\nPI\n+\n"
    "+7776FU\nT3\n'* first comment\n-3334FU\nT5\n+8822UM\nT7\n-3122GI\nT2\n+0055KA\nT11\n";

void writeFile(const QString& name, const std::string& text) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string readAll(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return "(cannot open)";
  return f.readAll().toStdString();
}

void appendFile(const QString& name, const std::string& text) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// Moves the modification time forward so that a watch sees a change at once.
void touchLater(const QString& name, int seconds) {
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

// The position after replaying CSA moves from the even game: an oracle that
// does not go through the viewer.
kiv::state::SimpleState after(std::initializer_list<const char*> moves) {
  kiv::state::SimpleState s(kiv::state::HIRATE);
  for (const char* m : moves) s.makeMove(kiv::record::csa::strToMove(m, s));
  return s;
}

kiv::stl::vector<kiv::Move> csaMoves(std::initializer_list<const char*> moves) {
  kiv::state::SimpleState s(kiv::state::HIRATE);
  kiv::stl::vector<kiv::Move> out;
  for (const char* m : moves) {
    out.push_back(kiv::record::csa::strToMove(m, s));
    s.makeMove(out.back());
  }
  return out;
}

struct Warnings {
  std::vector<QString> texts;
  Warnings() {
    Viewer::setWarner([this](QWidget*, const QString& title, const QString& text) { texts.push_back(title + ": " + text); });
  }
  ~Warnings() {
    Viewer::setWarner(nullptr);
    Viewer::setSaveFileAsker(nullptr);
    Viewer::setOpenFileAsker(nullptr);
  }
};

class ViewerTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  Warnings warnings;
  QString path(const char* name) const { return dir.path() + "/" + QString::fromUtf8(name); }
  QString game() {
    const QString name = path("game.csa");
    writeFile(name, kGame);
    return name;
  }
};

// ---------------------------------------------------------------- record files
TEST_F(ViewerTest, CsaFileConvertsTheRecordAndKeepsItsMoves) {
  CsaFile file(game());
  ASSERT_TRUE(file.load());
  EXPECT_EQ(file.moves(), csaMoves({"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+0055KA"}));
  EXPECT_EQ(file.times(), (std::vector<int>{3, 5, 7, 2, 11}));
  ASSERT_EQ(file.comments().size(), 5u);
  EXPECT_EQ(file.comments()[0], "first comment");
  EXPECT_EQ(file.playerName(kiv::BLACK), "Sente");
  EXPECT_EQ(file.playerName(kiv::WHITE), "Gote");
  EXPECT_TRUE(file.initialState() == kiv::state::SimpleState(kiv::state::HIRATE));
}

TEST_F(ViewerTest, UnreadableRecordsFailToLoadWithAReason) {
  writeFile(path("broken.csa"), "PI\n+\n+7777FU\n");
  writeFile(path("broken.ki2"), "not a record at all\n▲９九王\n");
  const std::vector<std::shared_ptr<KifuFile>> files = {
      std::make_shared<CsaFile>(path("missing.csa")), std::make_shared<CsaFile>(path("broken.csa")),
      std::make_shared<Ki2File>(path("missing.ki2")), std::make_shared<KakinokiFile>(path("missing.kif")),
      std::make_shared<KisenFile>(path("missing.kif"), 0)};
  for (const auto& file : files) {
    SCOPED_TRACE(file->fileName().toStdString());
    EXPECT_FALSE(file->load());
    EXPECT_FALSE(file->errorMessage().isEmpty());
    EXPECT_TRUE(file->moves().empty());
    EXPECT_TRUE(file->playerName(kiv::BLACK).isEmpty());
  }
}

// A record that cannot be read is refused for the reason the system gives,
// in the viewer's words, by every kind of record file; the permission cases
// run as a user without privileges.
TEST_F(ViewerTest, ARecordThatCannotBeOpenedNamesTheSystemsReason) {
  // Everybody may enter the test's folder, so that only the cases keep the
  // user out.
  ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = QDir(dir.path()).absolutePath();
  struct Case {
    const char* name;
    // Makes the file `stem` + suffix (a suffix of each record kind); the
    // name it is opened by.
    std::function<QString(const QString& stem, const QString& suffix)> make;
    QString reason;
  };
  const auto file = [this](const QString& name) {
    writeFile(name, std::string(512, '\0'));
    return name;
  };
  const Case cases[] = {
      {"a missing file", [&](const QString& s, const QString& x) { return path("missing-") + s + x; }, "no such file"},
      {"a file in a missing folder",
       [&](const QString& s, const QString& x) { return path("nowhere/") + s + x; }, "no such file"},
      {"a file in a folder the user may not enter",
       [&](const QString& s, const QString& x) {
         QDir().mkpath(path("locked"));
         chmod(QFile::encodeName(path("locked")).constData(), 0700);
         const QString name = file(path("locked/") + s + x);
         chmod(QFile::encodeName(path("locked")).constData(), 0600);
         return name;
       },
       "no permission to enter the folder " + folder + "/locked"},
      {"a file the user may not read",
       [&](const QString& s, const QString& x) {
         const QString name = file(path("secret-") + s + x);
         chmod(QFile::encodeName(name).constData(), 0200);
         return name;
       },
       "no permission to read it"},
      {"a folder",
       [&](const QString& s, const QString& x) {
         QDir().mkpath(path("folder-") + s + x);
         return path("folder-") + s + x;
       },
       "it is a directory"},
      {"a file taken for a folder",
       [&](const QString& s, const QString& x) { return file(path("plain-") + s) + "/in" + x; },
       folder + "/plain-%1 is no folder"},
  };
  const QString suffixes[] = {".csa", ".ki2", ".kif", ".kifu", ".kpf"};
  for (const Case& c : cases) {
    for (const QString& suffix : suffixes) {
      const QString stem = suffix.mid(1);
      SCOPED_TRACE(std::string(c.name) + ", " + suffix.toStdString());
      const QString name = c.make(stem, suffix);
      const kiv::test::UnprivilegedRun run = kiv::test::runInChild(
          [&](std::string& message) {
            std::unique_ptr<KifuFile> record;
            if (suffix == ".csa") record = std::make_unique<CsaFile>(name);
            if (suffix == ".ki2") record = std::make_unique<Ki2File>(name);
            if (suffix == ".kif" || suffix == ".kifu") record = std::make_unique<KakinokiFile>(name);
            if (suffix == ".kpf") record = std::make_unique<KisenFile>(name, 0);
            const bool loaded = record->load();
            message = record->errorMessage().toStdString();
            return loaded ? 0 : 1;
          },
          true, 20);
      if (!run.ran) {
        std::cout << "skipped \"" << c.name << "\": it needs a user without privileges: " << run.message << "\n";
        continue;
      }
      EXPECT_EQ(run.status, 1) << run.message;
      EXPECT_EQ(run.message, (c.reason.contains("%1") ? c.reason.arg(stem) : c.reason).toStdString());
    }
  }
  chmod(QFile::encodeName(path("locked")).constData(), 0700);
}

TEST_F(ViewerTest, NeighbouringFilesFollowTheCaseBlindListing) {
  for (const char* n : {"b.csa", "A.csa", "c.CSA", "x.kif"}) writeFile(path(n), kGame);
  CsaFile a(path("A.csa"));
  std::unique_ptr<KifuFile> next(a.nextFile());
  ASSERT_TRUE(next);
  EXPECT_EQ(next->fileName(), QDir(dir.path()).absolutePath() + "/b.csa");
  EXPECT_EQ(a.prevFile(), nullptr);
  std::unique_ptr<KifuFile> last(CsaFile(path("b.csa")).nextFile());
  ASSERT_TRUE(last);
  EXPECT_EQ(QFileInfo(last->fileName()).fileName(), "c.CSA");
  EXPECT_EQ(CsaFile(path("c.CSA")).nextFile(), nullptr);
  EXPECT_EQ(CsaFile(path("absent.csa")).nextFile(), nullptr);
}

TEST_F(ViewerTest, KisenNeighboursAndTheIndexName) {
  writeFile(path("db.kif"), std::string(512 * 3, '\0'));
  KisenFile first(path("db.kif"), 0), last(path("db.kif"), 2);
  EXPECT_EQ(first.prevFile(), nullptr);
  EXPECT_EQ(last.nextFile(), nullptr);
  std::unique_ptr<KifuFile> second(first.nextFile());
  ASSERT_TRUE(second);
  EXPECT_EQ(static_cast<KisenFile*>(second.get())->gameIndex(), 1);
  EXPECT_EQ(KisenFile::ipxFileName("games.kpf"), "games.ipx");
  EXPECT_EQ(KisenFile::ipxFileName("games.KIF"), "games.IPX");
  EXPECT_EQ(KisenFile::ipxFileName("games.Kpf"), "games.ipx");
  // Any other name looks for its index under its own stem, never itself.
  EXPECT_EQ(KisenFile::ipxFileName("games.kif.txt"), "games.kif.ipx");
  EXPECT_EQ(KisenFile::ipxFileName("games.dat"), "games.ipx");
  EXPECT_EQ(KisenFile::ipxFileName("dir.v2/games"), "dir.v2/games.ipx");
  EXPECT_EQ(KisenFile::numberOfGames(path("db.kif")), 3);
  EXPECT_EQ(KisenFile::numberOfGames(path("none.kif")), -1);
  EXPECT_FALSE(KisenFile(path("db.kif"), 3).load());  // beyond the database
}

// "-kisen FILE N" reads the players from the database's index: a database
// without one is refused, naming the index looked for; a file is never read
// as its own index.
TEST_F(ViewerTest, AKisenDatabaseWithoutItsIndexIsRefusedNamingIt) {
  std::string db(512 * 2, '\0');
  const unsigned char codes[] = {52, 61, 30, 21};
  for (size_t i = 0; i < sizeof codes; ++i) db[512 + i] = static_cast<char>(codes[i]);
  struct Case {
    const char* database;
    const char* index;  // looked for beside it
  } cases[] = {{"games.dat", "games.ipx"}, {"db.kif", "db.ipx"}, {"plus.kpf", "plus.ipx"}, {"games", "games.ipx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    writeFile(path(c.database), c.database == std::string("plus.kpf") ? std::string(2048 * 2, '\0') : db);
    warnings.texts.clear();
    MainWindow window({"kavrel", "-kisen", path(c.database), "1"});
    ASSERT_EQ(warnings.texts.size(), 1u);
    EXPECT_TRUE(warnings.texts[0].contains(QString::fromLatin1(c.index))) << warnings.texts[0].toStdString();
    EXPECT_EQ(window.tabs()->recordTab()->kifuFile(), nullptr);
    EXPECT_EQ(window.fileName()->text(), "");
  }
  // With its index the same database opens, the players read from the index.
  std::string ipx(256 * 2, '\0');
  ipx.replace(256 + kiv::record::KisenIpxFile::BLACK_NAME, 3, "Sen");
  writeFile(path("games.ipx"), ipx);
  warnings.texts.clear();
  MainWindow window({"kavrel", "-kisen", path("games.dat"), "1"});
  EXPECT_TRUE(warnings.texts.empty()) << warnings.texts.front().toStdString();
  ASSERT_NE(window.tabs()->recordTab()->kifuFile(), nullptr);
  EXPECT_EQ(window.tabs()->recordTab()->moves()->size(), 2);
  EXPECT_EQ(window.tabs()->recordTab()->kifuFile()->playerName(kiv::BLACK), "Sen");
}

TEST_F(ViewerTest, KisenGameCountsOneSecondAMove) {
  // Game 1 of two: 7g7f, 3c3d, 2g2f, 8c8d as (to, from) square codes.
  std::string db(512 * 2, '\0');
  const unsigned char codes[] = {52, 61, 30, 21, 47, 56, 35, 26};
  for (size_t i = 0; i < sizeof codes; ++i) db[512 + i] = static_cast<char>(codes[i]);
  writeFile(path("db.kif"), db);
  writeFile(path("db.ipx"), std::string(256 * 2, '\0'));
  Viewer viewer;
  ASSERT_TRUE(viewer.openKisenFile(kavrel::gui::encodeFileName(path("db.kif")), 1));
  KifuViewer* tab = viewer.recordTab();
  ASSERT_EQ(tab->moves()->size(), 4);
  tab->toLastState();
  EXPECT_TRUE(tab->getState() == after({"+7776FU", "-3334FU", "+2726FU", "-8384FU"}));
  EXPECT_EQ(tab->consumedTime(kiv::BLACK), 2);
  EXPECT_EQ(tab->consumedTime(kiv::WHITE), 2);
  viewer.prevFile();
  EXPECT_EQ(tab->moves()->size(), 0);
  EXPECT_EQ(static_cast<KisenFile*>(tab->kifuFile())->gameIndex(), 0);
  EXPECT_TRUE(warnings.texts.empty());
}

TEST_F(ViewerTest, FileNamesOutsideLatin1Open) {
  const QString name = path("棋譜 ☗.csa");
  writeFile(name, kGame);
  CsaFile file(name);
  EXPECT_TRUE(file.load()) << file.errorMessage().toStdString();
  EXPECT_EQ(file.moves().size(), 5u);
}

// A reload reads the file as File > Open does. A last line that is not
// finished and does not read is given a second look first: it may still be
// being written.
TEST_F(ViewerTest, ReloadReadsTheFileAsOpenDoesAndSurvivesDeletion) {
  const QString name = game();
  CsaFile file(name);
  ASSERT_TRUE(file.load());
  EXPECT_FALSE(file.reloadIfChanged());  // same time
  appendFile(name, "-5152OU\nT1\n+5544KA");  // a whole move without its line feed
  touchLater(name, 5);
  ASSERT_TRUE(file.reloadIfChanged());
  EXPECT_EQ(file.moves().size(), 7u);
  EXPECT_FALSE(file.reloadIfChanged());

  // Deleted, then written again: the new text is still seen.
  QFile::remove(name);
  EXPECT_FALSE(file.reloadIfChanged());
  writeFile(name, std::string(kGame) + "-5152OU\n+5544KA\n");
  touchLater(name, 10);
  ASSERT_TRUE(file.reloadIfChanged());
  EXPECT_EQ(file.moves().size(), 7u);

  // A line being written: nothing yet; once it is finished, it is read.
  appendFile(name, "-41");
  touchLater(name, 15);
  EXPECT_FALSE(file.reloadIfChanged());
  EXPECT_TRUE(file.errorMessage().isEmpty()) << file.errorMessage().toStdString();
  appendFile(name, "32KI\n");
  touchLater(name, 20);
  ASSERT_TRUE(file.reloadIfChanged());
  EXPECT_EQ(file.moves().size(), 8u);

  // Text that does not parse is a failed reload, with its reason.
  appendFile(name, "+9999XX\n");
  touchLater(name, 25);
  EXPECT_FALSE(file.reloadIfChanged());
  EXPECT_FALSE(file.errorMessage().isEmpty());
  EXPECT_EQ(file.moves().size(), 8u);
}

TEST_F(ViewerTest, ReloadKeepsJapaneseTextAsBytes) {
  const QString name = game();
  CsaFile file(name);
  ASSERT_TRUE(file.load());
  // "先手" in EUC-JP as a comment of a new move.
  appendFile(name, "-5152OU\n'* \xc0\xe8\xbc\xea\n");
  touchLater(name, 5);
  ASSERT_TRUE(file.reloadIfChanged());
  ASSERT_EQ(file.comments().size(), 6u);
  EXPECT_EQ(file.comments()[5], QString::fromUtf8("先手"));
}

// ---------------------------------------------------------------- record tab
TEST_F(ViewerTest, StepsFirstLastJumpAndBack) {
  KifuViewer tab;
  tab.open(new CsaFile(game()));
  EXPECT_EQ(tab.moveNumber(), 0);
  EXPECT_EQ(tab.nextMove(), csaMoves({"+7776FU"})[0]);
  tab.forward();
  tab.forward();
  EXPECT_EQ(tab.moveNumber(), 2);
  EXPECT_TRUE(tab.getState() == after({"+7776FU", "-3334FU"}));
  tab.toLastState();
  EXPECT_EQ(tab.moveNumber(), 5);
  tab.forward();  // at the end
  EXPECT_EQ(tab.moveNumber(), 5);
  EXPECT_TRUE(tab.getState() == after({"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+0055KA"}));
  tab.updateIndex(2);
  EXPECT_TRUE(tab.getState() == after({"+7776FU", "-3334FU", "+8822UM"}));
  tab.backward();
  EXPECT_EQ(tab.moveNumber(), 2);
  tab.toInitialState();
  EXPECT_EQ(tab.moveNumber(), 0);
  EXPECT_TRUE(tab.getState() == kiv::state::SimpleState(kiv::state::HIRATE));
  tab.backward();
  EXPECT_EQ(tab.moveNumber(), 0);
}

TEST_F(ViewerTest, AnIndexBeyondTheRecordMeansItsLastMove) {
  KifuViewer tab;
  tab.open(new CsaFile(game()));
  tab.updateIndex(499);
  EXPECT_EQ(tab.moveNumber(), 5);
  kiv::stl::vector<kiv::Move> moves;
  tab.getStateAndMovesToCurrent(moves);
  EXPECT_EQ(moves.size(), 5u);
  for (kiv::Move m : moves) EXPECT_TRUE(m.isValid());
  EXPECT_EQ(tab.nextMove(), kiv::MOVE_INVALID);
}

TEST_F(ViewerTest, ForwardOverAPassKeepsTheSideToMove) {
  KifuViewer tab;
  kiv::stl::vector<kiv::Move> moves = csaMoves({"+7776FU"});
  moves.push_back(kiv::Move::PASS(kiv::WHITE));
  moves.push_back(kiv::record::csa::strToMove("+2726FU", after({"+7776FU"})));
  tab.setState(kiv::state::SimpleState(kiv::state::HIRATE), moves);
  tab.forward();
  tab.forward();
  EXPECT_EQ(tab.turn(), kiv::BLACK);
  tab.forward();
  EXPECT_EQ(tab.turn(), kiv::WHITE);
  EXPECT_EQ(tab.moveNumber(), 3);
  kiv::stl::vector<kiv::Move> shown;
  tab.getStateAndMovesToCurrent(shown);
  EXPECT_EQ(shown, moves);
}

TEST_F(ViewerTest, UserMovesFormAVariation) {
  KifuViewer tab;
  tab.open(new CsaFile(game()));
  auto* board = tab.boardWidget();
  board->move(csaMoves({"+7776FU"})[0]);  // the record's next move
  EXPECT_EQ(tab.moveNumber(), 1);
  EXPECT_EQ(tab.userMoveCount(), 0);
  board->move(kiv::record::csa::strToMove("-8384FU", board->state));  // a variation
  EXPECT_EQ(tab.moveNumber(), 1);
  EXPECT_EQ(tab.userMoveCount(), 1);
  EXPECT_TRUE(tab.comment()->toPlainText().isEmpty());
  tab.backward();
  EXPECT_EQ(tab.userMoveCount(), 0);
  EXPECT_TRUE(tab.getState() == after({"+7776FU"}));
  board->move(kiv::record::csa::strToMove("-8384FU", board->state));
  tab.forward();  // back to the record
  EXPECT_EQ(tab.userMoveCount(), 0);
  EXPECT_TRUE(tab.getState() == after({"+7776FU", "-3334FU"}));
}

TEST_F(ViewerTest, TimesAreSummedByTheMovesOwner) {
  EXPECT_EQ(KifuViewer::timeText(75), QString::fromUtf8(" 1 分 15 秒"));
  EXPECT_EQ(KifuViewer::timeText(3725), QString::fromUtf8(" 1 時間  2 分  5 秒"));
  EXPECT_EQ(KifuViewer::timeText(0), QString::fromUtf8(" 0 秒"));

  // WHITE moves first.
  kiv::state::SimpleState start(kiv::state::HIRATE);
  start.setTurn(kiv::WHITE);
  kiv::stl::vector<kiv::Move> moves;
  kiv::state::SimpleState s = start;
  for (const char* m : {"-3334FU", "+7776FU", "-8384FU"}) {
    moves.push_back(kiv::record::csa::strToMove(m, s));
    s.makeMove(moves.back());
  }
  KifuViewer tab;
  tab.setState(start, moves, {10, 20, 30});
  tab.toLastState();
  EXPECT_EQ(tab.consumedTime(kiv::WHITE), 40);
  EXPECT_EQ(tab.consumedTime(kiv::BLACK), 20);
  ASSERT_EQ(tab.times()->topLevelItemCount(), 2);
  EXPECT_EQ(tab.times()->topLevelItem(0)->text(1), KifuViewer::timeText(20));
  EXPECT_EQ(tab.times()->topLevelItem(1)->text(1), KifuViewer::timeText(40));
}

TEST_F(ViewerTest, WatchedFileGoesToItsNewLastMove) {
  const QString name = game();
  MainWindow window({"kavrel", "-csa", name});
  Viewer& viewer = *window.tabs();
  KifuViewer* tab = viewer.recordTab();
  viewer.watchFile(true);
  appendFile(name, "-5152OU\nT1\n");
  touchLater(name, 5);
  ASSERT_TRUE(gui_test::waitFor([&] { return tab->moveNumber() == 6; }, 60000));
  EXPECT_TRUE(tab->getState() ==
              after({"+7776FU", "-3334FU", "+8822UM", "-3122GI", "+0055KA", "-5152OU"}));
  // A text that does not parse is said in the status bar, naming the file;
  // no box comes up, and watching goes on.
  appendFile(name, "+9999XX\n");
  touchLater(name, 10);
  ASSERT_TRUE(gui_test::waitFor([&] { return !window.statusBar()->currentMessage().isEmpty(); }, 60000));
  EXPECT_TRUE(window.statusBar()->currentMessage().contains("game.csa")) << window.statusBar()->currentMessage().toStdString();
  EXPECT_TRUE(warnings.texts.empty());
  EXPECT_EQ(tab->moveNumber(), 6);
  EXPECT_TRUE(tab->watching());
  viewer.watchFile(false);
}

// A watched file rewritten and cut short is treated as File > Open treats
// it: refused, the shown record kept, and why said in the status bar.
TEST_F(ViewerTest, AWatchedFileRewrittenAndCutShortKeepsTheShownRecord) {
  const QString name = game();
  MainWindow window({"kavrel", "-csa", name});
  window.show();
  KifuViewer* tab = window.tabs()->recordTab();
  window.tabs()->watchFile(true);
  ASSERT_EQ(tab->moves()->size(), 5);
  const std::string text(kGame);
  const std::string cut = text.substr(0, text.find("-3122GI") + 4);
  writeFile(name, cut);
  touchLater(name, 5);
  // File > Open refuses it.
  writeFile(path("copy.csa"), cut);
  CsaFile copy(path("copy.csa"));
  ASSERT_FALSE(copy.load());
  tab->reloadFile();  // the cut line may still be being written
  EXPECT_EQ(tab->moves()->size(), 5);
  EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
  tab->reloadFile();  // it stays cut
  EXPECT_EQ(tab->moves()->size(), 5);
  const QString said = window.statusBar()->currentMessage();
  EXPECT_TRUE(said.contains("game.csa")) << said.toStdString();
  EXPECT_TRUE(said.contains(copy.errorMessage())) << said.toStdString() << " / " << copy.errorMessage().toStdString();
  EXPECT_TRUE(warnings.texts.empty());
  QCoreApplication::processEvents();
  window.grab().save(QCoreApplication::applicationDirPath() + "/watch_file_cut_short.png");
  EXPECT_TRUE(tab->watching());
  // Written whole again: read, and the note goes.
  writeFile(name, text + "-5152OU\n");
  touchLater(name, 10);
  tab->reloadFile();
  EXPECT_EQ(tab->moves()->size(), 6);
  EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
}

// The name of a watched file that cannot be read is said with its
// invisible characters escaped, as a downloaded file's name may hold them.
TEST_F(ViewerTest, AWatchedFileIsNamedEscapedInTheStatusBar) {
  const QString name = path("a\xe2\x80\xae" "b.csa");
  writeFile(name, kGame);
  MainWindow window({"kavrel", "-csa", name});
  KifuViewer* tab = window.tabs()->recordTab();
  ASSERT_EQ(tab->moves()->size(), 5);
  window.tabs()->watchFile(true);
  const std::string text(kGame);
  writeFile(name, text.substr(0, text.find("-3122GI") + 4));
  touchLater(name, 5);
  tab->reloadFile();
  tab->reloadFile();
  const std::string said = window.statusBar()->currentMessage().toStdString();
  EXPECT_NE(said.find("Watch File: cannot read a\\u202eb.csa: "), std::string::npos) << said;
  EXPECT_EQ(said.find("\xe2\x80\xae"), std::string::npos) << said;
}

// A watched file that keeps failing for one reason is said once, however
// often it changes; a new reason is said again.
TEST_F(ViewerTest, AWatchedFileThatCannotBeReadIsSaidOncePerCause) {
  const QString name = game();
  MainWindow window({"kavrel", "-csa", name});
  KifuViewer* tab = window.tabs()->recordTab();
  QStringList said;
  QObject::connect(window.statusBar(), &QStatusBar::messageChanged, [&](const QString& m) {
    if (!m.isEmpty()) said << m;
  });
  window.tabs()->watchFile(true);
  appendFile(name, "+9999XX\n");
  for (int i = 1; i <= 6; ++i) {
    appendFile(name, "-5152OU\n");
    touchLater(name, 5 * i);
    tab->reloadFile();
  }
  EXPECT_EQ(said.size(), 1) << said.join(" | ").toStdString();
  // Another cause: the file becomes a folder, newer than what was read.
  QFile::remove(name);
  ASSERT_TRUE(QDir(dir.path()).mkdir("game.csa"));
  const timeval later[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(name).constData(), later), 0);
  for (int i = 0; i < 3; ++i) tab->reloadFile();
  EXPECT_EQ(said.size(), 2) << said.join(" | ").toStdString();
  EXPECT_TRUE(warnings.texts.empty());
  EXPECT_EQ(tab->moves()->size(), 5);
  EXPECT_TRUE(tab->watching());
}

// ---------------------------------------------------------------- tab container
TEST_F(ViewerTest, OpensEachFormatFromAPath) {
  QFile::copy(QStringLiteral(KIV_TEST_DATA "/gui/game.kif"), path("game.kif"));
  Viewer viewer;
  viewer.openFileNamed(game());
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 5);
  viewer.openFileNamed(path("game.kif"));
  EXPECT_GT(viewer.recordTab()->moves()->size(), 10);
  EXPECT_EQ(viewer.currentFileName(), "game.kif");
  EXPECT_TRUE(warnings.texts.empty());

  // The same Kakinoki record in EUC-JP.
  writeFile(path("euc.kif"), kiv::misc::convertEncoding("SHIFT_JIS", "EUC-JP", readAll(path("game.kif"))));
  const int kifMoves = viewer.recordTab()->moves()->size();
  const QString kifBlack = viewer.recordTab()->kifuFile()->playerName(kiv::BLACK);
  viewer.openFileNamed(path("euc.kif"));
  EXPECT_EQ(viewer.currentFileName(), "euc.kif");
  EXPECT_EQ(viewer.recordTab()->moves()->size(), kifMoves);
  EXPECT_EQ(viewer.recordTab()->kifuFile()->playerName(kiv::BLACK), kifBlack);
  EXPECT_TRUE(warnings.texts.empty());

  writeFile(path("game.ki2"), "手合割：平手\n▲７六歩 △３四歩 ▲２二角成\n");
  viewer.openFileNamed(path("game.ki2"));
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 3);

  // Suffixes match in any case.
  writeFile(path("GAME.CSA"), "PI\n+\n+7776FU\n");
  viewer.openFileNamed(path("GAME.CSA"));
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 1);
  QFile::copy(QStringLiteral(KIV_TEST_DATA "/gui/game.kif"), path("Game.Kif"));
  viewer.openFileNamed(path("Game.Kif"));
  EXPECT_GT(viewer.recordTab()->moves()->size(), 10);
  EXPECT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
  // The suffix is read in any case.
  QFile::copy(game(), path("game.CSA"));
  viewer.openFileNamed(path("game.CSA"));
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 5);
  EXPECT_TRUE(warnings.texts.empty());

  viewer.openFileNamed(path("game.txt"));
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_TRUE(warnings.texts[0].startsWith("Open File: Unknown file type "));
}

TEST_F(ViewerTest, ReadErrorsAreReadableAndShort) {
  Viewer viewer;
  // A Kakinoki move that the position refuses: the line, the move and why,
  // in readable text.
  writeFile(path("bad.kifu"), "先手：髙見\n   1 ７六歩(77)\n   2 ７五歩(77)   ( 0:01/00:00:01)\n");
  viewer.openFileNamed(path("bad.kifu"));
  ASSERT_EQ(warnings.texts.size(), 1u);
  const QString text = warnings.texts[0];
  EXPECT_TRUE(text.contains(QString::fromUtf8("illegal move at line 3: ７五歩(77): no piece of the side to move")))
      << text.toStdString();
  EXPECT_FALSE(text.contains("P1-KY")) << text.toStdString();
  // A bad line of a megabyte is quoted by its start only.
  writeFile(path("long.csa"), "PI\n+\n+7775FU" + std::string(1 << 20, 'x') + "\n");
  viewer.openFileNamed(path("long.csa"));
  ASSERT_EQ(warnings.texts.size(), 2u);
  EXPECT_LT(warnings.texts[1].size(), 1000);
  EXPECT_TRUE(warnings.texts[1].contains("illegal move at line 3: +7775FUxxx")) << warnings.texts[1].left(200).toStdString();
  // A byte that is no text where the rest is UTF-8: its line, read as
  // UTF-8, with the byte written out.
  QFile original(QStringLiteral(KIV_TEST_DATA "/record/gui-export-utf8.kifu"));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  std::string kifu = original.readAll().toStdString();
  kifu.insert(kifu.size() - 1, "\xff");
  writeFile(path("stray.kifu"), kifu);
  viewer.openFileNamed(path("stray.kifu"));
  ASSERT_EQ(warnings.texts.size(), 3u);
  EXPECT_TRUE(warnings.texts[2].contains(
      QString::fromUtf8("byte 0xff is no UTF-8 text at line 60: まで52手で先手の反則負け\\xff")))
      << warnings.texts[2].toStdString();
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 0);
}

// A character that cannot be shown as it is, where the owner of a piece
// belongs: the message names it visibly and keeps its words apart (a NUL
// makes the whole file no text).
TEST_F(ViewerTest, ACellOwnerThatIsAControlCharacterIsNamedVisibly) {
  const std::string rows = "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n";
  struct Case {
    std::string cell;
    const char* expected;
  } cases[] = {{std::string("\0FU", 3), "it is no text: a NUL byte at line 4"},
               {"\x01" "FU", "\"\\x01\" stands where + or - belongs at line 4"},
               {"xFU", "\"x\" stands where + or - belongs at line 4"}};
  for (const Case& c : cases) {
    writeFile(path("control.csa"), rows + "P4" + c.cell + "\n+\n");
    CsaFile file(path("control.csa"));
    gui_test::errorOutput([&] { EXPECT_FALSE(file.load()); });
    const QString text = file.errorMessage();
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.expected))) << text.toStdString();
    for (const QChar ch : text) EXPECT_FALSE(ch.category() == QChar::Other_Control) << text.toStdString();
  }
}

TEST_F(ViewerTest, ExtensionKanjiInNamesSurvive) {
  const std::string text = "先手：髙見\n後手：山﨑\n   1 ７六歩(77)\n";
  writeFile(path("names.kifu"), text);
  // The Shift_JIS file as Windows programs write it.
  const std::string sjis = kiv::misc::convertEncoding("UTF-8", "CP932", text);
  ASSERT_FALSE(sjis.empty());
  writeFile(path("names.kif"), "# KIFU\n" + sjis);
  for (const char* name : {"names.kifu", "names.kif"}) {
    KakinokiFile file(path(name));
    ASSERT_TRUE(file.load()) << file.errorMessage().toStdString();
    EXPECT_EQ(file.playerName(kiv::BLACK), QString::fromUtf8("髙見")) << name;
    EXPECT_EQ(file.playerName(kiv::WHITE), QString::fromUtf8("山﨑")) << name;
  }
}

// A record whose header runs on for thousands of lines shows its first
// lines and says how many more there are, in a list the tab fills at once.
TEST_F(ViewerTest, AnEndlessHeaderShowsItsStartAndCountsTheRest) {
  const int lines = 5000, shown = KifuFile::MAX_HEADER_LINES;
  std::string kif, csa = "N+a\nN-b\n";
  for (int i = 0; i < lines; ++i) {
    kif += "棋戦：" + std::to_string(i) + "\n";
    csa += "$EVENT:" + std::to_string(i) + "\n";
  }
  const struct {
    const char* name;
    std::string text;
  } cases[] = {{"long.kifu", kif + "   1 ７六歩(77)\n"}, {"long.csa", csa + "PI\n+\n+7776FU\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = path(c.name);
    writeFile(name, c.text);
    KifuViewer tab;
    tab.open(name.endsWith(QStringLiteral(".csa")) ? static_cast<KifuFile*>(new CsaFile(name)) : new KakinokiFile(name));
    QListWidget* infos = tab.infos();
    // The two names, the header's first lines, and the count of the rest.
    ASSERT_EQ(infos->count(), 2 + shown + 1);
    EXPECT_TRUE(infos->item(2)->text().endsWith(QStringLiteral("0"))) << infos->item(2)->text().toStdString();
    EXPECT_TRUE(infos->item(1 + shown)->text().endsWith(QString::number(shown - 1)))
        << infos->item(1 + shown)->text().toStdString();
    EXPECT_EQ(infos->item(2 + shown)->text(), QStringLiteral("(%1 more header lines not shown)").arg(lines - shown));
    EXPECT_EQ(tab.moves()->size(), 1);
  }
}

// A comment, a name or a header line of any size the reader takes is shown
// at once: its start, escaped, and how many characters are not shown. The
// record keeps the whole text, and a save writes the record as it was read.
TEST_F(ViewerTest, HugeTextsOfARecordAreShownCutAndKeptWhole) {
  const qsizetype size = 256 << 10;
  const std::string run(static_cast<size_t>(size), 'x');
  const QString xs(size, QLatin1Char('x'));
  struct Case {
    const char* what;
    std::string name, header, comment;  // the black player's name, a header line, the second move's comment
    QString whole;                      // the text as the record holds it
    QString prefix;                     // the tab's own words before it
    qsizetype limit;
    std::function<QString(KifuViewer&)> shown;
    std::function<QString(KifuFile&)> kept;
  } cases[] = {
      {"a comment in one run", "a", "", "'* " + run + "\n", xs, "", kavrel::gui::MAX_SHOWN_TEXT_CHARS,
       [](KifuViewer& t) { return t.comment()->toPlainText(); }, [](KifuFile& f) { return f.comments().at(1); }},
      {"a comment of two lines with a control", "a", "", "'* first line\n'* \x1b[31m second\n",
       QStringLiteral("first line\n\x1b[31m second"), "", kavrel::gui::MAX_SHOWN_TEXT_CHARS,
       [](KifuViewer& t) { return t.comment()->toPlainText(); }, [](KifuFile& f) { return f.comments().at(1); }},
      {"a player's name", run, "", "", xs, QString::fromUtf8("先手: "), kavrel::gui::MAX_SHOWN_CHARS,
       [](KifuViewer& t) { return t.infos()->item(0)->text(); }, [](KifuFile& f) { return f.playerName(kiv::BLACK); }},
      {"a header line", "a", "$EVENT:" + run + "\n", "", "EVENT:" + xs, "", kavrel::gui::MAX_SHOWN_CHARS,
       [](KifuViewer& t) { return t.infos()->item(2)->text(); }, [](KifuFile& f) { return f.headerLines().at(0); }},
  };
  const QString note = QStringLiteral(" [... %1 more characters not shown]");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = path("huge.csa");
    writeFile(name, "V2.2\nN+" + c.name + "\nN-b\n" + c.header + "PI\n+\n+7776FU\n-3334FU\n" + c.comment + "+2726FU\n");
    Viewer viewer;
    viewer.resize(1000, 600);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QElapsedTimer clock;
    clock.start();
    viewer.openFileNamed(name);
    viewer.forward();
    viewer.forward();
    const QImage drawn = viewer.grab().toImage();
    // Far more than it takes: the window thread was free again at once.
    EXPECT_LT(clock.elapsed(), 10000);
    KifuViewer& tab = *viewer.recordTab();
    ASSERT_EQ(tab.moves()->size(), 3);
    const QString escaped = QString(c.whole).replace(QChar(0x1b), QStringLiteral("\\x1b"));
    const QString expected = escaped.size() <= c.limit ? escaped : escaped.left(c.limit) + note.arg(escaped.size() - c.limit);
    EXPECT_EQ(c.shown(tab).toStdString(), (c.prefix + expected).toStdString());
    EXPECT_EQ(c.kept(*tab.kifuFile()), c.whole);
    if (c.comment.size() > 1000) drawn.save(QCoreApplication::applicationDirPath() + "/huge_comment.png");

    viewer.toLastState();
    Viewer::setSaveFileAsker([&](QWidget*) { return path("saved.csa"); });
    viewer.saveMovesToCurrent();
    CsaFile back(path("saved.csa"));
    ASSERT_TRUE(back.load()) << back.errorMessage().toStdString();
    EXPECT_EQ(back.moves(), csaMoves({"+7776FU", "-3334FU", "+2726FU"}));
  }
  EXPECT_TRUE(warnings.texts.empty());
}

TEST_F(ViewerTest, AFailedOpenTellsWhichFileAndWhy) {
  writeFile(path("bad.csa"), "PI\n+\n+7777FU\n");
  Viewer viewer;
  EXPECT_FALSE(viewer.openCsaFile(kavrel::gui::encodeFileName(path("bad.csa"))));
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_TRUE(warnings.texts[0].contains("bad.csa"));
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 0);

  // A Kisen database without its index file.
  writeFile(path("db.kif"), std::string(512, '\0'));
  viewer.openFileNamed(path("db.kif"));
  ASSERT_EQ(warnings.texts.size(), 2u);
  EXPECT_TRUE(warnings.texts[1].contains("db.ipx"));
}

TEST_F(ViewerTest, ARecordThatCannotBeReadLeavesTheShownOne) {
  Viewer viewer;
  ASSERT_TRUE(viewer.openCsaFile(kavrel::gui::encodeFileName(game())));
  viewer.recordTab()->updateIndex(2);
  const kiv::state::SimpleState shown = viewer.recordTab()->getState();
  writeFile(path("bad.csa"), "P1r-KY\n+\n");
  const std::string err = gui_test::errorOutput([&] {
    EXPECT_FALSE(viewer.openCsaFile(kavrel::gui::encodeFileName(path("missing.csa"))));
    viewer.openFileNamed(path("bad.csa"));
  });
  ASSERT_EQ(warnings.texts.size(), 2u);
  EXPECT_EQ(warnings.texts[0], "Open File: Cannot read " + path("missing.csa") + ": no such file");
  // The reader's complaint in plain words, with the line it is about.
  EXPECT_TRUE(warnings.texts[1].startsWith("Open File: Cannot read " + path("bad.csa") +
                                           ": \"r\" stands where + or - belongs at line 1"))
      << warnings.texts[1].toStdString();
  EXPECT_FALSE(warnings.texts[1].contains("PlayerCharacter"));
  EXPECT_EQ(err.find("cannot read"), std::string::npos) << err;
  KifuViewer* tab = viewer.recordTab();
  EXPECT_EQ(tab->moves()->size(), 5);
  EXPECT_EQ(tab->getState(), shown);
  EXPECT_EQ(viewer.currentFileName(), "game.csa");
}

TEST_F(ViewerTest, OpenNextSkipsTheFilesThatCannotBeRead) {
  writeFile(path("a.csa"), "PI\n+\n+7776FU\n");
  writeFile(path("b.csa"), "PI\n+\n+7777FU\n");
  writeFile(path("c.csa"), "PI\n+\nnonsense\n");
  writeFile(path("d.csa"), "PI\n+\n+2726FU\n-3334FU\n");
  Viewer viewer;
  ASSERT_TRUE(viewer.openCsaFile(kavrel::gui::encodeFileName(path("a.csa"))));
  viewer.nextFile();
  EXPECT_EQ(viewer.currentFileName(), "d.csa");
  EXPECT_EQ(viewer.recordTab()->moves()->size(), 2);
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_TRUE(warnings.texts[0].startsWith("Open File: Cannot read " + path("b.csa") + ": ")) << warnings.texts[0].toStdString();
  EXPECT_TRUE(warnings.texts[0].endsWith(" (and 1 more files skipped)")) << warnings.texts[0].toStdString();
  viewer.prevFile();
  EXPECT_EQ(viewer.currentFileName(), "a.csa");
  // Past the last readable file nothing changes.
  viewer.prevFile();
  EXPECT_EQ(viewer.currentFileName(), "a.csa");
  EXPECT_EQ(warnings.texts.size(), 2u);
}

TEST_F(ViewerTest, SaveThenReadBackAndExport) {
  Viewer viewer;
  viewer.openCsaFile(kavrel::gui::encodeFileName(game()));
  viewer.recordTab()->updateIndex(2);
  const QString saved = path("saved ☖.csa"), exported = path("exported.csa");
  Viewer::setSaveFileAsker([&](QWidget*) { return saved; });
  viewer.saveMovesToCurrent();
  Viewer::setSaveFileAsker([&](QWidget*) { return exported; });
  viewer.exportCurrent();
  EXPECT_TRUE(warnings.texts.empty());

  CsaFile back(saved);
  ASSERT_TRUE(back.load()) << back.errorMessage().toStdString();
  EXPECT_EQ(back.moves(), csaMoves({"+7776FU", "-3334FU", "+8822UM"}));
  CsaFile position(exported);
  ASSERT_TRUE(position.load());
  EXPECT_TRUE(position.moves().empty());
  EXPECT_TRUE(position.initialState() == after({"+7776FU", "-3334FU", "+8822UM"}));

  Viewer::setSaveFileAsker([&](QWidget*) { return path("no/such/dir/x.csa"); });
  viewer.saveMovesToCurrent();
  viewer.exportCurrent();
  ASSERT_EQ(warnings.texts.size(), 2u);
  EXPECT_TRUE(warnings.texts[0].startsWith("Save: Cannot write"));
}

// A KIF game longer than the 600 moves a move list of the generators holds,
// saved as CSA, opens again with every move.
TEST_F(ViewerTest, ALongGameSavedAsCsaOpensAgain) {
  // Both rooks step aside and back.
  const char* kif[] = {"３八飛(28)", "７二飛(82)", "２八飛(38)", "８二飛(72)"};
  const char* csa[] = {"+2838HI", "-8272HI", "+3828HI", "-7282HI"};
  constexpr int MOVES = 700;
  std::string text = "手合割：平手\n手数----指手---------消費時間--\n";
  kiv::state::SimpleState s(kiv::state::HIRATE);
  kiv::stl::vector<kiv::Move> expected;
  for (int i = 0; i < MOVES; ++i) {
    text += "  " + std::to_string(i + 1) + " " + kif[i % 4] + "\n";
    expected.push_back(kiv::record::csa::strToMove(csa[i % 4], s));
    s.makeMove(expected.back());
  }
  writeFile(path("long.kif"), text);
  Viewer viewer;
  viewer.openFileNamed(path("long.kif"));
  ASSERT_EQ(viewer.recordTab()->moves()->size(), MOVES);
  viewer.toLastState();
  Viewer::setSaveFileAsker([&](QWidget*) { return path("long.csa"); });
  viewer.saveMovesToCurrent();
  viewer.openFileNamed(path("long.csa"));
  ASSERT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
  EXPECT_EQ(viewer.currentFileName(), "long.csa");
  KifuViewer* tab = viewer.recordTab();
  ASSERT_EQ(tab->moves()->size(), MOVES);
  for (int i = 0; i < MOVES; ++i) ASSERT_EQ(tab->moves()->moveAt(static_cast<unsigned>(i)), expected[static_cast<size_t>(i)]) << i;
  viewer.toLastState();
  EXPECT_TRUE(tab->getState() == s);
}

// Records of short or unusual text, and those of the test data, saved as
// CSA at their last move, open again as the same game.
TEST_F(ViewerTest, RecordsOfEveryEncodingSavedAsCsaOpenAgainAlike) {
  const std::string csa = "V2.2\nN-b\nPI\n+\n+7776FU\n-3334FU\n+2726FU\n";
  const std::string kif = "先手：甲\n手数----指手---------消費時間--\n";
  std::vector<std::pair<const char*, std::string>> files = {
      {"jose.csa", "N+Jos\xc3\xa9\n" + csa},
      {"katakana.csa", "N+\xca\xcc\xde\xb7\n" + csa},
      {"three.csa", "N+\xb6\xc4\xb3\n" + csa},
      {"euc.csa", "N+\x8e\xb6\x8e\xc4\x8e\xb3\n" + csa},
      {"vendor.csa", "N+\xfb\xfc\n" + csa},
      {"blanks.kif", kif + "　　　1 ７六歩(77)\n　　　2 ３四歩(33)\n"},
      {"digits.kif", kif + "   １ ７六歩(77)\n   ２ ３四歩(33)\n"},
      {"marks.kif", "\xef\xbb\xbf\xef\xbb\xbf" + kif + "   1 ７六歩(77)\n   2 ３四歩(33)\n"},
  };
  for (const char* name : {"/record/floodgate-2017.csa", "/record/wcsc31.csa", "/record/gui-export-sjis.kif",
                           "/record/gui-export-utf8.kifu", "/gui/game.kif", "/gui/game.kifu"}) {
    QFile f(QStringLiteral(KIV_TEST_DATA) + QString::fromUtf8(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    files.emplace_back(std::strrchr(name, '/') + 1, f.readAll().toStdString());
  }
  const auto shownMoves = [](const Viewer& v) {
    std::vector<kiv::Move> moves;
    for (int i = 0; i < v.recordTab()->moves()->size(); ++i) moves.push_back(v.recordTab()->moves()->moveAt(i));
    return moves;
  };
  Viewer viewer;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    writeFile(path(name), bytes);
    viewer.openFileNamed(path(name));
    ASSERT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
    const std::vector<kiv::Move> moves = shownMoves(viewer);
    EXPECT_GE(moves.size(), 2u);
    viewer.toLastState();
    const kiv::state::SimpleState last = viewer.recordTab()->getState();
    Viewer::setSaveFileAsker([&](QWidget*) { return path("saved.csa"); });
    viewer.saveMovesToCurrent();
    viewer.openFileNamed(path("saved.csa"));
    ASSERT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
    EXPECT_EQ(shownMoves(viewer), moves);
    viewer.toLastState();
    EXPECT_TRUE(viewer.recordTab()->getState() == last);
  }
}

// Short names open as they were written in each encoding, in the main
// window as File > Open shows them, and save and open again as the same
// game; a KI2 record of moves marked otherwise is refused with why.
TEST_F(ViewerTest, ShortNamesOpenAsWrittenInTheMainWindow) {
  const std::string moves = "PI\n+\n+7776FU\n-3334FU\n+2726FU\n%TORYO\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* black;
    const char* white;
  } files[] = {
      // 莉子 and 德田 in Shift_JIS (德 a vendor kanji of Windows), 翔 and 露 in EUC-JP.
      {"sjis.csa", "V2.2\nN+\xe4\xbb\x8e\x71\nN-\xed\x9e\x93\x63\n" + moves, "莉子", "德田"},
      {"euc.csa", "V2.2\nN+\xe6\xc6\nN-\xcf\xaa\n" + moves, "翔", "露"},
      // 莉菜 in Shift_JIS, whose last byte opens a UTF-8 character; 三笠 in EUC-JP, whose bytes are
      // half-width katakana in Shift_JIS.
      {"rina.csa", "V2.2\nN+\xe4\xbb\x8d\xd8\nN-Hanako\n" + moves, "莉菜", "Hanako"},
      {"mikasa.csa", "V2.2\nN+NAME\nN-\xbb\xb0\xb3\xde\n" + moves, "NAME", "三笠"},
      // An EUC-JP KIF whose black name is a half-width katakana.
      {"half.kif",
       kiv::misc::convertEncoding("UTF-8", "EUC-JP", "先手：ｱ\n後手：乙\n１ ７六歩(77)\n２ ３四歩(33)\n３ ２六歩(27)\n４ 投了\n"),
       "ｱ", "乙"},
  };
  MainWindow window(QStringList() << QStringLiteral("kavrel"));
  window.show();
  Viewer& viewer = *window.tabs();
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    writeFile(path(f.name), f.bytes);
    viewer.openFileNamed(path(f.name));
    ASSERT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
    KifuViewer* tab = viewer.recordTab();
    EXPECT_EQ(tab->infos()->item(0)->text(), QString::fromUtf8("先手: ") + QString::fromUtf8(f.black));
    EXPECT_EQ(tab->infos()->item(1)->text(), QString::fromUtf8("後手: ") + QString::fromUtf8(f.white));
    EXPECT_EQ(tab->moves()->size(), 3);
    QCoreApplication::processEvents();
    window.grab().save(QCoreApplication::applicationDirPath() + "/short_names_" + QString::fromUtf8(f.name) + ".png");
    viewer.toLastState();
    const kiv::state::SimpleState last = tab->getState();
    Viewer::setSaveFileAsker([&](QWidget*) { return path("saved.csa"); });
    viewer.saveMovesToCurrent();
    viewer.openFileNamed(path("saved.csa"));
    ASSERT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
    viewer.toLastState();
    EXPECT_TRUE(viewer.recordTab()->getState() == last);
  }
  writeFile(path("marks.ki2"), "先手：甲\n後手：乙\n☗７六歩 ☖３四歩 ☗２六歩\n");
  viewer.openFileNamed(path("marks.ki2"));
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_TRUE(warnings.texts[0].contains(QString::fromUtf8("no move can be read at line 3"))) << warnings.texts[0].toStdString();
  EXPECT_TRUE(warnings.texts[0].contains(QString::fromUtf8("a move is marked ▲ or △"))) << warnings.texts[0].toStdString();
  EXPECT_TRUE(warnings.texts[0].contains(QString::fromUtf8("☗７六歩"))) << warnings.texts[0].toStdString();
  // Moves that cannot be read after the first ones are not dropped.
  warnings.texts.clear();
  writeFile(path("unmarked.ki2"), "先手：甲\n後手：乙\n▲７六歩    △３四歩    ▲２二角成\n同　銀    ４五角\n");
  viewer.openFileNamed(path("unmarked.ki2"));
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_TRUE(warnings.texts[0].contains(QString::fromUtf8("no move can be read at line 4: 同　銀")))
      << warnings.texts[0].toStdString();
}

// A save replaces the chosen file whole or not at all, writes through a
// link, keeps the file's mode, and refuses what is no file.
TEST_F(ViewerTest, SavingReplacesTheFileWholeOrLeavesIt) {
  Viewer viewer;
  viewer.openCsaFile(kavrel::gui::encodeFileName(game()));
  viewer.recordTab()->updateIndex(2);
  std::ostringstream saved;
  saved << kiv::state::SimpleState(kiv::state::HIRATE) << "+7776FU\n-3334FU\n+8822UM\n";
  struct Case {
    const char* name;
    std::function<void(const QString& target)> make;
    const char* reason;  // of the warning; null when saved
    std::uintmax_t fileSizeLimit = 0;
  } cases[] = {
      {"a write that fails half-way", [](const QString& t) { writeFile(t, "precious"); }, "File too large", 100},
      {"a file of mode 0600",
       [](const QString& t) {
         writeFile(t, "old");
         QFile::setPermissions(t, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
       },
       nullptr},
      {"a link to a file",
       [](const QString& t) {
         writeFile(t + ".linked", "old");
         QFile::link(t + ".linked", t);
       },
       nullptr},
      {"a link to nothing", [](const QString& t) { QFile::link(t + ".nothing", t); }, "it is a link to a missing file"},
      {"a folder", [](const QString& t) { QDir().mkdir(t); }, "it is a directory"},
      {"a pipe", [](const QString& t) { mkfifo(QFile::encodeName(t).constData(), 0644); }, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = path("saves"), target = folder + "/target.csa";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    c.make(target);
    const auto entries = [&] {
      return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    const QStringList before = entries();
    const QFileInfo was(target);
    // A reader at the other end, so that a writer that opens the pipe does
    // not wait.
    const int reader = was.exists() && !was.isFile() && !was.isDir() && !was.isSymLink()
                           ? open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK)
                           : -1;
    warnings.texts.clear();
    Viewer::setSaveFileAsker([&](QWidget*) { return target; });
    {
      std::unique_ptr<kiv::test::FileSizeLimit> limit;
      if (c.fileSizeLimit) limit = std::make_unique<kiv::test::FileSizeLimit>(c.fileSizeLimit);
      viewer.saveMovesToCurrent();
    }
    if (reader >= 0) close(reader);
    if (c.reason) {
      ASSERT_EQ(warnings.texts.size(), 1u);
      EXPECT_TRUE(warnings.texts[0].startsWith("Save: Cannot write " + target + ": ")) << warnings.texts[0].toStdString();
      EXPECT_TRUE(warnings.texts[0].contains(c.reason)) << warnings.texts[0].toStdString();
      EXPECT_EQ(QFileInfo(target).isFile(), was.isFile());
      EXPECT_EQ(QFileInfo(target).isSymLink(), was.isSymLink());
      if (was.isFile()) {
        EXPECT_EQ(readAll(target), "precious");
      }
    } else {
      EXPECT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
      EXPECT_EQ(readAll(target), saved.str());
      EXPECT_EQ(QFileInfo(target).isSymLink(), was.isSymLink());
      EXPECT_EQ(QFileInfo(target).permissions(), was.permissions());
    }
    // Nothing is left beside it.
    EXPECT_EQ(entries(), before);
  }
}

// A save takes every name the folder takes, up to the longest.
TEST_F(ViewerTest, SavingTakesTheLongestNameTheFolderTakes) {
  Viewer viewer;
  viewer.openCsaFile(kavrel::gui::encodeFileName(game()));
  viewer.recordTab()->updateIndex(2);
  const long longest = pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
  ASSERT_GT(longest, 8);
  const std::string name = std::string(static_cast<size_t>(longest) - 4, 's') + ".csa";
  const QString target = path(name.c_str());
  Viewer::setSaveFileAsker([&](QWidget*) { return target; });
  for (int time = 0; time < 2; ++time) {
    viewer.saveMovesToCurrent();
    ASSERT_TRUE(warnings.texts.empty()) << warnings.texts[0].toStdString();
    CsaFile back(target);
    ASSERT_TRUE(back.load()) << back.errorMessage().toStdString();
    EXPECT_EQ(back.moves(), csaMoves({"+7776FU", "-3334FU", "+8822UM"}));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            (QStringList{QStringLiteral("game.csa"), QString::fromStdString(name)}));
}

// A record named by a folder or a pipe is refused at once, not waited on.
TEST_F(ViewerTest, ARecordThatIsNoFileIsRefusedAtOnce) {
  const QString pipe = path("pipe.csa"), folder = path("folder.csa");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  ASSERT_TRUE(QDir().mkdir(folder));
  for (const auto& [name, reason] : {std::pair<QString, std::string>{pipe, "it is not a regular file"},
                                     std::pair<QString, std::string>{folder, "it is a directory"}}) {
    const kiv::test::UnprivilegedRun r = kiv::test::runInChild(
        [&, name = name](std::string& message) {
          CsaFile file(name);
          const bool loaded = file.load();
          message = file.errorMessage().toStdString();
          return loaded ? 0 : 1;
        },
        false, 20);
    EXPECT_EQ(r.status, 1) << name.toStdString() << ": " << r.message;
    EXPECT_EQ(r.message, reason) << name.toStdString();
  }
}

// Run by the test below in a process of its own, on the files it made in
// the folder it names: a window that waited on a pipe would hold the
// process, not the tests.
TEST_F(ViewerTest, PipeChildKisenIndex) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by ViewerTest.AKisenIndexThatIsNoFileIsRefusedAtOnce";
  const QString folder = qEnvironmentVariable("KAVREL_TEST_FOLDER");
  MainWindow window({"kavrel", "-kisen", folder + "/db.kif", "0"});
  window.tabs()->openFileNamed(folder + "/db.kif");
  EXPECT_EQ(window.tabs()->recordTab()->kifuFile(), nullptr);
  ASSERT_EQ(warnings.texts.size(), 2u);
  for (const QString& said : warnings.texts) {
    EXPECT_TRUE(said.contains(folder + "/db.ipx")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(": it is not a regular file")) << said.toStdString();
  }
  KisenFile pipe(folder + "/pipe.kif", 0);
  EXPECT_FALSE(pipe.load());
  EXPECT_EQ(pipe.errorMessage().toStdString(), "it is not a regular file");
}

// A Kisen database whose index is a pipe: "-kisen FILE N" and File > Open
// refuse it at once, naming the index and why, as they refuse a database
// that is a pipe.
TEST_F(ViewerTest, AKisenIndexThatIsNoFileIsRefusedAtOnce) {
  std::string db(512, '\0');
  db[0] = 52, db[1] = 61;  // 7g7f
  writeFile(path("db.kif"), db);
  ASSERT_EQ(mkfifo(QFile::encodeName(path("db.ipx")).constData(), 0644), 0);
  ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.kif")).constData(), 0644), 0);
  gui_test::Child child(QStringLiteral("ViewerTest.PipeChildKisenIndex"), {{QStringLiteral("KAVREL_TEST_FOLDER"), dir.path()}});
  ASSERT_TRUE(child.waitForEnd(120000)) << child.output().toStdString();
  EXPECT_TRUE(child.passed()) << child.output().toStdString();
}

// A watched file is re-read exactly as File > Open reads it: a pipe put in
// its place is not waited on, a file larger than any record is not read
// whole, and bytes that are no text are refused in Open's words.
TEST_F(ViewerTest, AWatchedFileIsReadAsOpenReadsIt) {
  const std::string text(kGame);
  const size_t line9 = [&] {
    size_t at = 0;
    for (int line = 1; line < 9; ++line) at = text.find('\n', at) + 1;
    return at;
  }();
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    std::string reason;
  } cases[] = {
      {"a pipe", [](const QString& n) { mkfifo(QFile::encodeName(n).constData(), 0644); }, "it is not a regular file"},
      {"a comment line of 33 MB",
       [&](const QString& n) { writeFile(n, text + "'" + std::string(33u << 20, 'x') + "\n"); },
       "more than 33554432 bytes"},
      {"a NUL byte at line 9",
       [&](const QString& n) { writeFile(n, text.substr(0, line9) + std::string("'* a\0b\n", 7) + text.substr(line9)); },
       "it is no text: a NUL byte at line 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = game(), replacement = path("game.new");
    const kiv::test::UnprivilegedRun r = kiv::test::runInChild(
        [&](std::string& message) {
          CsaFile watched(name);
          if (!watched.load()) return 2;
          // Put in place by a rename, newer than what was read.
          c.make(replacement);
          const timeval later[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
          if (::utimes(QFile::encodeName(replacement).constData(), later) != 0) return 3;
          if (::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(name).constData()) != 0) return 4;
          const bool reloaded = watched.reloadIfChanged();
          CsaFile opened(name);
          if (opened.load()) return 5;
          message = watched.errorMessage().toStdString() + "\n" + opened.errorMessage().toStdString() + "\n" +
                    std::to_string(watched.moves().size());
          return reloaded ? 0 : 1;
        },
        false, 60);
    ASSERT_EQ(r.status, 1) << r.message;
    const QStringList said = QString::fromStdString(r.message).split('\n');
    ASSERT_EQ(said.size(), 3) << r.message;
    EXPECT_EQ(said[0].toStdString(), said[1].toStdString());  // the reload's words are Open's
    EXPECT_TRUE(said[1].contains(QString::fromStdString(c.reason))) << said[1].toStdString();
    EXPECT_EQ(said[2].toStdString(), "5");  // the shown record stays
    QFile::remove(name);
  }
}

// Run by the test below in a process of its own (see PipeChildKisenIndex).
TEST_F(ViewerTest, PipeChildWatchedRecord) {
  if (!gui_test::inChild()) GTEST_SKIP() << "run by ViewerTest.AWatchedRecordReplacedByAPipeIsSaidInTheStatusBar";
  const QString folder = qEnvironmentVariable("KAVREL_TEST_FOLDER");
  const QString name = folder + "/game.csa", pipe = folder + "/game.new";
  MainWindow window({"kavrel", "-csa", name});
  window.show();
  window.tabs()->watchFile(true);
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  const timeval later[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(pipe).constData(), later), 0);
  ASSERT_EQ(::rename(QFile::encodeName(pipe).constData(), QFile::encodeName(name).constData()), 0);
  window.tabs()->recordTab()->reloadFile();  // what the watch does every second
  QCoreApplication::processEvents();
  window.grab().save(QCoreApplication::applicationDirPath() + "/watch_file_pipe.png");
  EXPECT_EQ(window.statusBar()->currentMessage().toStdString(),
            "Watch File: cannot read game.csa: it is not a regular file");
  EXPECT_EQ(window.tabs()->recordTab()->moves()->size(), 5);
  EXPECT_TRUE(warnings.texts.empty());
  EXPECT_TRUE(window.tabs()->recordTab()->watching());
}

// File > Watch File on a record that a pipe replaces: the window goes on,
// and the status bar says why the file is not read.
TEST_F(ViewerTest, AWatchedRecordReplacedByAPipeIsSaidInTheStatusBar) {
  game();
  gui_test::Child child(QStringLiteral("ViewerTest.PipeChildWatchedRecord"), {{QStringLiteral("KAVREL_TEST_FOLDER"), dir.path()}});
  ASSERT_TRUE(child.waitForEnd(120000)) << child.output().toStdString();
  EXPECT_TRUE(child.passed()) << child.output().toStdString();
}

// A file that cannot be read is named once, and why is said in the
// reader's words about the file, without a class or a function.
TEST_F(ViewerTest, AFailedOpenNamesTheFileOnceAndSaysWhy) {
  std::string noise(3000, '\0');
  std::mt19937 random(56);
  for (char& c : noise) c = static_cast<char>(random() & 0xff);
  ASSERT_NE(noise.find('\0'), std::string::npos);
  ASSERT_NE(noise.substr(0, 2), "\xff\xfe");
  ASSERT_NE(noise.substr(0, 2), "\xfe\xff");
  // The line of the first NUL: one more than the line ends before it (a
  // line feed, a carriage return and line feed, or a carriage return).
  const int nulLine = [&] {
    int line = 1;
    for (size_t i = 0; i < noise.find('\0'); ++i)
      if (noise[i] == '\n' || (noise[i] == '\r' && noise[i + 1] != '\n')) ++line;
    return line;
  }();
  std::string kisenDatabase(512, '\0');
  kisenDatabase[0] = 52, kisenDatabase[1] = 52;  // from an empty square
  writeFile(path("first.ipx"), std::string(256, '\0'));
  QDir().mkdir(path("folder.kpf"));
  writeFile(path("folder.ipx"), std::string(256, '\0'));
  struct Case {
    const char* file;
    std::string bytes;
    QString reason;
  } cases[] = {
      {"badmove.csa", "PI\n+\n+7776FU\n-3334FU\n+9999XX\n",
       "illegal move at line 5: +9999XX: a move from a square to itself; no piece is called \"XX\""},
      {"bad.csa", noise, QStringLiteral("it is no text: a NUL byte at line %1").arg(nulLine)},
      {"bad.ki2", noise, QStringLiteral("it is no text: a NUL byte at line %1").arg(nulLine)},
      {"bad.kifu", noise, QStringLiteral("it is no text: a NUL byte at line %1").arg(nulLine)},
      {"first.kif", kisenDatabase, "game 0 holds no move that can be read: the first is coded 52 52"},
      {"folder.kpf", "", "it is a directory"},
  };
  Viewer viewer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.bytes.empty()) writeFile(path(c.file), c.bytes);
    warnings.texts.clear();
    const std::string err = gui_test::errorOutput([&] {
      if (std::string(c.file).find(".kpf") != std::string::npos || std::string(c.file).find("first") == 0)
        viewer.openKisenFile(kavrel::gui::encodeFileName(path(c.file)), 0);
      else
        viewer.openFileNamed(path(c.file));
    });
    ASSERT_EQ(warnings.texts.size(), 1u);
    EXPECT_EQ(warnings.texts[0].toStdString(), ("Open File: Cannot read " + path(c.file) + ": " + c.reason).toStdString());
    EXPECT_EQ(warnings.texts[0].count(QString::fromLatin1(c.file)), 1) << warnings.texts[0].toStdString();
    EXPECT_FALSE(warnings.texts[0].contains("::"));
  }
}

TEST_F(ViewerTest, ClipboardHoldsThePositionOrTheStartAndMoves) {
  Viewer viewer;
  viewer.openCsaFile(kavrel::gui::encodeFileName(game()));
  viewer.recordTab()->updateIndex(1);
  viewer.copyBoardAndMoves();
  std::ostringstream expected;
  expected << kiv::state::SimpleState(kiv::state::HIRATE) << "+7776FU\n-3334FU\n";
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected.str());
  viewer.copy();
  std::ostringstream board;
  board << after({"+7776FU", "-3334FU"});
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), board.str());
}

TEST_F(ViewerTest, ViewCommandsAndClosingTabs) {
  Viewer viewer;
  viewer.openCsaFile(kavrel::gui::encodeFileName(game()));
  viewer.recordTab()->updateIndex(1);
  const int fixed = viewer.count();
  viewer.viewInNewTab();
  ASSERT_EQ(viewer.count(), fixed + 1);
  auto* extra = qobject_cast<KifuViewer*>(viewer.currentWidget());
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->moveNumber(), 2);
  viewer.hirate();  // resets the extra tab only
  EXPECT_EQ(extra->moveNumber(), 0);
  EXPECT_EQ(viewer.recordTab()->moveNumber(), 2);
  viewer.closeTab();
  EXPECT_EQ(viewer.count(), fixed);
  viewer.setCurrentWidget(viewer.recordTab());
  viewer.closeTab();  // the fixed tab stays
  EXPECT_EQ(viewer.count(), fixed);
}

// The debug dialogs are freed when closed, by their OK button or by the
// window's close button: ten rounds of all four leave none behind.
TEST_F(ViewerTest, DebugDialogsAreFreedWhenClosed) {
  Viewer viewer;
  ASSERT_TRUE(viewer.openCsaFile(kavrel::gui::encodeFileName(game())));
  viewer.recordTab()->updateIndex(2);
  void (Viewer::*const commands[])() = {&Viewer::piecePairDialog, &Viewer::moveGenerateDialog, &Viewer::evalDebug,
                                        &Viewer::testEvalDebug};
  for (int round = 0; round < 10; ++round) {
    for (auto command : commands) {
      SCOPED_TRACE(round);
      const QList<QDialog*> before = viewer.findChildren<QDialog*>();
      (viewer.*command)();
      QDialog* opened = nullptr;
      for (QDialog* d : viewer.findChildren<QDialog*>())
        if (!before.contains(d)) opened = d;
      ASSERT_NE(opened, nullptr);
      ASSERT_TRUE(opened->isVisible());
      const QPointer<QDialog> dialog = opened;
      if (round % 2 == 0) {
        QPushButton* ok = nullptr;
        for (QPushButton* b : opened->findChildren<QPushButton*>())
          if (b->text() == "&OK") ok = b;
        ASSERT_NE(ok, nullptr);
        ok->click();
      } else {
        opened->close();
      }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_FALSE(dialog) << opened->metaObject()->className();
    }
  }
  EXPECT_TRUE(viewer.findChildren<QDialog*>().isEmpty());
  // The record tab still steps with a dialog that followed it gone.
  viewer.recordTab()->forward();
  EXPECT_EQ(viewer.recordTab()->moveNumber(), 4);
}

// ---------------------------------------------------------------- main window
struct CommandLineCase {
  std::vector<std::string> args;  // after the program name; "@" is the game's path
  int moveNumber;
  const char* fileName;
};

TEST_F(ViewerTest, CommandLineScan) {
  const QString name = game();
  writeFile(path("db.kif"), std::string(512 * 2, '\0'));
  const std::vector<CommandLineCase> cases = {
      {{}, 0, ""},
      {{"-csa", "@"}, 0, "game.csa"},
      {{"-csa", "@", "3"}, 3, "game.csa"},
      {{"-csa", "@", "500"}, 5, "game.csa"},
      {{"-csa", "@", "-3"}, 0, "game.csa"},
      {{"-csa", "@", "x"}, 0, "game.csa"},
      {{"-CSA", "@"}, 0, ""},
      {{"--csa", "@"}, 0, ""},
      {{"-csa"}, 0, ""},
      {{"-kif"}, 0, ""},
      {{"-kisen", "db"}, 0, ""},
      {{"-kisen", "db", "7"}, 0, ""},  // outside the database: refused
      {{"-kisen", "db", "-1"}, 0, ""},
      {{"-kisen", "db", "4294967296"}, 0, ""},
      {{"-kisen", "db", "99999999999999999999"}, 0, ""},
  };
  for (const CommandLineCase& c : cases) {
    QStringList args{"kavrel"};
    std::string shown;
    for (const std::string& a : c.args) {
      args << (a == "@" ? name : a == "db" ? path("db.kif") : QString::fromStdString(a));
      shown += a + " ";
    }
    SCOPED_TRACE(shown);
    testing::internal::CaptureStderr();
    MainWindow window(args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.tabs()->currentMoveNumber(), c.moveNumber);
    EXPECT_EQ(window.fileName()->text().toStdString(), c.fileName);
    // Every index outside the database is reported.
    if (shown.rfind("-kisen db ", 0) == 0 && c.args.size() == 3) {
      EXPECT_NE(err.find("no game " + c.args[2] + " in "), std::string::npos) << err;
    }
  }
  EXPECT_TRUE(warnings.texts.empty());
}

// A file name that starts with a dash opens after the option that takes it,
// or is said not to be there; only the options themselves are no file name.
TEST_F(ViewerTest, AFileNameThatStartsWithADashOpensAfterItsOption) {
  writeFile(path("-x.csa"), kGame);
  QFile::copy(QStringLiteral(KIV_TEST_DATA "/gui/game.kif"), path("-y.kif"));
  // The names as a person types them, in the folder of the files.
  struct InFolder {
    const QString before = QDir::currentPath();
    explicit InFolder(const QString& folder) { EXPECT_TRUE(QDir::setCurrent(folder)); }
    ~InFolder() { QDir::setCurrent(before); }
  } inFolder(dir.path());
  const struct {
    QStringList args;
    int moves, moveNumber;
    const char* fileName;
    const char* warning;
  } cases[] = {
      {{"-csa", "-x.csa"}, 5, 0, "-x.csa", nullptr},
      {{"-csa", "-x.csa", "3"}, 5, 3, "-x.csa", nullptr},
      {{"-kif", "-y.kif"}, -1, 0, "-y.kif", nullptr},
      {{"-csa", "-kif", "-y.kif"}, -1, 0, "-y.kif", nullptr},
      {{"-kif", "-csa", "-x.csa"}, 5, 0, "-x.csa", nullptr},
      {{"-csa", "-gone.csa"}, 0, 0, "", "Open File: Cannot read -gone.csa: no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    warnings.texts.clear();
    MainWindow window(QStringList{"kavrel"} + c.args);
    EXPECT_EQ(window.fileName()->text().toStdString(), c.fileName);
    EXPECT_EQ(window.tabs()->currentMoveNumber(), c.moveNumber);
    if (c.moves >= 0) {
      EXPECT_EQ(window.tabs()->recordTab()->moves()->size(), c.moves);
    }
    if (c.warning) {
      ASSERT_EQ(warnings.texts.size(), 1u);
      EXPECT_EQ(warnings.texts[0].toStdString(), c.warning);
    } else {
      EXPECT_TRUE(warnings.texts.empty()) << warnings.texts.front().toStdString();
      EXPECT_NE(window.tabs()->recordTab()->kifuFile(), nullptr);
    }
  }
}

TEST_F(ViewerTest, StatusBarFields) {
  MainWindow window({"kavrel", "-csa", game(), "3"});
  EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 3手 "));
  EXPECT_EQ(window.turn()->text(), QString::fromUtf8("後手"));
  // The data home's weights are loaded: the figures are the learned
  // evaluation's (material only: the piece values of both sides, hands by
  // their unpromoted kind) and the progress stages of the shown position.
  ASSERT_TRUE(window.tabs()->evaluationDataLoaded());
  {
    const kiv::state::NumEffectState shown(window.tabs()->currentTab()->getState());
    int material = 0;
    for (int n = 0; n < 40; ++n) {
      const kiv::Piece q = shown.pieceOf(n);
      if (q.ptype() == kiv::KING) continue;
      const kiv::Ptype t = q.isOnBoard() ? q.ptype() : kiv::unpromote(q.ptype());
      material += (q.owner() == kiv::BLACK ? 1 : -1) * kiv::eval::pieceValue(t);
    }
    EXPECT_EQ(window.evaluation()->text(), QString::fromUtf8("評価値: %1 (0 0 0)").arg(material));
    const kiv::progress::NewProgress p{shown};
    const int m16 = kiv::progress::NewProgress::maxProgress() / 16;
    EXPECT_EQ(window.progress()->text(),
              QString::fromUtf8("進行度: %1 %2 %3")
                  .arg(p.stage())
                  .arg(std::clamp(p.sideTotal(kiv::BLACK), 0, 16 * m16 - 16) / m16)
                  .arg(std::clamp(p.sideTotal(kiv::WHITE), 0, 16 * m16 - 16) / m16));
  }
  EXPECT_TRUE(window.threatmate()->text().startsWith(QString::fromUtf8("詰めろ確率: ")));
  EXPECT_EQ(window.fileName()->text(), "game.csa");
  window.tabs()->forward();
  EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 4手 "));
  EXPECT_EQ(window.turn()->text(), QString::fromUtf8("先手"));
  window.tabs()->setCurrentWidget(window.tabs()->editorTab());
  EXPECT_EQ(window.fileName()->text(), "");
  EXPECT_EQ(window.moveNumber()->text(), QString::fromUtf8(" 0手 "));
  EXPECT_TRUE(MainWindow::versionText().startsWith("kavrel (smp) "));
  EXPECT_FALSE(MainWindow::versionText().contains("r2130"));
}

TEST(StatusLabels, RatesTintTheBackground) {
  EXPECT_EQ(CopyRateLabel::blend(0), QColor(255, 255, 255));
  EXPECT_EQ(CopyRateLabel::blend(0.5), QColor(255, 255, 127));
  EXPECT_EQ(CopyRateLabel::blend(1), QColor(255, 255, 0));
  EXPECT_EQ(CopyRateLabel::blend(std::nan("")), QColor(255, 255, 0));
  EXPECT_EQ(CopyRateLabel::blend(-1), QColor(0, 128, 255));
  EXPECT_EQ(CopyRateLabel::blend(-7), QColor(0, 128, 255));
  CopyRateLabel label("x");
  label.setRate(-3);
  EXPECT_EQ(label.currentRate(), -1);
  EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0, 128, 255));
}

TEST_F(ViewerTest, FlipAndEffectEntriesFollowTheCurrentTab) {
  MainWindow window({"kavrel"});
  Viewer* viewer = window.tabs();
  viewer->setOrientation(true);
  viewer->enableEffect(true);
  viewer->setCurrentIndex(1);
  viewer->setCurrentWidget(viewer->recordTab());
  EXPECT_TRUE(window.flip()->isChecked());
  EXPECT_TRUE(window.effect()->isChecked());
  viewer->setCurrentWidget(viewer->editorTab());
  EXPECT_FALSE(window.flip()->isChecked());
}

}  // namespace
