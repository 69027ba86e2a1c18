/*
 * Builds the main window around the tab container and keeps its status bar and two checkable view
 * actions in step with the current tab. Construction order matters: the container comes first,
 * then the records named on the command line, then menus and labels, and the container's signals
 * are connected last. After that a command runs from an action straight to a slot of the viewer,
 * and changes come back as signals. The status bar keeps no figures of its own; it reads them anew
 * from the viewer at each change.
 */
#include "main/main_window.h"

#include "board/move_text.h"
#include "main/screen_fit.h"
#include "main/status_labels.h"
#include "main/viewer.h"
#include "record/file_name.h"
#include "record/kifu_file.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include <iostream>

#ifndef KAVREL_VERSION
// Used when the build sets no version. A build that sets one must give a string literal, because
// versionText wraps it in QStringLiteral.
#define KAVREL_VERSION "0"
#endif

namespace {

// A sample-sized label, centred, that keeps its width when its text changes.
template <class Label>
Label* makeLabel(const char* sample, QWidget* parent) {
  auto* label = new Label(QString::fromUtf8(sample), parent);
  label->setAlignment(Qt::AlignHCenter);
  // The size hint is taken while the label still holds the sample, so the sample should be as wide
  // as the widest usual text. This is a lower bound only: a longer text can still widen the label.
  label->setMinimumSize(label->sizeHint());
  return label;
}

// A new option must be added here as well as in scanCommandLine, or the option before it would
// take it for a file name.
bool isOption(const QString& arg) {
  return arg == QStringLiteral("-csa") || arg == QStringLiteral("-kif") || arg == QStringLiteral("-kisen");
}

// The file name after an option: any argument but the options themselves,
// so that a name that starts with '-' opens too ("-csa -x.csa").
bool isFileName(const QStringList& args, int k) { return k < args.size() && !isOption(args[k]); }

// Reads args[k] as a decimal int. A leading '-' is refused before parsing, so that an option in
// this place is not read as a number: "12" gives 12, while "-3", "12a" and a missing argument give
// false.
bool numberAt(const QStringList& args, int k, int& n) {
  if (k >= args.size() || args[k].startsWith(QLatin1Char('-'))) return false;
  bool ok = false;
  n = args[k].toInt(&ok, 10);
  return ok;
}

}  // namespace

QStringList MainWindow::commandLine(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << kavrel::gui::decodeFileName(argv[i]);
  return arguments;
}

QPixmap MainWindow::loadImage(const QString& name) { return QPixmap(QStringLiteral(":/images/") + name); }

QString MainWindow::versionText() { return QStringLiteral("kavrel (smp) ") + QStringLiteral(KAVREL_VERSION); }

MainWindow::MainWindow(const QStringList& arguments, QWidget* parent, const char* name) : QMainWindow(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  // Installed before any window is shown, so that the filter sees the first Show event of this
  // window too.
  kavrel::gui::fitWindowsToScreen();
  viewer = new Viewer(this);
  // A screen too small for a tab scrolls it, so that the window and its
  // minimum fit the screen with the menus and the status bar.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidgetResizable(true);
  scroll->setWidget(viewer);
  setCentralWidget(scroll);
  // Only the preferred size; the fitter cuts it down when the window is shown on a smaller screen.
  resize(1000, 600);
  // Opening a record can change the current tab and emit signals while flipAction, effectAction
  // and the labels are still unset. The connections are therefore made further down, and the
  // closing updateStatusBar shows what was opened here.
  scanCommandLine(arguments);
  buildMenus();
  buildStatusBar();
  connect(viewer, &Viewer::statusChanged, this, &MainWindow::updateStatusBar);
  connect(viewer, &Viewer::orientationChanged, this, &MainWindow::updateFlipButton);
  connect(viewer, &Viewer::effectChanged, this, &MainWindow::updateEffectButton);
  connect(viewer, &Viewer::statusMessage, this, [this](const QString& text) {
    // showMessage has no timeout here, so a text stays until the next message or until an empty
    // one clears it.
    if (text.isEmpty())
      statusBar()->clearMessage();
    else
      statusBar()->showMessage(kavrel::gui::visibleText(text));
  });
  updateStatusBar();
}

