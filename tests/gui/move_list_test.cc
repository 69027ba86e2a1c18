// The move list: lines built from a record, lines appended one by one, and
// the moves and times it keeps.
#include "tabs/move_list.h"

#include "board/move_text.h"
#include "gui_test_util.h"
#include "state/num_effect_state.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace kiv;

namespace {

using gui_test::csaMoves;

QString line(const MoveList& list, int i) { return list.item(i)->text(); }

}  // namespace

TEST(MoveList, EmptyAfterConstructionAndAfterAnEmptyRecord) {
  MoveList list;
  EXPECT_EQ(0, list.size());
  EXPECT_EQ(0, list.count());
  list.setState(state::SimpleState(state::HIRATE), {}, {}, {});
  EXPECT_EQ(0, list.size());
  EXPECT_EQ(0, list.count());
  EXPECT_EQ(MOVE_INVALID, list.moveAt(0));
  EXPECT_EQ(0, list.timeAt(0));
  EXPECT_EQ(MOVE_INVALID, list.moveAt(static_cast<unsigned>(-1)));
}

TEST(MoveList, LinesFromARecord) {
  const std::vector<Move> moves = csaMoves({"+7776FU", "-3334FU", "+8822UM", "-3122GI"});
  const state::SimpleState initial(state::HIRATE);
  MoveList list;
  list.setState(initial, moves, {0, 0, 0, 0}, {QString(), QStringLiteral("note"), QString()});
  ASSERT_EQ(4, list.count());
  ASSERT_EQ(4, list.size());
  // Each line: number, the position-aware kanji text, no time column.
  state::NumEffectState s(initial);
  Move previous = MOVE_INVALID;
  for (int i = 0; i < 4; ++i) {
    const QString expected = QString::asprintf("%3d  ", i + 1) + kavrel::gui::ki2MoveText(moves[i], s, previous) +
                             (i == 1 ? QStringLiteral("*") : QString());
    EXPECT_EQ(expected, line(list, i)) << i;
    s.makeMove(moves[i]);
    previous = moves[i];
    EXPECT_EQ(moves[i], list.moveAt(i));
  }
  // The recapture on the previous move's square uses the same-square mark.
  EXPECT_TRUE(line(list, 3).contains(QString::fromUtf8("同"))) << line(list, 3).toStdString();
  EXPECT_FALSE(line(list, 0).contains(QString::fromUtf8("同")));
  EXPECT_TRUE(line(list, 0).startsWith(QStringLiteral("  1  ")));
}

TEST(MoveList, TimeColumnOnlyWhenSomeTimeIsSet) {
  const std::vector<Move> moves = csaMoves({"+7776FU", "-3334FU", "+2726FU"});
  MoveList list;
  list.setState(state::SimpleState(state::HIRATE), moves, {0, 12}, {});
  // One non-zero time: every line shows its time, 0 for a move without one.
  EXPECT_TRUE(line(list, 0).endsWith(QStringLiteral("      0"))) << line(list, 0).toStdString();
  EXPECT_TRUE(line(list, 1).endsWith(QStringLiteral("     12"))) << line(list, 1).toStdString();
  EXPECT_TRUE(line(list, 2).endsWith(QStringLiteral("      0")));
  EXPECT_EQ(12, list.timeAt(1));
  EXPECT_EQ(0, list.timeAt(2));
  list.setState(state::SimpleState(state::HIRATE), moves, {0, 0, 0}, {});
  EXPECT_FALSE(line(list, 1).endsWith(QStringLiteral(" 0")));
}

TEST(MoveList, ATimeBeyondTheColumnIsShownAsSuch) {
  // No move takes eleven days, or less than no time: such a time is said to
  // be out of range, and the column keeps its six places.
  const std::vector<Move> moves = csaMoves({"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+2625FU"});
  const std::vector<int> times = {2147483647, -2147483647 - 1, 999999, -99999, 1000000};
  MoveList list;
  list.setState(state::SimpleState(state::HIRATE), moves, times, {});
  const char* const shown[] = {" >999999", " <-99999", " 999999", " -99999", " >999999"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(line(list, i).endsWith(QString::fromLatin1(shown[i]))) << line(list, i).toStdString();
    EXPECT_EQ(times[i], list.timeAt(i));
  }
  list.appendMove(csaMoves({"+7776FU", "-3334FU", "+2726FU", "-8384FU", "+2625FU", "-8485FU"})[5], 2000000000);
  EXPECT_TRUE(line(list, 5).endsWith(QStringLiteral(" >999999"))) << line(list, 5).toStdString();
}

