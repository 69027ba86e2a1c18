/*
 * Holds the viewer's tabs and carries out the window's commands on them. A command takes the
 * position, or the starting position and the moves, from the current tab and hands them to another
 * tab or a dialog; the searches bring their tab forward only if it accepted the work. Records from
 * the command line, a dialog, a download or a neighbouring file all pass through openRecord into
 * the first record tab. Tabs report changes through statusChanged, which is passed on to the
 * window, and the status getters then compute their figures from the current tab's position.
 */
#include "main/viewer.h"

#include "tabs/board_editor2.h"
#include "debug/eval_debug_dialog.h"
#include "debug/open_mid_ending_eval_debug.h"
#include "debug/piece_pair_dialog.h"
#include "main/evaluation_figures.h"
#include "network/http_window.h"
#include "network/login_form.h"
#include "network/network_viewer.h"
#include "network/prompts.h"
#include "record/kakinoki.h"
#include "record/kifu_file.h"
#include "record/file_name.h"
#include "record/kisen.h"
#include "record/save_file.h"
#include "record/text_encoding.h"
#include "board/move_text.h"
#include "state/num_effect_state.h"
#include "tabs/kifu_viewer.h"
#include "tabs/window_front.h"
#include "analysis/analysis_viewer.h"
#include "analysis/checkmate_viewer.h"
#include "analysis/dual_evaluation_graph.h"
#include "analysis/kifu_analyzer.h"
#include "analysis/problem_analyzer.h"
#include "analysis/quiescence_viewer.h"

#include <QtGui/QIcon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <exception>

namespace {

// These hooks are shared by all viewers of the process. While one is unset, the built-in box or
// file dialog is used instead.
Viewer::Warner warner;
Viewer::FileAsker openAsker;
Viewer::FileAsker saveAsker;

// One row of the Kisen game list: numeric order by game number in the
// first column, text order in the others.
class KisenItem : public QTreeWidgetItem {
 public:
  KisenItem(int index, const QStringList& texts) : QTreeWidgetItem(texts), index(index) {}
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // The cast relies on the list holding no other kind of row. Comparing numbers puts game 2
    // before game 10, which text order would not.
    if (column == 0) return index < static_cast<const KisenItem&>(other).index;
    return text(column).compare(other.text(column)) < 0;
  }
  // The game's number in the database; it stays with the row when sorting moves the row elsewhere.
  const int index;
};

// A name of a Kisen index as the game list shows it.
QString shownName(const std::string& shiftJis) {
  return kavrel::gui::shownText(
      kavrel::gui::fromEucJp(kiv::record::encoding::toEucJp(shiftJis, kiv::record::encoding::SHIFT_JIS)));
}

// The status getters test this before they ask for figures, and give zeros for a position that
// lacks a king on the board.
bool bothKings(const kiv::state::NumEffectState& state) {
  return state.kingSquare(kiv::BLACK).isOnBoard() && state.kingSquare(kiv::WHITE).isOnBoard();
}

}  // namespace

void Viewer::setWarner(Warner w) { warner = std::move(w); }
void Viewer::setOpenFileAsker(FileAsker a) { openAsker = std::move(a); }
void Viewer::setSaveFileAsker(FileAsker a) { saveAsker = std::move(a); }

// The viewer's messages pass through here, so the text is converted for display once, before the
// hook or the box gets it. A hook can therefore hand its text straight to showWarning.
void Viewer::warn(QWidget* parent, const QString& title, const QString& text) {
  const QString shown = kavrel::gui::shownText(text);
  if (warner)
    warner(parent, title, shown);
  else
    showWarning(parent, title, shown);
}

void Viewer::showWarning(QWidget* parent, const QString& title, const QString& text) {
  // While the main window is built (a record named on the command line),
  // the box waits for it: shown at once it would end up below it.
  kavrel::gui::whenWindowUp(parent, parent, [parent, title, text] {
    prompts::showBox(parent, prompts::Kind::WARNING, title, text);
  });
}

