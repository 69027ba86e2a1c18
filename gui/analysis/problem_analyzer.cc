/*
 * Steps through a folder of problem files, showing each one on a plain board or, once searched, in
 * an embedded analysis tab. Only one of the two is in view after a problem is shown or judged, and
 * the tab's queries about position, turn and moves go to that one. The file names and their
 * verdicts are parallel lists with one shared index for the current problem. A folder has to be
 * opened first; after that each analysis reads the file again, searches its position, judges the
 * answer and stores a verdict, which the result dialog and the saved table read.
 */
#include "analysis/problem_analyzer.h"

#include "analysis/analysis_viewer.h"
#include "tabs/window_front.h"
#include "analysis/board_and_list_tab_child.h"
#include "analysis/problem.h"
#include "analysis/problem_item.h"
#include "board/board.h"
#include "board/move_text.h"
#include "network/prompts.h"
#include "record/file_name.h"
#include "record/save_file.h"

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QTreeWidget>

namespace {

// A file name as HTML character data: shown as elsewhere (visibleText),
// the markup characters escaped, and every character beyond Latin-1 as a
// character reference, so that the 8-bit table loses no file name.
QByteArray htmlText(const QString& name) {
  // Going through whole code points keeps a character outside the 16-bit range as one reference
  // instead of two surrogate halves. For example U+3042 becomes "&#12354;", while U+00E9 stays the
  // single byte E9.
  QByteArray out;
  for (char32_t c : kavrel::gui::visibleText(name).toUcs4()) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x100)
          out += static_cast<char>(c);
        else
          out += "&#" + QByteArray::number(static_cast<uint>(c)) + ';';
    }
  }
  return out;
}

// Verdict words for the saved table; unlike listVerdict, a problem not analyzed yet gets a visible
// "-" instead of an empty text.
const char* tableVerdict(int result) {
  switch (result) {
    case ProblemAnalyzer::SUCCESS: return "Good";
    case ProblemAnalyzer::FAILURE: return "Bad";
    case ProblemAnalyzer::PROBLEM_ERROR: return "Error";
    default: return "-";
  }
}

QString listVerdict(int result) {
  switch (result) {
    case ProblemAnalyzer::SUCCESS: return QStringLiteral("Success");
    case ProblemAnalyzer::FAILURE: return QStringLiteral("Failure");
    case ProblemAnalyzer::PROBLEM_ERROR: return QStringLiteral("Error");
    default: return QString();
  }
}

}  // namespace

ProblemAnalyzer::ProblemAnalyzer(QWidget* parent, const char* name) : TabChild(parent, name) {
  // The problem's side scrolls when the tab is short, so that the list and
  // its buttons stay in view.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* problemSide = new QWidget(scroll);
  board = new kavrel::gui::Board(kiv::state::SimpleState(kiv::state::HIRATE), problemSide);
  board->allowMoves = false;
  analysisViewer = new AnalysisViewer(problemSide);
  resultTree = new QTreeWidget(this);
  resultTree->setHeaderLabels({QStringLiteral("Move"), QStringLiteral("Type")});
  resultTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Rows stay in the file's order until a column header is clicked.
  resultTree->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Turning sorting on sorts at once by the header's indicator column, so the indicator must
  // already be at -1 here or the rows would lose the file's order.
  resultTree->setSortingEnabled(true);
  resultTree->setRootIsDecorated(true);
  searchButton = new QPushButton(QStringLiteral("Search"), this);
  nextButton = new QPushButton(QStringLiteral("Next"), this);
  prevButton = new QPushButton(QStringLiteral("Prev"), this);
  showProblemButton = new QPushButton(QStringLiteral("Show Problem"), this);
  commentView = new QTextBrowser(problemSide);

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  auto* right = new QVBoxLayout(problemSide);
  right->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(left, 0);
  // The scroll area takes ownership of problemSide. Its layout has to exist by now, which is why
  // right is created above, although its widgets are added only afterwards.
  scroll->setWidget(problemSide);
  layout->addWidget(scroll, 1);
  left->addWidget(resultTree, 0);
  left->addWidget(searchButton, 0);
  left->addWidget(nextButton, 0);
  left->addWidget(prevButton, 0);
  left->addWidget(showProblemButton, 0);
  right->addWidget(board, 0);
  right->addWidget(analysisViewer, 1);
  right->addWidget(commentView, 0);

  connect(searchButton, &QPushButton::clicked, this, &ProblemAnalyzer::analyzeOne);
  connect(nextButton, &QPushButton::clicked, this, &ProblemAnalyzer::next);
  connect(prevButton, &QPushButton::clicked, this, &ProblemAnalyzer::prev);
  connect(showProblemButton, &QPushButton::clicked, this, &ProblemAnalyzer::showProblem);
  // The embedded tab's changes are passed on as this tab's own signal, so a listener needs to
  // connect to the ProblemAnalyzer only. The empty qOverload picks the signal without arguments.
  connect(analysisViewer, qOverload<>(&BoardTabChild::statusChanged), this, &ProblemAnalyzer::statusChanged);

  chooseDirectory = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Choose directory wih problems"), start,
                                             QFileDialog::ShowDirsOnly);
  };
  chooseSaveFile = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save result"), QString(), QStringLiteral("HTML (*.html)"));
  };
  askOverwrite = [this](const QString& text) { return prompts::askBox(this, QStringLiteral("Overwrite?"), text); };
  tell = [this](const QString& title, const QString& text) {
    prompts::showBox(this, prompts::Kind::WARNING, title, text);
  };
  // The tab starts with the analysis tab in view. analysisHidden asks for an explicit hide() and
  // not for visibility, so it answers correctly even while the whole tab is not on screen.
  board->hide();
}

