// Files whose names are not UTF-8: the viewer opens, lists, watches and
// saves them by their bytes, from the command line, the dialogs and folder
// listings, and shows their names escaped.
#include "analysis/problem_analyzer.h"
#include "board/move_text.h"
#include "main/main_window.h"
#include "main/status_labels.h"
#include "main/viewer.h"
#include "record/file_name.h"
#include "record/kifu_file.h"
#include "record/kisen.h"
#include "tabs/kifu_viewer.h"
#include "tabs/move_list.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTextBrowser>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavrel::gui::decodeFileName;
using kavrel::gui::encodeFileName;

void writeBytes(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const char* name) { return readBytes(std::string(KIV_TEST_DATA "/gui/") + name); }

// The names in a folder, as bytes.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().native());
  std::sort(out.begin(), out.end());
  return out;
}

// Moves the modification time forward so that a watch sees a change at once.
void touchLater(const std::string& path, int seconds) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec += seconds;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A name as Qt's own listings and file dialogs give it: U+FFFD for what
// is no UTF-8.
QString asQtGivesIt(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

QStringList commandLine(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return MainWindow::commandLine(static_cast<int>(words.size()), argv.data());
}

// A Kisen database of two games, the second 7g7f 3c3d, and its index, which
// names the second game's BLACK player.
const std::string KISEN_DB = [] {
  std::string db(512 * 2, '\0');
  const unsigned char codes[] = {52, 61, 30, 21};
  for (size_t i = 0; i < sizeof codes; ++i) db[512 + i] = static_cast<char>(codes[i]);
  return db;
}();
const std::string KISEN_IPX = [] {
  std::string ipx(256 * 2, '\0');
  ipx.replace(256 + kiv::record::KisenIpxFile::BLACK_NAME, 3, "Sen");
  return ipx;
}();

// A problem on the even game.
std::string problem(const char* comment) {
  std::ostringstream position;
  position << kiv::state::SimpleState(kiv::state::HIRATE);
  return "<problem><state>" + position.str() +
         "</state><moves><move good_move=\"1\">+7776FU</move></moves><comment>" + comment + "</comment></problem>\n";
}

class ByteNameTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  std::vector<QString> warnings;
  // The scratch folder's own name is UTF-8.
  std::string file(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Viewer::setWarner([this](QWidget*, const QString& title, const QString& text) { warnings.push_back(title + ": " + text); });
  }
  void TearDown() override {
    Viewer::setWarner(nullptr);
    Viewer::setOpenFileAsker(nullptr);
    Viewer::setSaveFileAsker(nullptr);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    std::error_code error;
    fs::remove_all(dir.path().toStdString(), error);
  }
  std::string said() const {
    std::string all;
    for (const QString& w : warnings) all += w.toStdString() + "\n";
    return all;
  }
};

// Any bytes come back from the name they make; a name that is UTF-8 reads
// as Qt reads it.
TEST(FileNames, EveryNameKeepsItsBytes) {
  std::vector<std::string> names = {
      "hi\xff.csa", "plain.csa", "\xe6\xa3\x8b\xe8\xad\x9c.kif",  // 棋譜
      "\xef\xbf\xbd",                                          // U+FFFD itself
      "\xed\xa0\x80",                                          // a surrogate, written as UTF-8
      "\xc0\xaf",                                              // '/' in too many bytes
      "\xe3\x81",                                              // a character cut short
      "\xf0\x9f\x98\x80", "\xf4\x90\x80\x80", "\x80", "a\xff\xfe\xfd" "b", std::string("\x01\x7f", 2)};
  // Characters of every length written as UTF-8, mixed with stray bytes.
  std::mt19937 random(63);
  for (int i = 0; i < 3000; ++i) {
    std::string bytes;
    for (int n = static_cast<int>(random() % 8); n > 0; --n) {
      if (random() % 3 == 0) {
        bytes += static_cast<char>(random() % 256);
      } else {
        const char32_t c = random() % 4 == 0 ? 0x10000 + random() % 0x100000 : random() % 0xD800;
        bytes += QString::fromUcs4(&c, 1).toUtf8().toStdString();
      }
    }
    names.push_back(bytes);
  }
  for (const std::string& bytes : names) {
    const QString name = decodeFileName(bytes);
    EXPECT_EQ(encodeFileName(name), bytes) << testing::PrintToString(bytes);
    if (QString::fromUtf8(bytes).toUtf8().toStdString() == bytes) {
      EXPECT_EQ(name, QString::fromUtf8(bytes)) << testing::PrintToString(bytes);
    }
  }
  // Shown, such a byte is written out.
  EXPECT_EQ(kavrel::gui::visibleText(decodeFileName("hi\xff.csa")), QStringLiteral("hi\\xff.csa"));
  EXPECT_EQ(kavrel::gui::visibleText(decodeFileName("\xe3\x81" "a")), QStringLiteral("\\xe3\\x81a"));
}