TEST(MoveList, NumbersWidenPastThreeDigits) {
  // Kings walking up and down give any number of moves.
  std::vector<Move> moves;
  state::SimpleState s(state::HIRATE);
  const char* walk[4] = {"+5958OU", "-5152OU", "+5859OU", "-5251OU"};
  for (int i = 0; i < 1000; ++i) {
    const Move m = record::csa::strToMove(walk[i % 4], s);
    moves.push_back(m);
    s.makeMove(m);
  }
  MoveList list;
  list.setState(state::SimpleState(state::HIRATE), moves, {}, {});
  EXPECT_TRUE(line(list, 9).startsWith(QStringLiteral(" 10  ")));
  EXPECT_TRUE(line(list, 99).startsWith(QStringLiteral("100  ")));
  EXPECT_TRUE(line(list, 999).startsWith(QStringLiteral("1000  ")));
}

TEST(MoveList, SpecialMovesAreListedButNotPlayed) {
  // A resignation or a win declaration inside the list must not disturb the
  // text of the moves after it.
  const std::vector<Move> plain = csaMoves({"+7776FU", "-3334FU", "+8822UM"});
  std::vector<Move> withSpecial = {plain[0], MOVE_INVALID, plain[1], MOVE_DECLARE_WIN, plain[2]};
  MoveList a, b;
  a.setState(state::SimpleState(state::HIRATE), plain, {}, {});
  b.setState(state::SimpleState(state::HIRATE), withSpecial, {}, {});
  ASSERT_EQ(5, b.count());
  EXPECT_EQ(line(a, 2).mid(5), line(b, 4).mid(5));
  EXPECT_TRUE(line(b, 1).contains(QStringLiteral("INVALID")));
  EXPECT_EQ(MOVE_DECLARE_WIN, b.moveAt(3));
}

TEST(MoveList, AppendedLinesLookLikeARecordsWithTheirOwnTimes) {
  MoveList list;
  const std::vector<Move> moves = csaMoves({"+7776FU", "-3334FU", "+8822UM", "-3122GI"});
  list.appendMove(moves[0], 12);
  list.appendMove(Move::PASS(WHITE), 0);
  EXPECT_EQ(2, list.size());
  EXPECT_EQ(12, list.timeAt(0));
  EXPECT_EQ(0, list.timeAt(1));
  EXPECT_EQ(moves[0], list.moveAt(0));
  const state::NumEffectState start(state::SimpleState(state::HIRATE));
  EXPECT_EQ(QStringLiteral("  1  ") + kavrel::gui::ki2MoveText(moves[0], start, MOVE_INVALID) +
                QStringLiteral("     12"),
            line(list, 0));
  EXPECT_TRUE(line(list, 1).startsWith(QString::fromUtf8("  2  △パス")));
  EXPECT_TRUE(line(list, 1).endsWith(QStringLiteral("      0")));

  // A game shown from its 16th move on numbers its moves from there; an
  // appended recapture is written in its position.
  MoveList later;
  state::SimpleState after2(state::HIRATE);
  after2.makeMove(moves[0]);
  after2.makeMove(moves[1]);
  later.setState(after2, {moves[2]}, {3}, {}, 16);
  later.appendMove(moves[3], 5);
  EXPECT_TRUE(line(later, 0).startsWith(QStringLiteral(" 16  ")));
  EXPECT_TRUE(line(later, 1).startsWith(QStringLiteral(" 17  ")));
  EXPECT_TRUE(line(later, 1).contains(QString::fromUtf8("同"))) << line(later, 1).toStdString();
  EXPECT_TRUE(line(later, 1).endsWith(QStringLiteral("      5")));
  EXPECT_EQ(5, later.timeAt(1));
}

TEST(MoveList, SelectionAndTheSelectedSignal) {
  MoveList list;
  list.setState(state::SimpleState(state::HIRATE), csaMoves({"+7776FU", "-3334FU", "+2726FU"}), {}, {});
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QSignalSpy spy(&list, &MoveList::selected);
  list.setSelected(1, true);
  EXPECT_TRUE(list.item(1)->isSelected());
  EXPECT_EQ(1, list.currentRow());
  list.ensureCurrentVisible();
  list.setSelected(2, true);
  EXPECT_FALSE(list.item(1)->isSelected());
  list.setSelected(7, true);  // no such line: nothing happens
  QTest::keyClick(list.viewport(), Qt::Key_Return);
  QTest::keyClick(&list, Qt::Key_Return);
  ASSERT_GE(spy.count(), 1);
  EXPECT_EQ(2, spy.last().at(0).toInt());
}
