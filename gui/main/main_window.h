// The one top-level window: the tab container, the menus, the navigation
// toolbar and the status bar, kept in step with the current tab.
#ifndef KAVREL_GUI_MAIN_MAIN_WINDOW_H
#define KAVREL_GUI_MAIN_MAIN_WINDOW_H

#include <QtGui/QPixmap>
#include <QtWidgets/QMainWindow>

#include <QtCore/QStringList>

class ClickableLabel;
class CopyLabel;
class CopyRateLabel;
class QAction;
class QLabel;
class Viewer;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The arguments are those of the command line, the program name first.
  explicit MainWindow(const QStringList& arguments, QWidget* parent = nullptr, const char* name = nullptr);

  // The arguments that Qt left of the command line, for the constructor:
  // a file name is kept whole, whatever bytes it holds.
  static QStringList commandLine(int argc, char** argv);

  static QPixmap loadImage(const QString& name);
  // "kavrel (smp) " and the project's version.
  static QString versionText();

  Viewer* tabs() const { return viewer; }
  QLabel* moveNumber() const { return moveNumberLabel; }
  QLabel* turn() const { return turnLabel; }
  ClickableLabel* evaluation() const { return evaluationLabel; }
  CopyRateLabel* progress() const { return progressLabel; }
  CopyRateLabel* threatmate() const { return threatmateLabel; }
  CopyLabel* fileName() const { return fileNameLabel; }
  QAction* flip() const { return flipAction; }
  QAction* effect() const { return effectAction; }

 public slots:
  void updateStatusBar();
  void updateFlipButton(bool sente);
  void updateEffectButton(bool on);

 protected:
  // Closing the window ends the program: every other window closes too.
  void closeEvent(QCloseEvent* event) override;

 private:
  void scanCommandLine(const QStringList& arguments);
  void buildMenus();
  void buildStatusBar();

  Viewer* viewer;
  QLabel* moveNumberLabel;
  QLabel* turnLabel;
  ClickableLabel* evaluationLabel;
  CopyRateLabel* progressLabel;
  CopyRateLabel* threatmateLabel;
  QAction* flipAction;
  QAction* effectAction;
  CopyLabel* fileNameLabel;
};

#endif