// "-csa", "-kif" and "-kisen" open a file of any name; the status bar
// shows its name with the byte written out.
TEST_F(ByteNameTest, TheCommandLineOpensEveryName) {
  writeBytes(file("hi\xff.csa"), fixture("game.csa"));
  writeBytes(file("hi\xff.kif"), fixture("game.kif"));
  writeBytes(file("db\xff.kif"), KISEN_DB);
  writeBytes(file("db\xff.ipx"), KISEN_IPX);
  // The same records under plain names, read as the viewer reads them.
  writeBytes(file("plain.csa"), fixture("game.csa"));
  writeBytes(file("plain.kif"), fixture("game.kif"));
  CsaFile csa(QString::fromStdString(file("plain.csa")));
  KakinokiFile kif(QString::fromStdString(file("plain.kif")));
  ASSERT_TRUE(csa.load());
  ASSERT_TRUE(kif.load());
  struct Case {
    std::vector<std::string> args;
    int moves;
    const char* shown;
  } cases[] = {
      {{"-csa", file("hi\xff.csa")}, static_cast<int>(csa.moves().size()), "hi\\xff.csa"},
      {{"-kif", file("hi\xff.kif")}, static_cast<int>(kif.moves().size()), "hi\\xff.kif"},
      {{"-kisen", file("db\xff.kif"), "1"}, 2, "db\\xff.kif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    warnings.clear();
    std::vector<std::string> words{"kavrel"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    MainWindow window(commandLine(words));
    EXPECT_TRUE(warnings.empty()) << said();
    ASSERT_NE(window.tabs()->recordTab()->kifuFile(), nullptr);
    EXPECT_EQ(window.tabs()->recordTab()->moves()->size(), c.moves);
    EXPECT_EQ(window.fileName()->text(), QString::fromLatin1(c.shown));
  }
  MainWindow window(commandLine({"kavrel", "-kisen", file("db\xff.kif"), "1"}));
  EXPECT_EQ(window.tabs()->recordTab()->kifuFile()->playerName(kiv::BLACK), "Sen");
  // A name that is not there is said escaped.
  warnings.clear();
  MainWindow missing(commandLine({"kavrel", "-csa", file("no\xfe.csa")}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].endsWith(QStringLiteral("/no\\xfe.csa: no such file"))) << said();
}

// File > Open takes the name that Qt's dialog gives, which has U+FFFD for
// the byte; Open Next and Open Previous walk over the folder's names.
TEST_F(ByteNameTest, FileOpenAndTheFolderWalkReachEveryName) {
  for (const char* name : {"a.csa", "hi\xff.csa", "z.csa"}) writeBytes(file(name), fixture("game.csa"));
  Viewer viewer;
  Viewer::setOpenFileAsker([this](QWidget*) { return asQtGivesIt(file("hi\xff.csa")); });
  viewer.open();
  EXPECT_TRUE(warnings.empty()) << said();
  ASSERT_NE(viewer.recordTab()->kifuFile(), nullptr);
  EXPECT_EQ(viewer.recordTab()->kifuFile()->path(), file("hi\xff.csa"));
  viewer.nextFile();
  EXPECT_EQ(viewer.recordTab()->kifuFile()->path(), file("z.csa"));
  viewer.prevFile();
  EXPECT_EQ(viewer.recordTab()->kifuFile()->path(), file("hi\xff.csa"));
  EXPECT_GT(viewer.recordTab()->moves()->size(), 0);
  viewer.prevFile();
  EXPECT_EQ(viewer.recordTab()->kifuFile()->path(), file("a.csa"));
  EXPECT_TRUE(warnings.empty()) << said();
  // Two names that the dialog shows alike: neither is opened in the
  // other's place.
  writeBytes(file("hi\xfe.csa"), "PI\n+\n");
  viewer.open();
  EXPECT_EQ(viewer.recordTab()->kifuFile()->path(), file("a.csa"));
  ASSERT_EQ(warnings.size(), 1u);
}

// Two names that Qt's dialogs show alike: File > Open, the saves and the
// problem folder say so and name both, escaped; neither file is read or
// written in the other's place, and no third file is made.
TEST_F(ByteNameTest, TwoNamesTheDialogShowsAlikeAreBothNamed) {
  writeBytes(file("caf\xe9.csa"), fixture("game.csa"));
  writeBytes(file("caf\xe8.csa"), "PI\n+\n");
  const QString both = QString::fromStdString("2 entries are shown alike by that name: " + file("caf\\xe8.csa") + ", " +
                                              file("caf\\xe9.csa"));
  Viewer viewer;
  Viewer::setOpenFileAsker([this](QWidget*) { return asQtGivesIt(file("caf\xe9.csa")); });
  viewer.open();
  EXPECT_EQ(viewer.recordTab()->kifuFile(), nullptr);
  ASSERT_EQ(warnings.size(), 1u) << said();
  EXPECT_EQ(warnings[0], "Open File: Cannot read " + asQtGivesIt(file("caf\xe9.csa")) + ": " + both);
  warnings.clear();
  Viewer::setSaveFileAsker([this](QWidget*) { return asQtGivesIt(file("caf\xe8.csa")); });
  for (auto save : {&Viewer::saveMovesToCurrent, &Viewer::exportCurrent}) {
    (viewer.*save)();
    ASSERT_EQ(warnings.size(), 1u) << said();
    EXPECT_EQ(warnings[0], "Save: Cannot write " + asQtGivesIt(file("caf\xe8.csa")) + ": " + both);
    warnings.clear();
  }
  EXPECT_EQ(readBytes(file("caf\xe8.csa")), "PI\n+\n");
  EXPECT_EQ(readBytes(file("caf\xe9.csa")), fixture("game.csa"));
  EXPECT_EQ(entries(dir.path().toStdString()), (std::vector<std::string>{"caf\xe8.csa", "caf\xe9.csa"}));

  // Folders too, and the problems report.
  for (const char* folder : {"p\xe8", "p\xe9"}) {
    ASSERT_EQ(mkdir(file(folder).c_str(), 0755), 0);
    writeBytes(file(folder) + "/a.xml", problem("alike"));
  }
  ProblemAnalyzer tab;
  std::vector<QString> told;
  tab.tell = [&](const QString& title, const QString& text) { told.push_back(title + ": " + text); };
  tab.chooseDirectory = [&](const QString&) { return asQtGivesIt(file("p\xe8")); };
  EXPECT_FALSE(tab.openProblemDirectory());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].toStdString(), "Analyze Problems: Cannot read the problems of " + asQtGivesIt(file("p\xe8")).toStdString() +
                                       ": 2 entries are shown alike by that name: " + file("p\\xe8") + ", " +
                                       file("p\\xe9"));
  tab.chooseDirectory = [&](const QString&) { return decodeFileName(file("p\xe9")); };
  ASSERT_TRUE(tab.openProblemDirectory());
  told.clear();
  tab.chooseSaveFile = [&] { return asQtGivesIt(file("caf\xe8.csa")); };
  tab.askOverwrite = [](const QString&) { return true; };
  tab.saveResult();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Save result: Cannot write " + asQtGivesIt(file("caf\xe8.csa")) + ": " + both);
  EXPECT_EQ(readBytes(file("caf\xe8.csa")), "PI\n+\n");
}

