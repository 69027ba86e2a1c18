/*
 * Fills one table widget in two shapes: a 9 by 9 board of values per piece, or a small titled
 * table of a model's numbers. The show methods go through showValues or showNumbers, which empty
 * the table first and then show or hide the button panel. The panel's buttons take no position of
 * their own: they recompute from panel->state, which setPosition and showValues replace. Figures
 * that cannot be computed appear as "n/a".
 */
#include "debug/eval_debug_detail.h"

#include "debug/debug_support.h"
#include "debug/eval_debug_model.h"
#include "eval/endgame_eval.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

using Info = kiv::eval::ProgressEvalDebugInfo;

EvalDebugDetailAttackDefensePanel::EvalDebugDetailAttackDefensePanel(QWidget* parent) : QWidget(parent) {
  attackButton = new QPushButton(QStringLiteral("&Attack"), this);
  defenseButton = new QPushButton(QStringLiteral("&Defense"), this);
  attackDefenseButton = new QPushButton(QStringLiteral("Attack Defens&e"), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(attackButton);
  layout->addWidget(defenseButton);
  layout->addWidget(attackDefenseButton);
  // The stretch takes the spare height and keeps the buttons together at the top.
  layout->addStretch(1);
}

EvalDebugDetail::EvalDebugDetail(QWidget* parent, const char* name) : QWidget(parent) {
  if (name) setObjectName(QString::fromLatin1(name));
  table = new QTableWidget(this);
  panel = new EvalDebugDetailAttackDefensePanel(this);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(table, 0);
  layout->addWidget(panel, 0);
  connect(panel->attackButton, &QPushButton::clicked, this, &EvalDebugDetail::showAttack);
  connect(panel->defenseButton, &QPushButton::clicked, this, &EvalDebugDetail::showDefense);
  connect(panel->attackDefenseButton, &QPushButton::clicked, this, &EvalDebugDetail::showAttackDefense);
  // Stays hidden until showValues puts up a board, the one view its buttons apply to.
  panel->hide();
}

void EvalDebugDetail::clear() {
  // QTableWidget::clear drops items and headers but keeps the dimensions, so both counts are set
  // to 0 too. The panel is left as it is, visible or not.
  table->clear();
  table->setRowCount(0);
  table->setColumnCount(0);
}

void EvalDebugDetail::setPosition(const kiv::state::SimpleState& position) { panel->state = position; }

void EvalDebugDetail::showValues(const kiv::state::SimpleState& position, const kiv::eval::BoardValueTable& values) {
  clear();
  table->setRowCount(9);
  table->setColumnCount(9);
  // The values are measured against the kings, so without both on the board each piece gets "n/a"
  // in its cell.
  const bool available = kavrel::gui::hasBothKings(position);
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = position.pieceOf(n);
    if (!p.isPiece() || !p.square().isOnBoard()) continue;
    const QString text = available ? tr("%1").arg(values[n]) : kavrel::gui::notAvailable();
    // Files run from right to left as on a printed board: x 7, y 6 goes to row 5, column 2, and x
    // 9, y 1 to the top left cell.
    table->setItem(p.square().y() - 1, 9 - p.square().x(), new QTableWidgetItem(text));
  }
  panel->show();
  // The button slots pass panel->state itself as the position, so it must not be changed before
  // the loop above has read it.
  panel->state = position;
  table->resizeColumnsToContents();
}

void EvalDebugDetail::showEndgame(const kiv::state::SimpleState& position) {
  kiv::eval::BoardValueTable values;
  kiv::eval::EndgameEval::valuesBySquare(position, values.values);
  showValues(position, values);
}

namespace {

// Sums, for every piece, the table entries of the kings that `own` selects:
// the other side's king (attack) or its own (defence).
kiv::eval::BoardValueTable kingTableValues(const kiv::state::SimpleState& position,
                                           const kiv::eval::EndgameEval::Table& table, bool own) {
  kiv::eval::BoardValueTable out;
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = position.pieceOf(n);
    if (!p.isPiece()) continue;
    for (kiv::Player kingOwner : {kiv::BLACK, kiv::WHITE}) {
      const kiv::Piece king = position.kingPiece(kingOwner);
      // Lets through one king at most for each piece. For a black piece with own false, the black
      // king gives true != false and is skipped, while the white king gives false != false and is
      // added; with own true it is the reverse.
      if (!king.isPiece() || !king.square().isOnBoard() || (kingOwner == p.owner()) != own) continue;
      // The index order is king square, king's owner, piece square, piece type. Pieces off the
      // board are not skipped here, but showValues has no cell for them.
      out[n] += table[king.square().index()][kiv::playerToIndex(kingOwner)][p.square().index()][p.ptype()];
    }
  }
  return out;
}

}  // namespace