// Looks at each argument in turn without skipping those an option has used: a file name or number
// matches no option when its turn comes. Several options in one call are thus handled from left to
// right.
void MainWindow::scanCommandLine(const QStringList& args) {
  const int argc = static_cast<int>(args.size());
  for (int k = 0; k < argc; ++k) {
    int n = 0;
    if (args[k] == QStringLiteral("-csa")) {
      if (isFileName(args, k + 1)) viewer->openCsaFile(kavrel::gui::encodeFileName(args[k + 1]));
      // The command line counts from 1 and selectIndex from 0: "-csa a.csa 30" selects index 29.
      if (numberAt(args, k + 2, n)) viewer->selectIndex(n - 1);
    } else if (args[k] == QStringLiteral("-kisen")) {
      // Any whole number is an index, also a negative one or one too large
      // for an int: those lie outside every database.
      static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
      // This option needs both a database and a whole number after it; otherwise nothing is
      // opened.
      if (k + 2 < argc && wholeNumber.match(args[k + 2]).hasMatch()) {
        bool fits = false;
        // toInt gives 0 for a number outside the range of int, so fits has to be tested along with
        // n: 99999999999 would otherwise open game 0.
        n = args[k + 2].toInt(&fits, 10);
        // A negative count means that the database could not be opened. With 10 games the indexes
        // 0 to 9 pass, while 10 and -1 are reported on the error stream and leave the viewer as it
        // is.
        const int games = KisenFile::numberOfGames(args[k + 1]);
        if (games < 0)
          std::cerr << "kavrel: cannot open the Kisen database " << kavrel::gui::encodeFileName(args[k + 1]) << "\n";
        else if (!fits || n < 0 || n >= games)
          std::cerr << "kavrel: no game " << args[k + 2].toStdString() << " in "
                    << kavrel::gui::encodeFileName(args[k + 1]) << " (it holds " << games << " games, numbered from 0)\n";
        else
          viewer->openKisenFile(kavrel::gui::encodeFileName(args[k + 1]), n);
      }
    } else if (args[k] == QStringLiteral("-kif")) {
      if (isFileName(args, k + 1)) viewer->openKakinokiFile(kavrel::gui::encodeFileName(args[k + 1]));
    }
  }
}

