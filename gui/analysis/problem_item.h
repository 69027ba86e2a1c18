// The rows of a judged problem in a tree: the move, its type and, in red,
// the moves whose own verdict failed.
#ifndef KAVREL_GUI_ANALYSIS_PROBLEM_ITEM_H
#define KAVREL_GUI_ANALYSIS_PROBLEM_ITEM_H

#include "analysis/problem.h"

#include <QtWidgets/QTreeWidget>

class ProblemItem : public QTreeWidgetItem {
 public:
  ProblemItem(QTreeWidget* parent, kiv::Move move, int type, bool success);
  ProblemItem(QTreeWidgetItem* parent, kiv::Move move, int type, bool success);

  // Adds the judged rows to tree, a line's later moves below its first.
  static void addRows(QTreeWidget* tree, const ProblemRows& rows);

  const kiv::Move move;
  const int type;
  const bool success;

 private:
  void init();
};

#endif