ProblemAnalyzer::~ProblemAnalyzer() = default;

// ---------------------------------------------------------------- tab operations
bool ProblemAnalyzer::analysisHidden() const { return analysisViewer->isHidden(); }

void ProblemAnalyzer::forward() { analysisViewer->forward(); }
void ProblemAnalyzer::backward() { analysisViewer->backward(); }
void ProblemAnalyzer::toInitialState() { analysisViewer->toInitialState(); }
void ProblemAnalyzer::toLastState() { analysisViewer->toLastState(); }
// While the problem is shown, the figures and the dialogs are the problem's:
// its position, no move played.
int ProblemAnalyzer::moveNumber() const { return analysisHidden() ? 0 : analysisViewer->moveNumber(); }
kiv::Player ProblemAnalyzer::turn() const { return analysisHidden() ? board->state.turn() : analysisViewer->turn(); }

const kiv::state::SimpleState& ProblemAnalyzer::getState() {
  return analysisHidden() ? board->state : analysisViewer->getState();
}

void ProblemAnalyzer::toggleOrientation() {
  if (analysisHidden())
    board->flip();
  else
    analysisViewer->toggleOrientation();
}

// With the problem in view, moves is left as the caller passed it, since nothing has been played
// from the problem's position.
kiv::state::SimpleState ProblemAnalyzer::getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) {
  if (analysisHidden()) return board->state;
  return analysisViewer->getStateAndMovesToCurrent(moves);
}

// Gives the bare file name, without the directory. The result is a null string when no folder is
// open and also after a run through the last problem, which leaves current equal to files.size().
QString ProblemAnalyzer::getFilename() {
  return current >= 0 && current < files.size() ? files[current] : QString();
}

QWidget* ProblemAnalyzer::moveGenerateDialog() {
  if (analysisHidden()) return BoardTabChild::showMoveGenerateDialog(board->state, {}, this);
  return analysisViewer->moveGenerateDialog();
}

bool ProblemAnalyzer::isSearching() const { return analysisViewer->isSearching(); }

// ---------------------------------------------------------------- problems
QString ProblemAnalyzer::pathOf(int index) const { return kavrel::gui::joinFileName(directory, files[index]); }

bool ProblemAnalyzer::openProblemDirectory() {
  const QString chosen = chooseDirectory(directory);
  // A null string means the question was cancelled; the problems already open stay as they are.
  if (chosen.isNull()) return false;
  QString alike;
  const QString folder = kavrel::gui::fileNameFromQt(chosen, &alike);
  if (!alike.isEmpty()) {
    tell(QStringLiteral("Analyze Problems"),
         kavrel::gui::visibleText(QStringLiteral("Cannot read the problems of %1: %2").arg(chosen, alike)));
    // The refusal comes before any member is changed, so the earlier folder, its files and its
    // verdicts remain in use.
    return false;
  }
  directory = folder;
  files = kavrel::gui::folderEntries(directory, {".xml"});
  if (files.isEmpty()) return false;
  current = 0;
  // results must have the same length as files: viewResult, resultTable and analyzeOne index it
  // with a position in files and make no check of their own.
  results.assign(files.size(), NOT_ANALYZED);
  showProblem();
  return true;
}

