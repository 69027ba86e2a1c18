/*
 * Turns judged rows into tree items, level by level: each row becomes an item under its parent and
 * its children follow below it.
 */
#include "analysis/problem_item.h"

#include "board/move_text.h"

#include <QtGui/QBrush>
#include <QtGui/QColor>

namespace {

// An item made with a parent attaches itself and is deleted by the tree, so no pointer is kept.
// The recursion ends at a row without children.
void addBelow(ProblemItem* parent, const ProblemRows& rows) {
  for (const ProblemRow& row : rows) addBelow(new ProblemItem(parent, row.move, row.type, row.success), row.children);
}

}  // namespace

ProblemItem::ProblemItem(QTreeWidget* parent, kiv::Move move, int type, bool success)
    : QTreeWidgetItem(parent), move(move), type(type), success(success) {
  init();
}

ProblemItem::ProblemItem(QTreeWidgetItem* parent, kiv::Move move, int type, bool success)
    : QTreeWidgetItem(parent), move(move), type(type), success(success) {
  init();
}

void ProblemItem::init() {
  setText(0, kavrel::gui::moveText(move));
  // A type that is neither good nor bad leaves the column empty.
  setText(1, type == ProblemMove::GOOD_MOVE  ? QStringLiteral("GOOD")
             : type == ProblemMove::BAD_MOVE ? QStringLiteral("BAD")
                                             : QString());
  if (!success) setForeground(0, QBrush(QColor(QStringLiteral("red"))));
}

void ProblemItem::addRows(QTreeWidget* tree, const ProblemRows& rows) {
  for (const ProblemRow& row : rows) addBelow(new ProblemItem(tree, row.move, row.type, row.success), row.children);
}