void MainWindow::buildMenus() {
  // The window owns the action and the menu only shows it. Each command goes to the viewer, which
  // finds out for itself what the current tab can do with it.
  auto entry = [this](QMenu* menu, const char* text, auto slot, const char* shortcut = nullptr,
                      const char* icon = nullptr) {
    auto* action = new QAction(tr(text), this);
    if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (icon) action->setIcon(QIcon(loadImage(QString::fromLatin1(icon))));
    connect(action, &QAction::triggered, viewer, slot);
    menu->addAction(action);
    return action;
  };
  // toggled also fires when updateFlipButton or updateEffectButton sets the check mark. The slot
  // then hands the tab the state it has just reported, and since setChecked emits nothing for an
  // unchanged state, the exchange ends there.
  auto checkable = [this](QMenu* menu, const char* text, void (Viewer::*slot)(bool)) {
    auto* action = new QAction(tr(text), this);
    action->setCheckable(true);
    connect(action, &QAction::toggled, viewer, slot);
    menu->addAction(action);
    return action;
  };

  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName(QStringLiteral("fileMenu"));
  entry(file, "&Open", &Viewer::open, "Ctrl+o");
  entry(file, "Open &Next", &Viewer::nextFile);
  entry(file, "Open &Previous", &Viewer::prevFile);
  entry(file, "Open &Url", &Viewer::openUrl, "Ctrl+u");
  entry(file, "&Hirate", &Viewer::hirate);
  entry(file, "Open Network &Connection", &Viewer::network);
  entry(file, "&View", &Viewer::view);
  entry(file, "View In New &Tab", &Viewer::viewInNewTab);
  checkable(file, "&Watch File", &Viewer::watchFile);
  entry(file, "Save &Moves To Now", &Viewer::saveMovesToCurrent);
  entry(file, "&Export", &Viewer::exportCurrent);
  auto* quit = new QAction(tr("&Quit"), this);
  quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+q")));
  // Quit is the application's: its key works in every window that is not
  // modal, the graph and the record analyser too.
  quit->setShortcutContext(Qt::ApplicationShortcut);
  connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
  file->addAction(quit);

  auto* edit = new QMenu(tr("&Edit"), this);
  entry(edit, "&Copy", &Viewer::copy, "Ctrl+c");
  entry(edit, "Copy &Board and Moves", &Viewer::copyBoardAndMoves);
  entry(edit, "Edit B&oard", &Viewer::editState);

  auto* go = new QMenu(tr("&Go"), this);
  entry(go, "&Initial State", &Viewer::toInitialState, nullptr, "beginning.png");
  entry(go, "&Forward", &Viewer::forward, "Ctrl+f", "forward.png");
  entry(go, "&Backward", &Viewer::backward, "Ctrl+b", "backward.png");
  entry(go, "&Last", &Viewer::toLastState, nullptr, "end.png");

  auto* analysis = new QMenu(tr("&Analysis"), this);
  entry(analysis, "&Analyze", &Viewer::analyze);
  entry(analysis, "Analyze In New &Tab", &Viewer::analyzeInNewTab);
  entry(analysis, "Analy&ze Problems", &Viewer::analyzeProblems);
  entry(analysis, "&Checkmate Search", &Viewer::checkmateSearch);
  entry(analysis, "C&heckmate Search (alt)", &Viewer::altCheckmateSearch);
  entry(analysis, "&Quiescence Search", &Viewer::quiescenceSearch);
  entry(analysis, "Q&uiescence Search Half Depth", &Viewer::quiescenceSearchHalf);
  entry(analysis, "Show &PiecePair Dialog", &Viewer::piecePairDialog);
  entry(analysis, "Show Generated &Moves Dialog", &Viewer::moveGenerateDialog);
  entry(analysis, "Analyze &Kifu", &Viewer::kifuAnalyze);
  entry(analysis, "Analyze &Evaluation Function (Progress)", &Viewer::evalDebug);
  entry(analysis, "Analyze Evaluation Function (Test)", &Viewer::testEvalDebug);

  auto* view = new QMenu(tr("&View"), this);
  flipAction = checkable(view, "&Flip View", &Viewer::setOrientation);
  effectAction = checkable(view, "Show &Effect", &Viewer::enableEffect);
  entry(view, "Evaluation Graph", &Viewer::openEvalGraph);

  // The File menu is already in the bar; this list sets the order of the others.
  for (QMenu* menu : {edit, go, analysis, view}) menuBar()->addMenu(menu);

  QToolBar* toolbar = addToolBar(tr("Go"));
  // The toolbar has actions of its own, without shortcuts: a second action with Ctrl+f in the same
  // window would make the key ambiguous, and neither would be triggered.
  toolbar->addAction(QIcon(loadImage(QStringLiteral("beginning.png"))), QStringLiteral("&Initial State"), viewer,
                     &Viewer::toInitialState);
  toolbar->addAction(QIcon(loadImage(QStringLiteral("backward.png"))), tr("&Backward"), viewer, &Viewer::backward);
  toolbar->addAction(QIcon(loadImage(QStringLiteral("forward.png"))), tr("&Forward"), viewer, &Viewer::forward);
  toolbar->addAction(QIcon(loadImage(QStringLiteral("end.png"))), tr("&Last"), viewer, &Viewer::toLastState);
}