Viewer::Viewer(QWidget* parent, const char* name)
    : QTabWidget(parent), analysisViewer(nullptr), chatPending(false) {
  if (name) setObjectName(QString::fromLatin1(name));
  kavrel::figures::setUpEvaluationData();

  kifuViewer = new KifuViewer(this);
  DualEvaluationDialog::serve(kifuViewer);
  addTab(kifuViewer, QStringLiteral("Kifu"));
  checkmateViewer = new CheckmateViewer(this);
  addTab(checkmateViewer, QStringLiteral("Check Search"));
  quiescenceViewer = new QuiescenceViewer(this);
  addTab(quiescenceViewer, QStringLiteral("Quiescence Search"));
  networkViewer = new NetworkViewer(this);
  addTab(networkViewer, QStringLiteral("Network"));
  boardEditor = new BoardEditor2(this);
  addTab(boardEditor, QStringLiteral("Edit Board"));

  auto* closeButton = new QPushButton(QIcon(QStringLiteral(":/images/close.png")), QString(), this);
  setCornerWidget(closeButton, Qt::TopRightCorner);

  // The signal is overloaded. This picks the form without arguments, which suffices here because
  // the getters read the tab again; openFollowingDialog uses the form that carries the position.
  const auto relay = qOverload<>(&BoardTabChild::statusChanged);
  // Changing tabs counts as a change of status, since the getters read whichever tab is in front.
  connect(this, &QTabWidget::currentChanged, this, &Viewer::statusChanged);
  connect(kifuViewer, relay, this, &Viewer::statusChanged);
  connect(checkmateViewer, relay, this, &Viewer::statusChanged);
  connect(quiescenceViewer, relay, this, &Viewer::statusChanged);
  connect(networkViewer, relay, this, &Viewer::statusChanged);
  connect(closeButton, &QPushButton::clicked, this, &Viewer::closeTab);
  connect(this, &QTabWidget::currentChanged, this, &Viewer::notifyOrientation);
  connect(this, &QTabWidget::currentChanged, this, &Viewer::notifyEffect);
  connect(networkViewer, &NetworkViewer::chatReceived, this, &Viewer::chatReceived);
  connect(networkViewer, &NetworkViewer::painted, this, &Viewer::chatDisplayed);
  connect(kifuViewer, &KifuViewer::loadFailed, this, &Viewer::reportLoadFailure);
  connect(kifuViewer, &KifuViewer::watchMessage, this, &Viewer::statusMessage);
}

// Null when there is no tab or when its widget is not a TabChild, so callers test the result
// before use.
TabChild* Viewer::currentTab() const { return dynamic_cast<TabChild*>(currentWidget()); }

void Viewer::reportLoadFailure(const QString& fileName, const QString& reason) {
  warn(this, QStringLiteral("Open File"), QStringLiteral("Cannot read %1: %2").arg(fileName, reason));
}

// ---------------------------------------------------------------- openers
bool Viewer::openRecord(KifuFile* file) {
  // The tab reports a failed load through its loadFailed signal.
  if (!kifuViewer->open(file)) return false;
  // Reached only after a successful load; a failed one leaves the user on the tab in front.
  setCurrentWidget(kifuViewer);
  return true;
}

// The neighbouring file (or game) that can be read, past those that cannot:
// one message names the first of them.
KifuFile* Viewer::readableNeighbour(KifuFile* file, bool next) {
  // Walks in one direction until a file loads or none is left, in which case the result is null.
  // An unreadable file is asked for its own neighbour before it is deleted, because the walk
  // continues from there. The file passed in is left alone.
  QString skipped, reason;
  int count = 0;
  KifuFile* found = next ? file->nextFile() : file->prevFile();
  while (found && !found->load()) {
    if (count++ == 0) {
      skipped = found->fileName();
      reason = found->takeError();
    }
    KifuFile* further = next ? found->nextFile() : found->prevFile();
    delete found;
    found = further;
  }
  // The message also appears when a readable file was found after the skipped ones. With three
  // unreadable files it names the first and adds "and 2 more files skipped".
  if (count > 0)
    warn(this, QStringLiteral("Open File"),
         QStringLiteral("Cannot read %1: %2").arg(skipped, reason) +
             (count > 1 ? QStringLiteral(" (and %1 more files skipped)").arg(count - 1) : QString()));
  return found;
}