// The watched file is read again by its name, and a reason to refuse it
// is said in the status bar with the byte written out.
TEST_F(ByteNameTest, TheWatchedFileIsReadAgainAndNamedEscaped) {
  const std::string name = file("hi\xff.csa");
  const std::string game = "V2.2\nPI\n+\n+7776FU\n-3334FU\n";
  writeBytes(name, game);
  MainWindow window(commandLine({"kavrel", "-csa", name}));
  window.show();
  KifuViewer* tab = window.tabs()->recordTab();
  ASSERT_EQ(tab->moves()->size(), 2) << said();
  window.tabs()->watchFile(true);
  writeBytes(name, game + "+8822UM\n");
  touchLater(name, 5);
  tab->reloadFile();
  EXPECT_EQ(tab->moves()->size(), 3);
  writeBytes(name, game + "+9999XX\n");
  touchLater(name, 10);
  tab->reloadFile();
  const QString message = window.statusBar()->currentMessage();
  EXPECT_TRUE(message.startsWith(QStringLiteral("Watch File: cannot read hi\\xff.csa: "))) << message.toStdString();
  EXPECT_EQ(window.fileName()->text(), QStringLiteral("hi\\xff.csa"));
  EXPECT_TRUE(warnings.empty()) << said();
  QCoreApplication::processEvents();
  window.grab().save(QCoreApplication::applicationDirPath() + "/byte_name_status_bar.png");
  window.tabs()->watchFile(false);
}