void ProblemAnalyzer::showComment(const Problem& problem) {
  // Plain text: a comment is the file's words, not markup; shown escaped
  // and cut as every text from a file.
  QString text = problem.comment;
  // The two-argument arg fills both places in one pass, so a "%2" inside the error text is not
  // taken for a placeholder. The error stands before the comment, which is still shown.
  if (problem.hasError()) text = QStringLiteral("This problem cannot be judged: %1\n\n%2").arg(problem.error, text);
  commentView->setPlainText(kavrel::gui::shownLines(text.trimmed()));
}

// Reads the file again on every call, so a change on disk shows up the next time. The rows of an
// earlier search are cleared, but the stored verdict stays. The analysis tab is hidden before
// statusChanged is emitted, so that a listener asking for the turn or the position gets the
// board's answer.
void ProblemAnalyzer::showProblem() {
  if (current < 0 || current >= files.size()) return;
  const Problem problem = Problem::fromFile(pathOf(current));
  resultTree->clear();
  board->setState(problem.state);
  board->show();
  analysisViewer->hide();
  showComment(problem);
  emit statusChanged();
}

void ProblemAnalyzer::next() {
  // With no files the right side is -1, as the size is signed, and the function returns as it does
  // at the last problem.
  if (current >= files.size() - 1) return;
  ++current;
  showProblem();
  emit statusChanged();
}

// After a run through the last problem current is one past the end, and this brings it back to the
// last file.
void ProblemAnalyzer::prev() {
  if (current <= 0) return;
  --current;
  showProblem();
  emit statusChanged();
}

void ProblemAnalyzer::chooseProblem() {
  auto* dialog = new ProblemSelectDialog(files, this);
  if (dialog->exec() == QDialog::Accepted) {
    // The row serves directly as an index into files because the dialog adds the names in that
    // order and does not sort them. It is -1 when no row is current.
    const int chosen = dialog->list->currentRow();
    if (chosen >= 0 && chosen != current) {
      current = chosen;
      showProblem();
    }
  }
  delete dialog;
}

// Judges the current problem and returns true when a verdict was stored, which includes
// PROBLEM_ERROR. False means that there is no current problem or that the search did not complete;
// the old verdict then stays, and analyzeAll ends its run.
bool ProblemAnalyzer::analyzeOne() {
  if (current < 0 || current >= files.size()) return false;
  Problem problem = Problem::fromFile(pathOf(current));
  // The engine searches positions with both kings only.
  if (!problem.hasError() && !hasBothKings(problem.state))
    problem.error = QStringLiteral("the position needs both kings for a search");
  if (problem.hasError()) {
    // Nothing to search: the verdict says so, and a run over all problems goes on.
    resultTree->clear();
    board->setState(problem.state);
    board->show();
    analysisViewer->hide();
    showComment(problem);
    results[current] = PROBLEM_ERROR;
    return true;
  }
  const kiv::stl::vector<kiv::Move> none;
  // The first search goes through analyze and later ones through runSearch. The flag is set only
  // after a search has succeeded, so an analyze that returned false is tried again on the next
  // call.
  const bool searched = searchParametersSet ? analysisViewer->runSearch(problem.state, none)
                                            : analysisViewer->analyze(problem.state, none);
  if (!searched) return false;
  searchParametersSet = true;
  // From here on analysisHidden() is false, so the tab's move number, turn and position come from
  // the searched tab.
  board->hide();
  analysisViewer->show();
  showComment(problem);
  resultTree->clear();
  ProblemRows rows;
  // rootRecord may be null when the table holds nothing for the position; judge accepts that. The
  // rows can go at the end of the function, since the tree items take their values from them.
  const bool success = problem.judge(rows, analysisViewer->rootRecord);
  ProblemItem::addRows(resultTree, rows);
  resultTree->expandAll();
  results[current] = success ? SUCCESS : FAILURE;
  return true;
}

