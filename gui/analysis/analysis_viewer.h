// The analysis tab: the user picks a computer player and limits, the
// player searches the shown position on a worker thread while a progress
// dialog runs, and the tab then shows the search tree and the principal
// variations that the player's hash table holds.
#ifndef KAVREL_GUI_ANALYSIS_ANALYSIS_VIEWER_H
#define KAVREL_GUI_ANALYSIS_ANALYSIS_VIEWER_H

#include "analysis/board_and_list_tab_child.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace kiv::game_playing {
class SearchPlayer;
}
namespace kiv::search {
class SimpleHashRecord;
class SimpleHashTable;
}  // namespace kiv::search
namespace kiv::state {
class NumEffectState;
}

class QProgressDialog;
class QTreeWidget;
class QTreeWidgetItem;
class SearchMoveTree;

class AnalysisViewer : public BoardAndListTabChild {
  Q_OBJECT
 public:
  static const QString PROGRESS_PLAYER;  // "Progress Alpha Beta2"
  static const QString LEARNED_PLAYER;   // "OpenMidEndingEval Alpha Beta2"
  // The window thread looks at the worker this often while it searches.
  static constexpr int POLL_MILLISECONDS = 250;

  explicit AnalysisViewer(QWidget* parent = nullptr, const char* name = nullptr);
  ~AnalysisViewer() override;

  // Asks for the player and limits, then searches; false when the dialog
  // is cancelled or a search is already running.
  bool analyze(const kiv::state::SimpleState& position, const kiv::stl::vector<kiv::Move>& moves);
  // Searches with the kept settings; false only while a search is running.
  bool runSearch(const kiv::state::SimpleState& position, const kiv::stl::vector<kiv::Move>& moves);
  // The table's record of the analysed position after the last search.
  const kiv::search::SimpleHashRecord* rootRecord = nullptr;
  const kiv::search::SimpleHashTable* table() const;
  const kiv::game_playing::SearchPlayer* searchPlayer() const { return player.get(); }
  // A search is running: the tab must neither start another nor be closed.
  bool isSearching() const { return searching; }
  // Some analysis tab is searching.
  static bool anySearching() { return running > 0; }

  void showPrincipalVariations(const kiv::state::NumEffectState& position, const kiv::search::SimpleHashTable& table);

  QSize sizeHint() const override;
  int limit() override;
  SearchMoveTree* searchTree() const { return tree_; }
  QTreeWidget* principalVariations() const { return pvList; }

  // The search settings, in the order of the search dialog.
  QString playerName;
  int playerIndex = 0;
  int depthLimit = 1200;
  int initialDepthLimit = 400;
  int deepeningStep = 200;
  int nodeLimit = 1600000;
  int tableSizeLimit = 5000000;
  int tableRecordLimit = 200;
  int checkmateNodeLimit = 10000000;
  int searchTime = 120;

  // Shows a warning; a message box unless a test replaces it.
  std::function<void(const QString& title, const QString& text)> tell;
  // The progress dialog of the running search (null otherwise), for tests.
  QProgressDialog* progressDialog() const { return progress; }

 public slots:
  QWidget* moveGenerateDialog() override;
  void openMoves(QTreeWidgetItem* item);

 private:
  SearchMoveTree* tree_;
  QTreeWidget* pvList;
  std::unique_ptr<kiv::game_playing::SearchPlayer> player;
  bool searching = false;
  QProgressDialog* progress = nullptr;
  static int running;
};

#endif