// A save goes to the file the dialog names: into a folder whose name is
// not UTF-8, and over such a file, which keeps its name.
TEST_F(ByteNameTest, SavesGoWhereTheDialogPoints) {
  ASSERT_EQ(mkdir(file("out\xff").c_str(), 0755), 0);
  writeBytes(file("out\xff/old\xff.csa"), "old");
  Viewer viewer;
  for (const char* target : {"out\xff/new.csa", "out\xff/old\xff.csa"}) {
    SCOPED_TRACE(target);
    Viewer::setSaveFileAsker([&](QWidget*) { return asQtGivesIt(file(target)); });
    viewer.exportCurrent();
    EXPECT_TRUE(warnings.empty()) << said();
    std::ostringstream even;
    even << kiv::state::SimpleState(kiv::state::HIRATE);
    EXPECT_EQ(readBytes(file(target)), even.str());
  }
  EXPECT_EQ(entries(dir.path().toStdString()), std::vector<std::string>{"out\xff"});
  EXPECT_EQ(entries(file("out\xff")), (std::vector<std::string>{"new.csa", "old\xff.csa"}));
}

// A problem folder chosen in the dialog, and the problems listed in it,
// whatever their names; the list, the status bar and the report show the
// names escaped, and the report goes where the dialog points.
TEST_F(ByteNameTest, AProblemFolderReadsEveryName) {
  const std::string folder = file("problems\xff");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  writeBytes(folder + "/a.xml", problem("plain"));
  writeBytes(folder + "/hi\xff.xml", problem("a byte that is no UTF-8"));
  MainWindow window(commandLine({"kavrel"}));
  auto* tab = new ProblemAnalyzer(window.tabs());
  tab->chooseDirectory = [&](const QString&) { return asQtGivesIt(folder); };
  std::vector<QString> told;
  tab->tell = [&](const QString& title, const QString& text) { told.push_back(title + ": " + text); };
  QObject::connect(tab, &ProblemAnalyzer::statusChanged, window.tabs(), &Viewer::statusChanged);
  ASSERT_TRUE(tab->openProblemDirectory());
  window.tabs()->addTab(tab, QStringLiteral("Problem Analyze"));
  window.tabs()->setCurrentWidget(tab);
  ASSERT_EQ(tab->problemFiles().size(), 2);
  EXPECT_EQ(encodeFileName(tab->problemFiles()[1]), "hi\xff.xml");
  tab->next();
  EXPECT_EQ(tab->comments()->toPlainText(), QStringLiteral("a byte that is no UTF-8"));
  EXPECT_EQ(window.fileName()->text(), QStringLiteral("hi\\xff.xml"));
  ProblemSelectDialog choice(tab->problemFiles());
  ASSERT_EQ(choice.list->count(), 2);
  EXPECT_EQ(choice.list->item(1)->text(), QStringLiteral("hi\\xff.xml"));
  EXPECT_NE(tab->resultTable().indexOf("<td>hi\\xff.xml</td>"), -1) << tab->resultTable().toStdString();
  tab->chooseSaveFile = [&] { return asQtGivesIt(folder + "/report.html"); };
  tab->askOverwrite = [](const QString&) { return true; };
  tab->saveResult();
  EXPECT_TRUE(told.empty()) << told.front().toStdString();
  EXPECT_EQ(readBytes(folder + "/report.html"), tab->resultTable().toStdString());
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"a.xml", "hi\xff.xml", "report.html"}));
}

}  // namespace