bool Viewer::openCsaFile(const std::string& path) { return openRecord(new CsaFile(RecordPath::fromLibraryPath(path))); }
bool Viewer::openKi2File(const std::string& path) { return openRecord(new Ki2File(RecordPath::fromLibraryPath(path))); }
bool Viewer::openKakinokiFile(const std::string& path) {
  return openRecord(new KakinokiFile(RecordPath::fromLibraryPath(path)));
}
bool Viewer::openKisenFile(const std::string& path, int index) {
  return openRecord(new KisenFile(RecordPath::fromLibraryPath(path), index));
}

void Viewer::selectIndex(int index) {
  // The index applies to the first record tab, and only while that tab is in front.
  if (currentWidget() == kifuViewer) kifuViewer->updateIndex(index);
}

void Viewer::open() {
  QString name;
  if (openAsker) {
    name = openAsker(this);
  } else {
    QFileDialog dialog(this);
    const QString current = kifuViewer->getFilename();
    // Starts the dialog in the folder of the record that is open now.
    if (!current.isNull()) dialog.setDirectory(kavrel::gui::absoluteFolderOf(current));
    dialog.setNameFilters(dialog.nameFilters() + openFilters());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    name = dialog.selectedFiles().first();
  }
  if (name.isEmpty()) return;
  QString alike;
  const QString file = kavrel::gui::fileNameFromQt(name, &alike);
  // A non-empty alike is the reason why the chosen name cannot be used: it ends the message, and
  // nothing is opened.
  if (!alike.isEmpty()) {
    warn(this, QStringLiteral("Open File"), QStringLiteral("Cannot read %1: %2").arg(name, alike));
    return;
  }
  openFileNamed(file);
}

QStringList Viewer::openFilters() {
  return QStringList() << QStringLiteral("Kisen (*.kpf *.kif)") << QStringLiteral("CSA (*.csa)")
                       << QStringLiteral("Kakinoki (*.kif)")
                       << QStringLiteral("Shogi files (*.csa *.kpf *.kif *.ki2)");
}

void Viewer::openFileNamed(const QString& name) {
  const RecordPath file = RecordPath::fromName(name);
  const RecordKind kind = recordKindOf(file);
  // The kind is settled before any file object is made, so an unknown one leaves the current
  // record in place.
  if (kind == RecordKind::UNKNOWN) {
    warn(this, QStringLiteral("Open File"), QStringLiteral("Unknown file type ") + name);
    return;
  }
  openOfKind(file, kind);
  // Sent also when the load failed or the choice of a game was cancelled; listeners merely read
  // the unchanged state again.
  emit statusChanged();
}

// Returns true only when a record was loaded, which openUrl relies on. A Kisen database holds many
// games, so it goes through a choice first.
bool Viewer::openOfKind(const RecordPath& file, RecordKind kind) {
  switch (kind) {
    case RecordKind::CSA:
      return openRecord(new CsaFile(file));
    case RecordKind::KI2:
      return openRecord(new Ki2File(file));
    case RecordKind::KAKINOKI:
      return openRecord(new KakinokiFile(file));
    case RecordKind::KISEN:
      return chooseKisenGame(file);
    case RecordKind::UNKNOWN:
      break;
  }
  return false;
}