void ProblemAnalyzer::analyzeAll() {
  // Clearing the flag sends the first problem of the run through analyze; once that succeeds, the
  // rest go through runSearch.
  searchParametersSet = false;
  // Quit, a terminate signal or the close button closes the window that
  // holds the tab (and the progress dialog, which stops one search only):
  // then the run ends too, so that the program can.
  const QPointer<QWidget> holder = window();
  // A window that was not visible at the start must not count as closed, or the run would end
  // after its first problem.
  const bool shown = holder->isVisible();
  // The run begins at the current problem, and analyzeOne ends it by returning false past the last
  // file. With five files and current at 2, the files 2, 3 and 4 are judged, and the fourth call
  // finds current at 5 and stops the loop.
  for (qsizetype n = 0; n < files.size(); ++n) {
    if (!analyzeOne()) break;
    ++current;
    if (shown && (!holder || !holder->isVisible())) break;
  }
}

void ProblemAnalyzer::resetSearchParameters() { searchParametersSet = false; }

void ProblemAnalyzer::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* first = menu.addAction(QStringLiteral("Reset Search Parameters"), this, &ProblemAnalyzer::resetSearchParameters);
  menu.addAction(QStringLiteral("Choose Next Problem"), this, &ProblemAnalyzer::chooseProblem);
  menu.addAction(QStringLiteral("View the result"), this, &ProblemAnalyzer::viewResult);
  menu.addAction(QStringLiteral("Save the result"), this, &ProblemAnalyzer::saveResult);
  menu.addAction(QStringLiteral("Analyze All"), this, &ProblemAnalyzer::analyzeAll);
  // Passing the first action opens the menu with that entry at the pointer. exec returns only when
  // the menu closes, so the menu can live on the stack.
  menu.exec(event->globalPos(), first);
}

// ---------------------------------------------------------------- verdicts
void ProblemAnalyzer::viewResult() {
  auto* dialog = new QDialog(this);
  auto* layout = new QVBoxLayout(dialog);
  auto* list = new QTreeWidget(dialog);
  list->setRootIsDecorated(false);
  list->setHeaderLabels({QStringLiteral("Problem"), QStringLiteral("Result")});
  list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  list->setSortingEnabled(true);
  list->sortByColumn(0, Qt::AscendingOrder);
  // The items take the texts as they are now; a dialog left open does not follow later verdicts.
  for (qsizetype i = 0; i < files.size(); ++i)
    new QTreeWidgetItem(list, {kavrel::gui::shownText(files[i]), listVerdict(results[i])});
  layout->addWidget(list);
  auto* ok = new QPushButton(QStringLiteral("&OK"), dialog);
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  kavrel::gui::showInFront(dialog);
  dialog->resize(layout->sizeHint());
}

// Builds one row per file in the order of files, whatever has been analyzed so far, such as
// "<tr><td>a.xml</td><td>Good</td></tr>". Only the file name needs escaping, as the verdicts are
// fixed words.
QByteArray ProblemAnalyzer::resultTable() const {
  QByteArray out = "<table>\n";
  for (qsizetype i = 0; i < files.size(); ++i)
    out += "<tr><td>" + htmlText(files[i]) + "</td><td>" + tableVerdict(results[i]) + "</td></tr>\n";
  return out + "</table>\n";
}

void ProblemAnalyzer::saveResult() {
  const QString chosen = chooseSaveFile();
  if (chosen.isNull()) return;
  QString alike;
  // name is used for every file operation and shown only in messages; the two may differ, so they
  // must not be swapped.
  const QString name = kavrel::gui::fileNameFromQt(chosen, &alike), shown = kavrel::gui::visibleText(name);
  if (!alike.isEmpty()) {
    tell(QStringLiteral("Save result"), QStringLiteral("Cannot write %1: %2").arg(shown, kavrel::gui::visibleText(alike)));
    return;
  }
  // The question is asked only when the file exists, and a refusal leaves that file untouched.
  if (kavrel::gui::fileExists(name) && !askOverwrite(QStringLiteral("File %1 exists, overwrite?").arg(shown))) return;
  QString reason;
  if (!kavrel::gui::saveWholeFile(name, resultTable(), reason))
    tell(QStringLiteral("Save result"), QStringLiteral("Cannot write %1: %2").arg(shown, kavrel::gui::visibleText(reason)));
}

// ---------------------------------------------------------------- choosing a problem
ProblemSelectDialog::ProblemSelectDialog(const QStringList& files, QWidget* parent, const char* name)
    : QDialog(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  list = new QListWidget(this);
  for (const QString& file : files) list->addItem(kavrel::gui::shownText(file));
  layout->addWidget(list);
  auto* buttons = new QHBoxLayout();
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A double click makes its row current before it accepts, so chooseProblem reads the right row
  // just as it does after OK.
  connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(layout->sizeHint());
}
