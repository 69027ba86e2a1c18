// The record tab: the board, the move list with consumed times, the players
// and header lines, each player's time up to the shown move, the evaluation
// stored with it and its comment.  The user may play a variation of their
// own from any shown position; it is shown but never stored.
#ifndef KAVREL_GUI_TABS_KIFU_VIEWER_H
#define KAVREL_GUI_TABS_KIFU_VIEWER_H

#include "record/kifu_file.h"
#include "record/record_cursor.h"
#include "tabs/board_tab_child.h"
#include "tabs/move_list.h"

#include <memory>
#include <vector>

class QListWidget;
class QTextBrowser;
class QTimer;
class QTreeWidget;

class KifuViewer : public BoardTabChild {
  Q_OBJECT
 public:
  KifuViewer(QWidget* parent = nullptr, const char* name = nullptr);
  ~KifuViewer() override;

  void forward() override;
  void backward() override;
  void toInitialState() override;
  void toLastState() override;
  int moveNumber() const override { return cursor_.index() + 1; }
  kiv::state::SimpleState getStateAndMovesToCurrent(kiv::stl::vector<kiv::Move>& moves) override;
  QString getFilename() override { return fileName; }
  QWidget* moveGenerateDialog() override;
  kiv::Move nextMove() override { return cursor_.nextMove(); }

  // Shows a record file and takes it; opening the tab's own file again keeps
  // it. A file that cannot be read is reported (loadFailed) and deleted,
  // and the shown record stays: false.
  bool open(KifuFile* file);
  void setState(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves,
                const std::vector<int>& times);
  void setState(const kiv::state::SimpleState& state, const kiv::stl::vector<kiv::Move>& moves);
  KifuFile* kifuFile() const { return file.get(); }
  void watchFile(bool on);
  bool watching() const;
  // The record's starting position and its moves, as the move list holds them.
  const kiv::state::SimpleState& recordStart() const { return cursor_.initialState(); }
  kiv::stl::vector<kiv::Move> recordMoves() const;
  const std::vector<kiv::record::AnalysisInfo>& analysisValues() const { return analysisInfos; }

  // The time column text: " 1 分 15 秒".
  static QString timeText(int seconds);
  // Seconds spent by a player on the record moves up to the shown one.
  int consumedTime(kiv::Player player) const { return cursor_.consumedTime(player); }

  int currentIndex() const { return cursor_.index(); }
  int userMoveCount() const { return cursor_.variationLength(); }
  // The shown record, ply and variation.
  const RecordCursor& cursor() const { return cursor_; }
  MoveList* moves() const { return moveList; }
  QListWidget* infos() const { return infoList; }
  QTreeWidget* times() const { return timeView; }
  QListWidget* evaluations() const { return evalList; }
  QTextBrowser* comment() const { return commentBrowser; }

 signals:
  void stateReset();
  void indexUpdate(int);
  // A record file could not be opened.
  void loadFailed(const QString& fileName, const QString& reason);
  // What the file watch has to say, once per cause (a watched file that
  // cannot be read and why); an empty text once the file reads again.
  void watchMessage(const QString& text);
  // The record's evaluation graph should open (the graph's windows answer it).
  void evalGraphWanted();

 public slots:
  void updateIndex(int i);
  void openEvalGraph(bool force);
  void boardMoved(kiv::Move move);
  void updateTime();
  void reloadFile();

 private:
  // Shows record move i (no variation) on the board.
  void showIndex(int i);
  // Shows the cursor's position on the board.
  void showCurrent();
  void selectCurrentLine();
  void clear();

  MoveList* moveList;
  QListWidget* infoList;
  QTreeWidget* timeView;
  QListWidget* evalList;
  QTextBrowser* commentBrowser;
  QTimer* watchTimer;
  RecordCursor cursor_;
  std::vector<QString> comments;
  std::vector<kiv::record::AnalysisInfo> analysisInfos;
  QString fileName;
  std::unique_ptr<KifuFile> file;
  // The reason the watched file last failed for, already said.
  QString watchFailure;
  bool ignoreBoardMoves;
};

#endif