bool Viewer::chooseKisenGame(const RecordPath& file) {
  // The index belongs to the database and its name is derived from the database's name. It is
  // checked before it is read, so that a problem is reported with its reason. False covers a
  // cancelled choice as well as an error.
  const QString ipxName = KisenFile::ipxFileName(file.name());
  if (const QString problem = KisenFile::indexProblem(ipxName); !problem.isEmpty()) {
    warn(this, QStringLiteral("Open File"), QStringLiteral("Cannot read the Kisen index %1: %2").arg(ipxName, problem));
    return false;
  }
  try {
    kiv::record::KisenIpxFile ipx(kavrel::gui::encodeFileName(ipxName));
    const int count = ipx.size();
    // Up to 1000 games are listed with titles and names, at four reads from the index for each
    // game. Above that only a number is asked for, which needs no reads.
    if (count <= 1000) {
      QDialog dialog(this);
      dialog.setObjectName(QStringLiteral("kisenDialog"));
      dialog.resize(380, 400);
      dialog.setWindowTitle(QStringLiteral("Form1"));
      auto* layout = new QVBoxLayout(&dialog);
      auto* list = new QTreeWidget(&dialog);
      list->setObjectName(QStringLiteral("player"));
      list->setRootIsDecorated(false);
      list->setHeaderLabels(QStringList() << QString::fromUtf8("局番号") << QString::fromUtf8("段位")
                                          << QString::fromUtf8("先手") << QString::fromUtf8("段位")
                                          << QString::fromUtf8("後手"));
      for (int i = 0; i < count; ++i) {
        const auto n = static_cast<size_t>(i);
        list->addTopLevelItem(new KisenItem(
            i, QStringList() << QStringLiteral("%1").arg(i) << shownName(ipx.readPlayerTitle(n, kiv::BLACK))
                             << shownName(ipx.readPlayerName(n, kiv::BLACK))
                             << shownName(ipx.readPlayerTitle(n, kiv::WHITE))
                             << shownName(ipx.readPlayerName(n, kiv::WHITE))));
      }
      // Switched on only after the rows are in, since a sorting list would put each new row in its
      // place as it is added.
      list->setSortingEnabled(true);
      list->sortByColumn(0, Qt::AscendingOrder);
      layout->addWidget(list);
      auto* buttons = new QHBoxLayout;
      buttons->addStretch();
      auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
      ok->setDefault(true);
      auto* cancel = new QPushButton(QStringLiteral("&Cancel"), &dialog);
      buttons->addWidget(ok);
      buttons->addWidget(cancel);
      layout->addLayout(buttons);
      connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
      connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
      // OK without a selected row, as in an empty list, counts as cancel. The row's stored index
      // is used and not its place in the list, because a click on a header reorders the rows.
      if (dialog.exec() == QDialog::Accepted && list->currentItem())
        return openRecord(new KisenFile(file, static_cast<KisenItem*>(list->currentItem())->index));
    } else {
      bool ok = false;
      // The dialog itself keeps the number in range: with 1500 games it accepts 0 to 1499.
      const int n = QInputDialog::getInt(this, QStringLiteral("Kisen Index"),
                                         QStringLiteral("Choose Kisen Index %1").arg(count), 0, 0, count - 1, 1, &ok);
      if (ok) return openRecord(new KisenFile(file, n));
    }
  } catch (const std::exception& e) {
    warn(this, QStringLiteral("Open File"),
         QStringLiteral("Cannot read the Kisen index %1: %2").arg(ipxName, KifuFile::describeError(e)));
  }
  return false;
}

void Viewer::nextFile() {
  // The starting point is the file of the first record tab, whichever tab is in front. Without a
  // file there is no neighbour and nothing happens.
  KifuFile* file = kifuViewer->kifuFile();
  if (!file) return;
  if (KifuFile* next = readableNeighbour(file, true)) {
    openRecord(next);
    emit statusChanged();
  }
}

void Viewer::prevFile() {
  KifuFile* file = kifuViewer->kifuFile();
  if (!file) return;
  if (KifuFile* prev = readableNeighbour(file, false)) {
    openRecord(prev);
    emit statusChanged();
  }
}

void Viewer::watchFile(bool enable) { kifuViewer->watchFile(enable); }

void Viewer::openUrl() {
  HttpWindow window(this);
  if (window.exec() != QDialog::Accepted) return;
  // Read as File > Open reads the saved file; a name that tells no record
  // kind (an address without a suffix, say) is read as CSA.
  const RecordPath file = RecordPath::fromName(window.savedPath());
  const RecordKind kind = recordKindOf(file);
  // Only a record that was really loaded is moved to its end; after a failure the old record keeps
  // its place.
  if (openOfKind(file, kind == RecordKind::UNKNOWN ? RecordKind::CSA : kind)) kifuViewer->toLastState();
  emit statusChanged();
}