kiv::eval::BoardValueTable EvalDebugDetail::attackValues(const kiv::state::SimpleState& position) {
  return kingTableValues(position, kiv::eval::EndgameEval::attackTable, false);
}

kiv::eval::BoardValueTable EvalDebugDetail::defenseValues(const kiv::state::SimpleState& position) {
  return kingTableValues(position, kiv::eval::EndgameEval::defenseTable, true);
}

// The combined view takes its values from EndgameEval::valuesBySquare, not from adding
// attackValues to defenseValues.
void EvalDebugDetail::showAttackDefense() { showEndgame(panel->state); }

void EvalDebugDetail::showAttack() { showValues(panel->state, attackValues(panel->state)); }

void EvalDebugDetail::showDefense() { showValues(panel->state, defenseValues(panel->state)); }

void EvalDebugDetail::showNumbers(int rows, std::initializer_list<const char*> titles) {
  clear();
  table->setRowCount(rows);
  // The titles decide the column count, so a caller must pass one for every column it writes, an
  // empty one where no title is wanted.
  table->setColumnCount(static_cast<int>(titles.size()));
  QStringList labels;
  for (const char* t : titles) labels << tr(t);
  table->setHorizontalHeaderLabels(labels);
  panel->hide();
}

void EvalDebugDetail::setNumber(const EvalDebugModel& model, int row, int column, int value) {
  const QString text = model.available() ? tr("%1").arg(value) : kavrel::gui::notAvailable();
  table->setItem(row, column, new QTableWidgetItem(text));
}

void EvalDebugDetail::showProgressDependent(const EvalDebugModel& model) {
  showNumbers(1, {"King8 Attack", "Pin"});
  setNumber(model, 0, 0, model.info[Info::KING_SAFETY]);
  setNumber(model, 0, 1, model.info[Info::PIN]);
  table->resizeColumnsToContents();
}

void EvalDebugDetail::showMinorPieces(const EvalDebugModel& model) {
  showNumbers(1, {"Pawn", "Lance", "Knight", "Gold"});
  // Relies on four consecutive Info entries from PAWN_TERM on, in the order of the titles above;
  // reordering either puts numbers under the wrong title.
  for (int i = 0; i < 4; ++i) setNumber(model, 0, i, model.info[Info::PAWN_TERM + i]);
  table->resizeColumnsToContents();
}

void EvalDebugDetail::showProgressIndependent(const EvalDebugModel& model) {
  showNumbers(1, {"Mobility", "Two Rooks", "Knight CHeck", "Rook Rank", "King Enter", "Middle King"});
  // The same reliance on order, for six entries starting at MOBILITY.
  for (int i = 0; i < 6; ++i) setNumber(model, 0, i, model.info[Info::MOBILITY + i]);
  table->resizeColumnsToContents();
}

void EvalDebugDetail::showProgressBonus(const EvalDebugModel& model) {
  // Row 0 is White and row 1 is Black. Column 2 stays empty as a gap before column 3, which holds
  // the formula with its numbers above and its result below.
  showNumbers(2, {"Danger", "Defense", "", ""});
  table->setVerticalHeaderLabels({tr("WHITE"), tr("BLACK")});
  const int e8 = model.info[Info::BLACK_THREAT], e9 = model.info[Info::BLACK_DEFENSE];
  const int e10 = model.info[Info::WHITE_THREAT], e11 = model.info[Info::WHITE_DEFENSE];
  setNumber(model, 0, 0, e10);
  setNumber(model, 0, 1, e11);
  setNumber(model, 1, 0, e8);
  setNumber(model, 1, 1, e9);
  const QString formula = tr("%1 - %2 / 2 - %3 + %4 / 2").arg(e10).arg(e11).arg(e8).arg(e9);
  table->setItem(0, 3, new QTableWidgetItem(model.available() ? formula : kavrel::gui::notAvailable()));
  // Each defence is halved on its own in integer arithmetic, which drops the fraction: 100 - 31 /
  // 2 - 80 + 21 / 2 is 100 - 15 - 80 + 10 = 15.
  setNumber(model, 1, 3, e10 - e11 / 2 - e8 + e9 / 2);
  table->resizeColumnsToContents();
}
