// The tab container: five fixed tabs and any extra ones; every menu command
// becomes a call on the current tab or on one of the fixed tabs.
#ifndef KAVREL_GUI_MAIN_VIEWER_H
#define KAVREL_GUI_MAIN_VIEWER_H

#include "board/move_vector_type.h"
#include "state/simple_state.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <string>
#include <vector>

class AnalysisViewer;
class RecordPath;
enum class RecordKind;
class BoardEditor2;
class CheckmateViewer;
class KifuFile;
class KifuViewer;
class NetworkViewer;
class QuiescenceViewer;
class TabChild;

class Viewer : public QTabWidget {
  Q_OBJECT
 public:
  Viewer(QWidget* parent = nullptr, const char* name = nullptr);

  // Openers: the record goes to the fixed record tab, which becomes current.
  // False when the record could not be read; the person has been told why.
  bool openCsaFile(const std::string& path);
  bool openKi2File(const std::string& path);
  bool openKakinokiFile(const std::string& path);
  bool openKisenFile(const std::string& path, int index);
  // Opens a file by its name as File > Open does once a name is chosen.
  void openFileNamed(const QString& name);
  // The name filters File > Open adds to its dialog's own.
  static QStringList openFilters();
  void selectIndex(int index);

  int currentMoveNumber() const;
  kiv::Player currentTurn() const;
  // Total, opening, midgame and endgame.
  void evaluation(int& total, int& opening, int& midgame, int& endgame) const;
  // The evaluation and progress weights were loaded from the data home.
  bool evaluationDataLoaded() const;
  void progress(std::vector<int>& out) const;
  void threatmateProbabilities(double& model, double& rule) const;
  QString currentFileName() const;

  KifuViewer* recordTab() const { return kifuViewer; }
  BoardEditor2* editorTab() const { return boardEditor; }
  TabChild* currentTab() const;

  // Seams for the dialogs, so that the commands run without a person.
  using Warner = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
  using FileAsker = std::function<QString(QWidget* parent)>;
  static void setWarner(Warner w);
  static void setOpenFileAsker(FileAsker a);
  static void setSaveFileAsker(FileAsker a);
  // Names and reasons in `text` may come from a file or a server: the
  // warning shows them escaped, as plain text.
  static void warn(QWidget* parent, const QString& title, const QString& text);
  // The message box of a warning, over the parent's window once that is up.
  static void showWarning(QWidget* parent, const QString& title, const QString& text);

 signals:
  void statusChanged();
  void orientationChanged(bool sente);
  void effectChanged(bool on);
  // A note for the status bar; an empty text takes the last one away.
  void statusMessage(const QString& text);

 public slots:
  void open();
  void nextFile();
  void prevFile();
  void watchFile(bool enable);
  void openUrl();
  void hirate();
  void network();
  void view();
  void viewInNewTab();
  void forward();
  void backward();
  void toInitialState();
  void toLastState();
  void analyze();
  void analyzeInNewTab();
  void analyzeProblems();
  void checkmateSearch();
  void altCheckmateSearch();
  void checkmateSimulation();
  void ntesukiSearch();
  void quiescenceSearch();
  void quiescenceSearchHalf();
  void piecePairDialog();
  void moveGenerateDialog();
  void toggleOrientation();
  void saveMovesToCurrent();
  void exportCurrent();
  void copy();
  void copyBoardAndMoves();
  void setOrientation(bool gote);
  void enableEffect(bool on);
  void kifuAnalyze();
  void openEvalGraph();
  void editState();
  void evalDebug();
  void testEvalDebug();
  void closeTab();
  void notifyOrientation(int index);
  void notifyEffect(int index);
  void chatReceived();
  void chatDisplayed();

 private slots:
  void reportLoadFailure(const QString& fileName, const QString& reason);

 private:
  void analyzePosition(bool newTab);
  template <class Dialog>
  void openFollowingDialog();
  // False when no game was opened (the person has been told why, or
  // chose none).
  bool chooseKisenGame(const RecordPath& file);
  // Opens the file with the reader of its kind (not UNKNOWN); false when
  // nothing was opened.
  bool openOfKind(const RecordPath& file, RecordKind kind);
  QString askSaveFileName();
  bool writeFile(const QString& name, const std::string& text);
  bool openRecord(class KifuFile* file);
  KifuFile* readableNeighbour(KifuFile* file, bool next);

  AnalysisViewer* analysisViewer;
  CheckmateViewer* checkmateViewer;
  QuiescenceViewer* quiescenceViewer;
  KifuViewer* kifuViewer;
  NetworkViewer* networkViewer;
  BoardEditor2* boardEditor;
  bool chatPending;
};

#endif