// An empty result means that the user cancelled or that the name was refused with a message; the
// callers then write nothing.
QString Viewer::askSaveFileName() {
  const QString name = saveAsker ? saveAsker(this)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("Save moves up to current state"),
                                                                QString(), QStringLiteral("CSA (*.csa)"));
  if (name.isEmpty()) return name;
  QString alike;
  const QString file = kavrel::gui::fileNameFromQt(name, &alike);
  if (!alike.isEmpty()) {
    warn(this, QStringLiteral("Save"), QStringLiteral("Cannot write %1: %2").arg(name, alike));
    return QString();
  }
  return file;
}

bool Viewer::writeFile(const QString& name, const std::string& text) {
  QString reason;
  const bool ok = kavrel::gui::saveWholeFile(name, QByteArray::fromStdString(text), reason);
  if (!ok) warn(this, QStringLiteral("Save"), QStringLiteral("Cannot write %1: %2").arg(name, reason));
  return ok;
}

void Viewer::saveMovesToCurrent() {
  TabChild* tab = currentTab();
  if (!tab) return;
  const QString name = askSaveFileName();
  if (name.isEmpty()) return;
  kiv::stl::vector<kiv::Move> moves;
  // Saves the starting position and the moves up to the shown one. exportCurrent differs in that
  // it writes the shown position alone, without the moves that led to it.
  const kiv::state::SimpleState start = tab->getStateAndMovesToCurrent(moves);
  writeFile(name, BoardTabChild::csaText(start, moves));
}

void Viewer::exportCurrent() {
  TabChild* tab = currentTab();
  if (!tab) return;
  const QString name = askSaveFileName();
  if (name.isEmpty()) return;
  writeFile(name, BoardTabChild::csaText(tab->getState()));
}

// ---------------------------------------------------------------- commands
void Viewer::forward() { if (TabChild* t = currentTab()) t->forward(); }
void Viewer::backward() { if (TabChild* t = currentTab()) t->backward(); }
void Viewer::toInitialState() { if (TabChild* t = currentTab()) t->toInitialState(); }
void Viewer::toLastState() { if (TabChild* t = currentTab()) t->toLastState(); }
void Viewer::toggleOrientation() { if (TabChild* t = currentTab()) t->toggleOrientation(); }
void Viewer::copy() { if (TabChild* t = currentTab()) t->copy(); }
void Viewer::copyBoardAndMoves() { if (TabChild* t = currentTab()) t->copyBoardAndMoves(); }
void Viewer::enableEffect(bool on) { if (TabChild* t = currentTab()) t->enableEffect(on); }
void Viewer::moveGenerateDialog() { if (TabChild* t = currentTab()) t->moveGenerateDialog(); }

void Viewer::setOrientation(bool gote) {
  // The menu's mark means flipped while the tab stores sente's view, hence the negation. A tab
  // without a board ignores the command.
  if (auto* tab = qobject_cast<BoardTabChild*>(currentWidget())) tab->setSente(!gote);
}

void Viewer::notifyOrientation(int index) {
  // The index is -1 when no tab is left. widget then returns null, the cast gives null too, and
  // true is reported, which clears the flip mark.
  auto* tab = qobject_cast<BoardTabChild*>(widget(index));
  emit orientationChanged(tab ? tab->isSente() : true);
}

void Viewer::notifyEffect(int index) {
  // A tab without a board sends nothing, so the menu keeps its last mark.
  if (auto* tab = qobject_cast<BoardTabChild*>(widget(index))) emit effectChanged(tab->effectEnabled());
}

void Viewer::hirate() {
  // Sets up the current tab if it is a record tab, also one opened by viewInNewTab; on other tabs
  // the command does nothing.
  if (auto* tab = qobject_cast<KifuViewer*>(currentWidget()))
    tab->setState(kiv::state::SimpleState(kiv::state::HIRATE), {});
}

void Viewer::network() {
  LoginForm form(this);
  // Closing the form without LOGIN connects to nothing.
  if (form.exec() == QDialog::Accepted) {
    // The three settings must be in place before connect, which takes no arguments. It is the
    // network tab's own function and not QObject's.
    networkViewer->setHostname(form.serverField()->text());
    networkViewer->setUsername(form.userField()->text());
    networkViewer->setPassword(form.passwordField()->text());
    networkViewer->connect();
  }
  setCurrentWidget(networkViewer);
}

