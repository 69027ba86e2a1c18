// The evaluations stored in a record's comments drawn over the whole game:
// the first player's values and the second player's as two lines, with a
// cursor on the move the record tab shows. Clicking or Ctrl+F / Ctrl+B
// picks a move, and the record tab follows.
#ifndef KAVREL_GUI_ANALYSIS_DUAL_EVALUATION_GRAPH_H
#define KAVREL_GUI_ANALYSIS_DUAL_EVALUATION_GRAPH_H

#include "record/record.h"

#include <QtCore/QRect>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <vector>

class DualEvaluationDialog;
class KifuViewer;

class DualEvaluationGraph : public QWidget {
  Q_OBJECT
 public:
  explicit DualEvaluationGraph(QWidget* parent = nullptr, const char* name = nullptr);

  void setValues(const std::vector<kiv::record::AnalysisInfo>& values) { values_ = values; }
  const std::vector<kiv::record::AnalysisInfo>& values() const { return values_; }
  int index() const { return index_; }
  void setIndex(int index);

  // Height of value v on the first player's line (blue) and the second
  // player's (red) in a graph k pixels high, 0 at the top.
  static int blueY(int v, int k);
  static int redY(int v, int k);

 public slots:
  void forward();
  void backward();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void select(int index);
  int xOf(int i) const;

  std::vector<kiv::record::AnalysisInfo> values_;
  int index_ = 0;
  DualEvaluationDialog* dialog;
};

class DualEvaluationDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DualEvaluationDialog(QWidget* parent = nullptr, const char* name = nullptr);

  void setValues(const std::vector<kiv::record::AnalysisInfo>& values) { graph_->setValues(values); }
  DualEvaluationGraph* graph() const { return graph_; }

  // Opens a graph of tab's evaluations whenever the tab asks for one; the
  // graph and the tab follow each other's shown move.
  static void serve(KifuViewer* tab);
  static DualEvaluationDialog* openFor(KifuViewer* tab);

 signals:
  void selected(int index);

 public slots:
  void setIndex(int index) { graph_->setIndex(index); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  DualEvaluationGraph* graph_;
};

#endif