// The texts given here are samples that fix the minimum widths; the constructor replaces them
// through updateStatusBar before the window is shown.
void MainWindow::buildStatusBar() {
  QStatusBar* bar = statusBar();
  moveNumberLabel = makeLabel<QLabel>(" 1234手 ", bar);
  turnLabel = makeLabel<QLabel>(" 先手 ", bar);
  evaluationLabel = makeLabel<ClickableLabel>("評価値: -1234 (-1234 -1234 -1234)", bar);
  evaluationLabel->setToolTip(QString::fromUtf8("評価値: 合計 (序盤 中盤 終盤)"));
  // A left click on the evaluation does the same as the menu's entry for analysing the evaluation
  // function by progress.
  connect(evaluationLabel, &ClickableLabel::clicked, viewer, &Viewer::evalDebug);
  progressLabel = makeLabel<CopyRateLabel>("進行度: 12", bar);
  threatmateLabel = makeLabel<CopyRateLabel>("詰めろ確率: 1234", bar);
  fileNameLabel = makeLabel<CopyLabel>("12345678901234567890", bar);
  // A name as it is, markup and all.
  fileNameLabel->setTextFormat(Qt::PlainText);
  auto* version = new CopyLabel(versionText(), bar);
  version->setAlignment(Qt::AlignHCenter);
  // The version label has no member because its text does not change after this; the bar owns it
  // like the others.
  for (QLabel* label : std::initializer_list<QLabel*>{moveNumberLabel, turnLabel, evaluationLabel, progressLabel,
                                                      threatmateLabel, fileNameLabel, version})
    bar->addWidget(label, 0);
}

// Runs after each statusChanged and once at the end of the constructor. It needs the labels of
// buildStatusBar, and it sets each text and rate on both branches, so that nothing of the previous
// tab remains.
void MainWindow::updateStatusBar() {
  moveNumberLabel->setText(QString::fromUtf8(" %1手 ").arg(viewer->currentMoveNumber()));
  turnLabel->setText(QString::fromUtf8(viewer->currentTurn() == kiv::WHITE ? "後手" : "先手"));
  // True only when the evaluation weights and the progress weights are both there, so one missing
  // file blanks all three figures.
  if (!viewer->evaluationDataLoaded()) {
    // Without the weights files there are no figures to show.
    evaluationLabel->setText(QString::fromUtf8("評価値: no evaluation data"));
    evaluationLabel->setRate(0);
    progressLabel->setText(QString::fromUtf8("進行度: no progress data"));
    progressLabel->setRate(0);
    threatmateLabel->setText(QString::fromUtf8("詰めろ確率: -"));
    threatmateLabel->setRate(0);
  } else {
    int total, opening, midgame, endgame;
    viewer->evaluation(total, opening, midgame, endgame);
    evaluationLabel->setText(
        QString::fromUtf8("評価値: %1 (%2 %3 %4)").arg(total).arg(opening).arg(midgame).arg(endgame));
    // The tint is full from 3000 upwards: a total of 1500 gives the rate 0.5, and -6000 gives -2,
    // which setRate cuts to -1.
    evaluationLabel->setRate(total / 3000.0);
    // The viewer appends exactly three values whatever the tab, so the vector has to start empty,
    // and the indexes 0 to 2 below exist.
    std::vector<int> progress;
    viewer->progress(progress);
    progressLabel->setText(QString::fromUtf8("進行度: %1 %2 %3").arg(progress[0]).arg(progress[1]).arg(progress[2]));
    // 0.0625 is 1/16, the reciprocal of the number of progress steps: step 8 gives the rate 0.5.
    progressLabel->setRate(progress[0] * 0.0625);
    double p, q;
    viewer->threatmateProbabilities(p, q);
    // Both are shown as percentages with three significant digits, so 0.1234 reads 12.3. The tint
    // follows the first one alone.
    threatmateLabel->setText(QString::fromUtf8("詰めろ確率: %1 %2").arg(100 * p, 0, 'g', 3).arg(100 * q, 0, 'g', 3));
    threatmateLabel->setRate(p);
  }
  fileNameLabel->setText(kavrel::gui::visibleText(viewer->currentFileName()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // The base class may leave the event refused; the other windows must then stay open too.
  if (!event->isAccepted()) return;
  // A window without parent (the record analyser) would keep the program
  // running on its own; the dialogs go with the window too.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) w->close();
}

// Checked means flipped, hence the negation: a board seen from sente's side clears the mark.
void MainWindow::updateFlipButton(bool sente) { flipAction->setChecked(!sente); }

void MainWindow::updateEffectButton(bool on) { effectAction->setChecked(on); }