void Viewer::view() {
  TabChild* tab = currentTab();
  // The first record tab is the target here and cannot also be the source.
  if (!tab || tab == kifuViewer) return;
  kiv::stl::vector<kiv::Move> moves;
  const kiv::state::SimpleState state = tab->getStateAndMovesToCurrent(moves);
  kifuViewer->setState(state, moves);
  kifuViewer->toLastState();
  setCurrentWidget(kifuViewer);
}

void Viewer::viewInNewTab() {
  TabChild* tab = currentTab();
  if (!tab) return;
  auto* viewer = new KifuViewer(this);
  // Further record tabs need the same two connections that the constructor makes for the first
  // one: the evaluation graph's service and the relay of statusChanged. Unlike view, this command
  // accepts a record tab as its source, so one record can be shown twice.
  DualEvaluationDialog::serve(viewer);
  connect(viewer, qOverload<>(&BoardTabChild::statusChanged), this, &Viewer::statusChanged);
  kiv::stl::vector<kiv::Move> moves;
  const kiv::state::SimpleState state = tab->getStateAndMovesToCurrent(moves);
  viewer->setState(state, moves);
  viewer->toLastState();
  addTab(viewer, QStringLiteral("Kifu"));
  setCurrentWidget(viewer);
}

void Viewer::editState() {
  // Without a current tab the editor comes forward with the board it already has.
  if (TabChild* t = currentTab()) boardEditor->setState(t->getState());
  setCurrentWidget(boardEditor);
}

void Viewer::analyzePosition(bool newTab) {
  TabChild* tab = currentTab();
  // One search at a time over all analysis tabs: a request made during a search is dropped.
  if (!tab || AnalysisViewer::anySearching()) return;
  kiv::stl::vector<kiv::Move> moves;
  const kiv::state::SimpleState state = tab->getStateAndMovesToCurrent(moves);
  AnalysisViewer* chosen = nullptr;
  bool created = false;
  // A new tab is made when there is none yet or when one is asked for. Otherwise the analysis tab
  // in front is used again, and from any other tab the remembered one.
  if (!analysisViewer || newTab) {
    chosen = new AnalysisViewer(this);
    connect(chosen, qOverload<>(&BoardTabChild::statusChanged), this, &Viewer::statusChanged);
    created = true;
  } else if (auto* current = qobject_cast<AnalysisViewer*>(currentWidget())) {
    chosen = current;
  } else {
    chosen = analysisViewer;
  }
  // A new tab is added only after analyze has accepted the position, so a refusal leaves no empty
  // tab behind. analysisViewer keeps pointing to the earlier tab when further ones are opened.
  if (chosen->analyze(state, moves)) {
    if (created) {
      if (!analysisViewer) analysisViewer = chosen;
      addTab(chosen, QStringLiteral("Analyze position"));
    }
    setCurrentWidget(chosen);
  } else if (created) {
    delete chosen;
  }
}

void Viewer::analyze() { analyzePosition(false); }
void Viewer::analyzeInNewTab() { analyzePosition(true); }

void Viewer::analyzeProblems() {
  auto* tab = new ProblemAnalyzer(this);
  connect(tab, &ProblemAnalyzer::statusChanged, this, &Viewer::statusChanged);
  // False means that there is nothing to analyse; the analyser is then deleted before it becomes a
  // tab.
  if (tab->openProblemDirectory()) {
    addTab(tab, QStringLiteral("Problem Analyze"));
    setCurrentWidget(tab);
  } else {
    delete tab;
  }
}

void Viewer::checkmateSearch() {
  // The three checkmate commands differ only in the last two arguments. The tab comes forward only
  // if analyze returns true.
  if (TabChild* t = currentTab(); t && checkmateViewer->analyze(t->getState(), 100000, false))
    setCurrentWidget(checkmateViewer);
}

void Viewer::altCheckmateSearch() {
  if (TabChild* t = currentTab(); t && checkmateViewer->analyze(t->getState(), 100000, true))
    setCurrentWidget(checkmateViewer);
}

void Viewer::checkmateSimulation() {
  if (TabChild* t = currentTab(); t && checkmateViewer->analyze(t->getState(), 0, false))
    setCurrentWidget(checkmateViewer);
}

void Viewer::ntesukiSearch() {}

