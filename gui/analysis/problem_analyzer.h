// The "Problem Analyze" tab: the XML problems of one directory, shown one
// at a time on a board with their comment, each searched with an embedded
// analysis tab and judged against its expected moves; the verdicts are
// shown in a dialog or saved as an HTML table.
#ifndef KAVREL_GUI_ANALYSIS_PROBLEM_ANALYZER_H
#define KAVREL_GUI_ANALYSIS_PROBLEM_ANALYZER_H

#include "tabs/tab_child.h"

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <functional>
#include <vector>

class AnalysisViewer;
class Problem;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace kavrel::gui {
class Board;
}

class ProblemAnalyzer : public TabChild {
  Q_OBJECT
 public:
  // The verdict kept for each problem file.
  enum Result { NOT_ANALYZED = 0, SUCCESS = 1, FAILURE = 2, PROBLEM_ERROR = 3 };

  explicit ProblemAnalyzer(QWidget* parent = nullptr, const char* name = nullptr);
  ~ProblemAnalyzer() override;

  // Asks for a directory and lists its "*.xml" files; false when the
  // question was cancelled or the directory holds none.
  bool openProblemDirectory();

  void forward() override;
  void backward() override;
  void toInitialState() override;
  void toLastState() override;
  int moveNumber() const override;
  kiv::Player turn() const override;
  const kiv::state::SimpleState& getState() override;
  void toggleOrientation() override;
  kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) override;
  QString getFilename() override;
  QWidget* moveGenerateDialog() override;

  // The embedded analysis tab is searching: the tab must not be closed.
  bool isSearching() const;

  // The HTML table of the verdicts, one row per problem file.
  QByteArray resultTable() const;

  const QStringList& problemFiles() const { return files; }
  const std::vector<int>& verdicts() const { return results; }
  int currentIndex() const { return current; }
  AnalysisViewer* analysisTab() const { return analysisViewer; }
  kavrel::gui::Board* boardWidget() const { return board; }
  QTreeWidget* resultsTree() const { return resultTree; }
  QTextBrowser* comments() const { return commentView; }

  // The questions and warnings of the tab; dialogs unless a test replaces them.
  std::function<QString(const QString& start)> chooseDirectory;
  std::function<QString()> chooseSaveFile;
  std::function<bool(const QString& text)> askOverwrite;
  std::function<void(const QString& title, const QString& text)> tell;

 signals:
  void statusChanged();

 public slots:
  bool analyzeOne();
  void next();
  void prev();
  void showProblem();
  void resetSearchParameters();
  void chooseProblem();
  void viewResult();
  void saveResult();
  void analyzeAll();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool analysisHidden() const;
  QString pathOf(int index) const;
  void showComment(const Problem& problem);

  kavrel::gui::Board* board;
  AnalysisViewer* analysisViewer;
  QTreeWidget* resultTree;
  QPushButton* searchButton;
  QPushButton* nextButton;
  QPushButton* prevButton;
  QPushButton* showProblemButton;
  QTextBrowser* commentView;
  QString directory;
  QStringList files;
  int current = 0;
  bool searchParametersSet = false;
  std::vector<int> results;
};

// The list of problem files to pick the next problem from.
class ProblemSelectDialog : public QDialog {
 public:
  ProblemSelectDialog(const QStringList& files, QWidget* parent = nullptr, const char* name = nullptr);
  QListWidget* list;
};

#endif
