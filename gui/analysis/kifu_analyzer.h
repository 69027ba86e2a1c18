// The record analyser: every position of a game record searched in turn by
// the progress-evaluation player, and what it would have played there, its
// value and the depth reached, shown as a line graph and as a list.
#ifndef KAVREL_GUI_ANALYSIS_KIFU_ANALYZER_H
#define KAVREL_GUI_ANALYSIS_KIFU_ANALYZER_H

#include "board/move_vector_type.h"
#include "state/simple_state.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace kiv::game_playing {
class SearchPlayer;
}
namespace kiv::search {
class SimpleHashRecord;
}

// What the search found for the position before one record move.
struct AnalyzeResult {
  kiv::Move recordMove;
  // The best move of the position's record; MOVE_INVALID without a record.
  kiv::Move computedMove;
  // The record's lower bound; 0 without a record or without a lower bound.
  int value = 0;
  // The record's lower limit; -1 without a record.
  int depth = -1;
  // False when the position has a record but the record holds no lower bound.
  bool hasValue = true;

  // The entry for a record move whose position has this record (null: none).
  static AnalyzeResult of(kiv::Move recordMove, const kiv::search::SimpleHashRecord* record);
};

// The values as a line, 4 pixels a move, 0 on the middle grey line and
// 20000 per 100 pixels, with y growing downwards.
class EvaluationGraph : public QWidget {
 public:
  explicit EvaluationGraph(QWidget* parent = nullptr, const char* name = nullptr);
  void setResults(const std::vector<AnalyzeResult>& r);
  const std::vector<AnalyzeResult>& results() const { return results_; }
  // The line's y at a value.
  static int yOf(int value) { return value / 200 + 200; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<AnalyzeResult> results_;
};

// One row of the list; every sort keeps the rows in move order.
class AnalyzeItem : public QTreeWidgetItem {
 public:
  // number: 1 for the first move.
  AnalyzeItem(QTreeWidget* list, int number, const AnalyzeResult& result);
  int number() const { return number_; }
  bool operator<(const QTreeWidgetItem& other) const override;

 private:
  int number_;
};

class KifuAnalyzer : public QDialog {
 public:
  static constexpr int DEFAULT_SECONDS_PER_MOVE = 5;

  KifuAnalyzer(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves,
               QWidget* parent = nullptr, const char* name = nullptr);
  ~KifuAnalyzer() override;

  // A new analyser without parent, shown and analysing at once; it frees
  // itself once closed.
  static KifuAnalyzer* open(const kiv::state::SimpleState& initial, const kiv::stl::vector<kiv::Move>& moves);

  // Searches the position before each record move in record order, the
  // player on a worker thread while the window shows the progress and an
  // "Abort" button; each move's row and point appear as soon as its search
  // ends, and the window can be looked at meanwhile. True when every move
  // was analysed; false when the user stopped or closed the window or a
  // search failed (the moves analysed until then stay shown).
  bool analyze();
  bool isAnalyzing() const { return running; }
  // Seconds each position is searched (0: one second).
  void setSecondsPerMove(int seconds) { secondsPerMove = seconds; }
  int secondsPerMoveSetting() const { return secondsPerMove; }

  const std::vector<AnalyzeResult>& results() const { return results_; }
  QTabWidget* tabs() const { return tabs_; }
  EvaluationGraph* graph() const { return graph_; }
  QTreeWidget* list() const { return list_; }
  QPushButton* abortButton() const { return abort_; }
  QProgressBar* progressBar() const { return progress_; }
  // Some analyser is analysing.
  static bool anyAnalyzing() { return analyzing > 0; }

  // How a failure reaches the user; a message box unless replaced.
  std::function<void(const QString& title, const QString& text)> tell;

 protected:
  // The player of one analysis, with its default settings.
  virtual std::unique_ptr<kiv::game_playing::SearchPlayer> createPlayer() const;
  // Closing the window while it analyses stops the analysis.
  void done(int result) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void showProgress(bool shown);

  kiv::state::SimpleState initial;
  kiv::stl::vector<kiv::Move> moves;
  std::vector<AnalyzeResult> results_;
  QTabWidget* tabs_;
  EvaluationGraph* graph_;
  QTreeWidget* list_;
  QLabel* progressLabel;
  QProgressBar* progress_;
  QPushButton* abort_;
  int secondsPerMove = DEFAULT_SECONDS_PER_MOVE;
  bool running = false;
  bool stopRequested = false;
  static int analyzing;
};

#endif