void Viewer::quiescenceSearch() {
  TabChild* t = currentTab();
  if (!t) return;
  kiv::stl::vector<kiv::Move> moves;
  const kiv::state::SimpleState state = t->getStateAndMovesToCurrent(moves);
  if (quiescenceViewer->quiescenceSearch(state, moves)) setCurrentWidget(quiescenceViewer);
}

void Viewer::quiescenceSearchHalf() {
  TabChild* t = currentTab();
  if (!t) return;
  kiv::stl::vector<kiv::Move> moves;
  const kiv::state::SimpleState state = t->getStateAndMovesToCurrent(moves);
  if (quiescenceViewer->quiescenceSearchHalf(state, moves)) setCurrentWidget(quiescenceViewer);
}

void Viewer::piecePairDialog() {
  TabChild* t = currentTab();
  if (!t) return;
  // The dialog gets the position of this moment and is not connected to the tab, so it does not
  // follow later moves.
  auto* dialog = new PiecePairDialog(t->getState(), this);
  // A new dialog each time: freed once closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  kavrel::gui::showInFront(dialog);
}

// A debug dialog on the current tab's position; it follows a board tab.
template <class Dialog>
void Viewer::openFollowingDialog() {
  TabChild* t = currentTab();
  if (!t) return;
  auto* dialog = new Dialog(t->getState(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog stays tied to this tab even when the user changes to another. As it is the
  // receiver, Qt drops the connection when the dialog is deleted on closing.
  if (auto* tab = qobject_cast<BoardTabChild*>(currentWidget()))
    connect(tab,
            qOverload<kiv::state::SimpleState, kiv::stl::vector<kiv::Move>, int, kiv::Move>(
                &BoardTabChild::statusChanged),
            dialog, &Dialog::setStatus);
  kavrel::gui::showInFront(dialog);
}

void Viewer::evalDebug() { openFollowingDialog<EvalDebugDialog>(); }

void Viewer::testEvalDebug() { openFollowingDialog<OpenMidEndingEvalDebugDialog>(); }

void Viewer::kifuAnalyze() {
  // One analysis at a time: a second would run inside the first's loop.
  if (KifuAnalyzer::anyAnalyzing()) return;
  if (auto* tab = qobject_cast<KifuViewer*>(currentWidget())) KifuAnalyzer::open(tab->recordStart(), tab->recordMoves());
}

void Viewer::openEvalGraph() {
  // The graph belongs to the first record tab, so that tab comes forward whichever one gave the
  // command.
  kifuViewer->openEvalGraph(true);
  setCurrentWidget(kifuViewer);
}

void Viewer::closeTab() {
  // Analysis tabs, problem tabs and further record tabs can be closed, the searching ones only
  // after their search has ended. The first record tab stays, because other commands use it
  // without a test. removeTab does not delete the page, hence the delete after it.
  QWidget* tab = currentWidget();
  if (auto* analysis = qobject_cast<AnalysisViewer*>(tab)) {
    // Its worker still uses the player that the tab owns.
    if (analysis->isSearching()) return;
    removeTab(indexOf(tab));
    if (analysis == analysisViewer) {
      // The remembered tab is going, so the first remaining analysis tab takes its place, or null,
      // upon which the next analysis makes a new one. The loop must come after removeTab, or it
      // could find the closing tab again.
      analysisViewer = nullptr;
      for (int i = 0; i < count() && !analysisViewer; ++i) analysisViewer = qobject_cast<AnalysisViewer*>(widget(i));
    }
    delete tab;
  } else if ((qobject_cast<KifuViewer*>(tab) && tab != kifuViewer) ||
             (qobject_cast<ProblemAnalyzer*>(tab) && !static_cast<ProblemAnalyzer*>(tab)->isSearching())) {
    removeTab(indexOf(tab));
    delete tab;
  }
}

// The flag stays set from the arrival of a chat message until the network tab is next painted.
void Viewer::chatReceived() { chatPending = true; }
void Viewer::chatDisplayed() { chatPending = false; }

// ---------------------------------------------------------------- status values
int Viewer::currentMoveNumber() const {
  TabChild* t = currentTab();
  return t ? t->moveNumber() : 0;
}

kiv::Player Viewer::currentTurn() const {
  TabChild* t = currentTab();
  return t ? t->turn() : kiv::BLACK;
}

bool Viewer::evaluationDataLoaded() const { return kavrel::figures::evaluationDataLoaded(); }

void Viewer::evaluation(int& total, int& opening, int& midgame, int& endgame) const {
  // Set first, so that the early returns below leave defined figures.
  total = opening = midgame = endgame = 0;
  TabChild* t = currentTab();
  if (!t) return;
  const kiv::state::NumEffectState state(t->getState());
  if (!bothKings(state)) return;
  const kavrel::figures::StageValues v = kavrel::figures::learnedEvaluation(state);
  // Without progress weights the scale is unknown: the total stays 0.
  const int divisor = kavrel::figures::progressMax() / 16;
  total = divisor > 0 ? v.value / divisor : 0;
  opening = v.opening;
  midgame = v.midgame;
  endgame = v.endgame;
}

void Viewer::progress(std::vector<int>& out) const {
  TabChild* t = currentTab();
  const int max = kavrel::figures::progressMax();
  const int divisor = max / 16;
  // The board editor has no progress figures. These tests come before the position is built, which
  // they make unnecessary.
  if (!t || currentWidget() == boardEditor || divisor <= 0) {
    // Each way out appends exactly three values and does not clear the vector; the status bar
    // reads three without checking the size.
    out.insert(out.end(), {0, 0, 0});
    return;
  }
  const kiv::state::NumEffectState state(t->getState());
  if (!bothKings(state)) {
    out.insert(out.end(), {0, 0, 0});
    return;
  }
  int parts[24];
  kavrel::figures::progressParts(state, parts);
  // Keeps a sum within 0..max - 16, so that the quotient stays below 16: with a maximum of 1600, a
  // sum of 1650 becomes 1584 and gives 15, and a negative sum gives 0.
  auto clamp = [max](int sum) { return std::max(std::min(sum, max - 16), 0); };
  int all = 0, black = 0, white = 0;
  // The parts 10 to 19 are left out. The black and the white list together make up this one.
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23}) all += parts[i];
  // Odd parts count for black and even ones for white, except 22 and 23, which are the other way
  // round; a parity test could not replace the lists.
  for (int i : {1, 3, 5, 7, 9, 21, 22}) black += parts[i];
  for (int i : {0, 2, 4, 6, 8, 20, 23}) white += parts[i];
  // The mask rounds the whole sum down to a multiple of 16 before the division: with a maximum of
  // 1600, 1007 becomes 992 and gives 9, not 10. The two sides' sums are divided without this
  // rounding.
  out.push_back((clamp(all) & ~15) / divisor);
  out.push_back(clamp(black) / divisor);
  out.push_back(clamp(white) / divisor);
}

