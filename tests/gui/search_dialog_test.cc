// The search parameters dialog: the values it opens with, "Default" and
// "Reset", clamping to the boxes' ranges, its texts and layout, and how it
// is accepted or rejected.
#include "analysis/search_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <memory>
#include <vector>

namespace {

// The nine values in the dialog's order.
struct Values {
  // All fields are ints filled by position, so two swapped values would still compile. The order
  // must stay the same here, in the constants, in open() and in shown().
  int player, depth, initialDepth, step, nodes, tableSize, tableRecord, checkmateNodes, seconds;
};

// What the "Default" button must bring, whatever the dialog was opened with; player 0 is the first
// entry of the list.
const Values kDefaults{0, 1200, 400, 200, 1600000, 5000000, 200, 10000000, 120};
const QStringList kPlayers{"progress", "learned", "random"};

// The dialog has no parent and is not shown; the unique_ptr owns it. The player is an index into
// the given list, so 2 selects "random" in kPlayers.
std::unique_ptr<SearchDialogImpl> open(const Values& v, const QStringList& players = kPlayers) {
  return std::make_unique<SearchDialogImpl>(players, v.player, v.depth, v.initialDepth, v.step, v.nodes,
                                            v.tableSize, v.tableRecord, v.checkmateNodes, v.seconds);
}

// What the form shows, read as the caller reads it.
Values shown(const SearchDialogImpl& d) {
  // Read from the boxes themselves, so a value the box has clamped comes back clamped. The order
  // must follow the fields of Values.
  return {d.searchPlayerComboBox->currentIndex(), d.depthLimitBox->value(), d.initialDepthLimitBox->value(),
          d.deepningStepBox->value(), d.nodeLimitBox->value(), d.tableSizeLimitBox->value(),
          d.tableRecordLimitBox->value(), d.checkmateNodeLimitBox->value(), d.searchTimeBox->value()};
}

// Compared field by field, so that a failure names the value that differs.
void expectShows(const SearchDialogImpl& d, const Values& e) {
  const Values s = shown(d);
  EXPECT_EQ(s.player, e.player);
  EXPECT_EQ(s.depth, e.depth);
  EXPECT_EQ(s.initialDepth, e.initialDepth);
  EXPECT_EQ(s.step, e.step);
  EXPECT_EQ(s.nodes, e.nodes);
  EXPECT_EQ(s.tableSize, e.tableSize);
  EXPECT_EQ(s.tableRecord, e.tableRecord);
  EXPECT_EQ(s.checkmateNodes, e.checkmateNodes);
  EXPECT_EQ(s.seconds, e.seconds);
}

// Values unlike the defaults in every field.
const Values kGiven{2, 3000, 600, 100, 250000, 700000, -3, 5000, 30};

TEST(SearchDialog, OpensWithTheGivenValuesAndPlayers) {
  auto d = open(kGiven);
  expectShows(*d, kGiven);
  // Checked first, as the loop below reads three entries.
  ASSERT_EQ(d->searchPlayerComboBox->count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d->searchPlayerComboBox->itemText(i), kPlayers[i]);
  EXPECT_EQ(d->searchPlayerComboBox->currentText(), "random");
  // The form alone leaves the checkmate box at 0.
  SearchDialogImpl blank({}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(blank.checkmateNodeLimitBox->value(), 0);
}

TEST(SearchDialog, DefaultAndResetRestoreTheirValues) {
  auto d = open(kGiven);
  // Edits by hand, then "Default": the defaults, whatever was typed.
  d->depthLimitBox->setValue(77);
  // Three kinds of edit are made by hand, and none of them may survive the click on "Default".
  d->checkmateNodeLimitBox->setValue(1);
  d->searchPlayerComboBox->setCurrentIndex(1);
  QTest::mouseClick(d->defaultButton, Qt::LeftButton);
  expectShows(*d, kDefaults);
  // "Reset" after "Default" brings back what the dialog was opened with.
  QTest::mouseClick(d->resetButton, Qt::LeftButton);
  // "Reset" goes back to the constructor's values and not to those before "Default": the depth is
  // 3000 again, not the 77 set by hand.
  expectShows(*d, kGiven);
  // And again after further edits.
  d->tableRecordLimitBox->setValue(-10);
  // Both edits lie inside their ranges, so the boxes really change and "Reset" has something to
  // undo.
  d->searchTimeBox->setValue(1);
  QTest::mouseClick(d->resetButton, Qt::LeftButton);
  expectShows(*d, kGiven);
  QTest::mouseClick(d->defaultButton, Qt::LeftButton);
  expectShows(*d, kDefaults);
}

// Each case goes through the constructor and then through "Reset", because both ways of filling
// the boxes must end at the same clamped values.
TEST(SearchDialog, ValuesOutsideTheRangesClamp) {
  struct Case {
    // The player stays 0 in all cases; only the spin boxes are tried here.
    Values given, expected;
  };
  // Each upper case goes just past or well past its limit, as 401 becomes 400 and 200000 becomes
  // 100000. The checkmate limit is the exception: its maximum is already the largest int, so
  // 2147483647 stays.
  const std::vector<Case> cases = {
      // Below: only the table record limit goes negative, down to -10.
      {{0, -1, -400, -1, -5, -10000, -20, -1, -60}, {0, 0, 0, 0, 0, 0, -10, 0, 0}},
      {{0, -1, -1, -1, -1, -1, -10, -1, -1}, {0, 0, 0, 0, 0, 0, -10, 0, 0}},
      // Above.
      {{0, 100001, 200000, 10001, 1000000000, 2000000000, 401, 2147483647, 1201},
       {0, 100000, 100000, 10000, 999999999, 999999999, 400, 2147483647, 1200}},
      // At the limits, unchanged.
      {{0, 100000, 0, 10000, 999999999, 0, 400, 0, 1200}, {0, 100000, 0, 10000, 999999999, 0, 400, 0, 1200}},
  };
  for (const Case& c : cases) {
    auto d = open(c.given);
    expectShows(*d, c.expected);
    // "Default" moves the boxes away first, so "Reset" has work to do: a record limit given as 401
    // shows 400, then 200, then 400 again.
    QTest::mouseClick(d->defaultButton, Qt::LeftButton);
    QTest::mouseClick(d->resetButton, Qt::LeftButton);
    expectShows(*d, c.expected);
  }
  // Typed entries clamp in the same way.
  auto d = open(kGiven);
  // setValue() moves a value outside the range to the nearest limit, so -20 gives -10 here but 0
  // in the node box below.
  d->tableRecordLimitBox->setValue(-20);
  EXPECT_EQ(d->tableRecordLimitBox->value(), -10);
  d->nodeLimitBox->setValue(-20);
  EXPECT_EQ(d->nodeLimitBox->value(), 0);
}

TEST(SearchDialog, FormTextsRangesAndSteps) {
  auto d = open(kDefaults);
  EXPECT_EQ(d->objectName(), "SearchDialog");
  EXPECT_EQ(d->windowTitle(), "Search");
  // The dialog has not been shown, so this is the size the form sets, before a window system can
  // change it.
  EXPECT_EQ(d->size(), QSize(559, 270));
  EXPECT_FALSE(d->isModal());
  // One row for each label and spin box pair. The buddy flag is true just where the label has an
  // ampersand, since the label's shortcut moves the focus to its buddy.
  struct Box {
    const char* label;
    const char* labelText;
    const char* box;
    int minimum, maximum, step;
    bool buddy;
  };
  const std::vector<Box> boxes = {
      {"textLabel1", "Depth Limit", "depthLimitBox", 0, 100000, 200, false},
      {"textLabel2", "Initial Depth Limit", "initialDepthLimitBox", 0, 100000, 200, false},
      {"textLabel3", "Deepning Step", "deepningStepBox", 0, 10000, 1, false},
      {"textLabel4", "Node Limit", "nodeLimitBox", 0, 999999999, 10000, false},
      {"textLabel5", "Table Size Limit", "tableSizeLimitBox", 0, 999999999, 10000, false},
      {"textLabel6", "Table Record Limit", "tableRecordLimitBox", -10, 400, 1, false},
      {"textLabel7", "Search &Time", "searchTimeBox", 0, 1200, 1, true},
      {"textLabel1_2", "&Checkmate Node Limit", "checkmateNodeLimitBox", 0, 2147483647, 100000, true},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.box);
    // The lookup goes by object name and type together and gives null if either differs, so it
    // must be checked before the pointers are used.
    auto* label = d->findChild<QLabel*>(b.label);
    auto* box = d->findChild<QSpinBox*>(b.box);
    ASSERT_TRUE(label && box);
    EXPECT_EQ(label->text(), b.labelText);
    EXPECT_FALSE(label->wordWrap());
    // A label without a shortcut must have no buddy at all, not merely a different one.
    EXPECT_EQ(label->buddy(), b.buddy ? box : nullptr);
    EXPECT_EQ(box->minimum(), b.minimum);
    EXPECT_EQ(box->maximum(), b.maximum);
    EXPECT_EQ(box->singleStep(), b.step);
  }
  struct Button {
    const char* name;
    const char* text;
    const char* shortcut;
  };
  for (const Button& b : std::vector<Button>{{"defaultButton", "Default", ""},
                                            {"resetButton", "Reset", ""},
                                            {"okButton", "&OK", "Alt+O"},
                                            {"cancelButton", "&Cancel", "Alt+C"}}) {
    auto* button = d->findChild<QPushButton*>(b.name);
    ASSERT_TRUE(button) << b.name;
    EXPECT_EQ(button->text(), b.text);
    // The shortcut comes from the ampersand in the text: "&OK" gives Alt+O and "&Cancel" gives
    // Alt+C.
    EXPECT_EQ(button->shortcut(), QKeySequence(b.shortcut));
  }
  // The default button is the one that Enter presses in a dialog.
  EXPECT_TRUE(d->okButton->isDefault());
  // A name given by the caller is kept.
  SearchDialogImpl named({}, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, "mine");
  EXPECT_EQ(named.objectName(), "mine");
}

TEST(SearchDialog, RowsHoldTheirWidgetsInOrder) {
  auto d = open(kDefaults);
  auto* outer = d->findChild<QVBoxLayout*>("vboxLayout1");
  ASSERT_TRUE(outer);
  // Object names in layout order, with "-" for an item that holds no widget, such as a stretch
  // between buttons.
  const std::vector<std::vector<QString>> rows = {
      {"searchPlayerComboBox", "-"},
      {"textLabel1", "depthLimitBox", "textLabel2", "initialDepthLimitBox", "textLabel3", "deepningStepBox"},
      {"textLabel4", "nodeLimitBox", "-"},
      {"textLabel5", "tableSizeLimitBox", "textLabel6", "tableRecordLimitBox"},
      {"textLabel7", "searchTimeBox", "-"},
      {"textLabel1_2", "checkmateNodeLimitBox", "-"},
      {"defaultButton", "resetButton", "-", "okButton", "cancelButton"},
  };
  // The counts are compared before any item is fetched, because itemAt() returns null beyond the
  // end.
  ASSERT_EQ(outer->count(), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    // layout() is null for an item that is a widget or a spacer, so the assertion below shows that
    // each entry of the outer layout is a row.
    QLayout* row = outer->itemAt(static_cast<int>(r))->layout();
    ASSERT_TRUE(row);
    ASSERT_EQ(row->count(), static_cast<int>(rows[r].size())) << r;
    for (size_t i = 0; i < rows[r].size(); ++i) {
      QLayoutItem* item = row->itemAt(static_cast<int>(i));
      // An item without a widget is read as "-", so a spacer in the wrong place fails just as a
      // misplaced widget does.
      EXPECT_EQ(item->widget() ? item->widget()->objectName() : QString("-"), rows[r][i]) << r << " " << i;
    }
  }
}

TEST(SearchDialog, OkAcceptsAndCancelEscapeAndCloseReject) {
  auto d = open(kGiven);
  EXPECT_EQ(d->metaObject()->className(), QString("SearchDialogImpl"));
  EXPECT_EQ(d->qt_metacast("SearchDialogImpl"), static_cast<void*>(d.get()));
  // With two base classes, the form part can lie at another address than the dialog. The cast to
  // Ui::SearchDialog comes before the one to void, so that the adjusted address is compared.
  EXPECT_EQ(d->qt_metacast("Ui::SearchDialog"), static_cast<void*>(static_cast<Ui::SearchDialog*>(d.get())));

  // Run modally as the caller runs it.
  QTimer::singleShot(0, d.get(), [&] { QTest::mouseClick(d->okButton, Qt::LeftButton); });
  // exec() blocks until the dialog ends, so the click had to be queued beforehand; it runs inside
  // the dialog's own event loop.
  EXPECT_EQ(d->exec(), 1);
  EXPECT_FALSE(d->isVisible());
  QTimer::singleShot(0, d.get(), [&] { QTest::keyClick(d.get(), Qt::Key_Escape); });
  // Escape ends the same dialog object with 0, though its previous run was accepted.
  EXPECT_EQ(d->exec(), 0);

  d->show();
  QTest::mouseClick(d->cancelButton, Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_FALSE(d->isVisible());

  // The cancel click has left the result at Rejected. Setting it to Accepted first means that the
  // value checked below must come from the Escape key.
  d->setResult(QDialog::Accepted);
  d->show();
  QTest::keyClick(d.get(), Qt::Key_Escape);
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_FALSE(d->isVisible());

  // Set again for the same reason, this time to show that closing the window rejects.
  d->setResult(QDialog::Accepted);
  d->show();
  // The dialog has to be visible here, since closing one that is already hidden would not reject
  // it.
  d->close();
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_FALSE(d->isVisible());
}

}  // namespace