void Viewer::threatmateProbabilities(double& model, double& rule) const {
  model = rule = 0.0;
  TabChild* t = currentTab();
  // Without progress weights the maximum is 0, and both probabilities stay 0.
  if (!t || kavrel::figures::progressMax() / 16 <= 0) return;
  kiv::stl::vector<kiv::Move> moves;
  // Only the last move is needed, so the returned starting position is dropped.
  t->getStateAndMovesToCurrent(moves);
  // At the start of a record, or after a move whose target is not a square of the board, there is
  // nothing to estimate.
  if (moves.empty() || !moves.back().to().isOnBoard()) return;
  // The moves lead from the tab's starting position to the shown one, so the
  // shown position is the one after the last move; no replay is needed.
  // Kings are never captured or dropped: both are there after the moves
  // exactly when both were there before them.
  const kiv::state::NumEffectState state(t->getState());
  if (!bothKings(state)) return;
  rule = kavrel::figures::threatmateProbabilityByRule(state, moves.back());
  model = kavrel::figures::threatmateProbability(state, moves.back(), 0);
}

QString Viewer::currentFileName() const {
  TabChild* t = currentTab();
  const QString name = t ? t->getFilename() : QString();
  // Without a tab or a name the string is null; the label then gets an empty text, and entryName
  // is not called.
  return name.isNull() ? QStringLiteral("") : kavrel::gui::entryName(name);
}
