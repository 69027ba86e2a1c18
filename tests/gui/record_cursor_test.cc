// The record a tab shows, without any widget: stepping, the user's
// variation, the shown position and the consumed times; and the record kind
// chosen from a file name.
#include "record/record_cursor.h"

#include "gui_test_util.h"
#include "misc/text_encoding.h"
#include "record/csa_notation.h"
#include "record/file_name.h"
#include "record/kifu_file.h"
#include "record/kisen.h"
#include "state/simple_state.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace kiv;

namespace {

using gui_test::csaMoves;

// The oracle: the initial position with the moves played one by one.
state::SimpleState played(const std::vector<Move>& moves) {
  state::SimpleState s(state::HIRATE);
  for (Move m : moves) s.makeMove(m);
  return s;
}

class RecordCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    moves = csaMoves({"+7776FU", "-3334FU", "+8822UM", "-3122GI"});
    cursor.setRecord(state::SimpleState(state::HIRATE), moves, {3, 5, 7, 11});
  }
  std::vector<Move> moves;
  RecordCursor cursor;
};

TEST_F(RecordCursorTest, StepsThroughTheRecordWithinItsEnds) {
  EXPECT_EQ(cursor.index(), -1);
  EXPECT_FALSE(cursor.backward());
  EXPECT_EQ(cursor.nextMove(), moves[0]);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(cursor.forward());
    EXPECT_EQ(cursor.index(), i);
    EXPECT_TRUE(cursor.shownState() == played({moves.begin(), moves.begin() + i + 1}));
  }
  EXPECT_FALSE(cursor.forward());
  EXPECT_EQ(cursor.nextMove(), MOVE_INVALID);
  EXPECT_TRUE(cursor.backward());
  EXPECT_EQ(cursor.index(), 2);
  cursor.toInitial();
  EXPECT_EQ(cursor.index(), -1);
  cursor.toLast();
  EXPECT_EQ(cursor.index(), 3);
}

TEST_F(RecordCursorTest, SelectionIsClampedToTheRecord) {
  const struct {
    int asked, shown;
  } cases[] = {{2, 2}, {-1, -1}, {-7, -1}, {4, 3}, {100, 3}};
  for (const auto& c : cases) {
    cursor.select(c.asked);
    EXPECT_EQ(cursor.index(), c.shown) << c.asked;
  }
  RecordCursor empty;
  empty.select(5);
  EXPECT_EQ(empty.index(), -1);
}

TEST_F(RecordCursorTest, TheRecordMoveAdvancesAndAnyOtherMoveStartsAVariation) {
  cursor.play(moves[0]);
  EXPECT_EQ(cursor.index(), 0);
  EXPECT_EQ(cursor.variationLength(), 0);

  const std::vector<Move> other = csaMoves({"+7776FU", "-8384FU", "+2726FU"});
  cursor.play(other[1]);
  // The record's next move, played after the variation began, is part of it.
  cursor.play(other[2]);
  EXPECT_EQ(cursor.index(), 0);
  EXPECT_EQ(cursor.variationLength(), 2);
  EXPECT_TRUE(cursor.shownState() == played(other));
  EXPECT_EQ(cursor.movesToCurrent(), other);

  // Back takes the variation off first, then the record moves.
  EXPECT_TRUE(cursor.backward());
  EXPECT_EQ(cursor.variationLength(), 1);
  EXPECT_TRUE(cursor.backward());
  EXPECT_EQ(cursor.variationLength(), 0);
  EXPECT_EQ(cursor.index(), 0);
  cursor.play(other[1]);
  ASSERT_TRUE(cursor.forward());
  EXPECT_EQ(cursor.variationLength(), 0);
  EXPECT_EQ(cursor.index(), 1);
}

// Before any record is given, the cursor is the even game without moves:
// a variation played on it is shown from there, and taken back to it.
TEST(RecordCursorUnset, IsTheEvenGame) {
  RecordCursor fresh;
  EXPECT_TRUE(fresh.initialState() == played({}));
  EXPECT_TRUE(fresh.shownState() == played({}));
  const std::vector<Move> variation = csaMoves({"+7776FU", "-3334FU"});
  for (Move m : variation) fresh.play(m);
  EXPECT_TRUE(fresh.shownState() == played(variation));
  EXPECT_TRUE(fresh.backward());
  EXPECT_TRUE(fresh.shownState() == played({variation[0]}));
  EXPECT_TRUE(fresh.backward());
  EXPECT_TRUE(fresh.shownState() == played({}));
  fresh.clear();
  EXPECT_TRUE(fresh.initialState() == played({}));
}

TEST_F(RecordCursorTest, ConsumedTimeCountsEachSidesMovesUpToTheShownOne) {
  EXPECT_EQ(cursor.consumedTime(BLACK), 0);
  cursor.select(2);
  EXPECT_EQ(cursor.consumedTime(BLACK), 3 + 7);
  EXPECT_EQ(cursor.consumedTime(WHITE), 5);
  EXPECT_EQ(cursor.timeAt(9), 0);
  EXPECT_EQ(cursor.moveAt(-1), MOVE_INVALID);
}

TEST_F(RecordCursorTest, AMoveThePositionCannotHoldIsPassedOver) {
  std::vector<Move> broken = moves;
  broken.insert(broken.begin() + 1, broken[0]);  // the pawn is no longer on 77
  cursor.setRecord(state::SimpleState(state::HIRATE), broken, {});
  cursor.toLast();
  EXPECT_TRUE(cursor.shownState() == played(moves));
  EXPECT_EQ(cursor.timeAt(0), 0);
}

TEST(RecordKind, ChosenFromTheSuffixInAnyCase) {
  QTemporaryDir dir;
  const QString kakinoki = dir.filePath(QStringLiteral("k.kif"));
  {
    QFile f(kakinoki);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# ---- Kifu for Windows V7 ----\n手合割：平手\n");
  }
  const struct {
    QString name;
    RecordKind kind;
  } cases[] = {
      {QStringLiteral("a.csa"), RecordKind::CSA},       {QStringLiteral("X.CSA"), RecordKind::CSA},
      {QStringLiteral("a.Ki2"), RecordKind::KI2},       {QStringLiteral("a.KIFU"), RecordKind::KAKINOKI},
      {kakinoki, RecordKind::KAKINOKI},                 {QStringLiteral("/no/such.KIF"), RecordKind::KISEN},
      {QStringLiteral("db.KPF"), RecordKind::KISEN},    {QStringLiteral("a.txt"), RecordKind::UNKNOWN},
      {QStringLiteral("csa"), RecordKind::UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(recordKindOf(RecordPath::fromName(c.name)), c.kind) << c.name.toStdString();
}

// A ".kif" that can be no Kisen database, by its size or its bytes, is a
// Kakinoki record whatever its first line, and reads as one; a database is
// still one.
TEST(RecordKind, AKifThatIsNoKisenDatabaseIsAKakinokiRecord) {
  QTemporaryDir dir;
  const auto write = [&dir](const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  };
  const auto shiftJis = [](const std::string& utf8) {
    return QByteArray::fromStdString(record::eucJpToShiftJis(misc::utf8ToEucJp(utf8)));
  };
  const std::string head = "手数----指手---------消費時間--\n";
  const std::string moves = "   1 ７六歩(77)   ( 0:00/00:00:00)\n   2 ３四歩(33)   ( 0:00/00:00:00)\n";
  const char* const firstLines[] = {"\n",         "# a comment\n", "*a comment\n", "上手：甲\n", "下手：乙\n",
                                    "後手の持駒：なし\n", "備考：x\n",      "",            " 先手：甲\n"};
  for (const char* first : firstLines) {
    const QString name = write("record.kif", shiftJis(first + head + moves));
    SCOPED_TRACE(first);
    EXPECT_EQ(recordKindOf(RecordPath::fromName(name)), RecordKind::KAKINOKI);
    KakinokiFile file(name);
    EXPECT_TRUE(file.load()) << file.errorMessage().toStdString();
    EXPECT_EQ(file.moves().size(), 2u);
  }
  // A long record, and one that is no record, are refused as Kakinoki
  // records, for what they hold.
  const QString longer = write("longer.kif", shiftJis("*" + std::string(600, 'x') + "\n" + head + moves +
                                                       "   3 ７七歩(77)   ( 0:00/00:00:00)\n"));
  EXPECT_EQ(recordKindOf(RecordPath::fromName(longer)), RecordKind::KAKINOKI);
  KakinokiFile bad(longer);
  EXPECT_FALSE(bad.load());
  EXPECT_NE(bad.errorMessage().indexOf(QStringLiteral("illegal move at line 5")), -1) << bad.errorMessage().toStdString();
  EXPECT_EQ(recordKindOf(RecordPath::fromName(write("text.kif", QByteArray(512, 'x')))), RecordKind::KAKINOKI);
  // Databases: of one game of 7776FU, of empty games, with a partial record
  // after its games.
  QByteArray game(512, '\0');
  game[0] = 52;
  game[1] = 61;
  EXPECT_EQ(recordKindOf(RecordPath::fromName(write("one.kif", game))), RecordKind::KISEN);
  EXPECT_EQ(recordKindOf(RecordPath::fromName(write("empty.kif", QByteArray(1024, '\0')))), RecordKind::KISEN);
  EXPECT_EQ(recordKindOf(RecordPath::fromName(write("partial.kif", game + game.left(100)))), RecordKind::KISEN);
  // The slots after a game's end are not read, whatever a writer left there.
  QByteArray leftOver = game;
  for (int i = 4; i < leftOver.size(); ++i) leftOver[i] = static_cast<char>(0xee);
  EXPECT_EQ(recordKindOf(RecordPath::fromName(write("left.kif", leftOver))), RecordKind::KISEN);
}

TEST(RecordPath, KeepsTheShownNameAndTheLibraryPath) {
  const QString name = QString::fromUtf8("/tmp/棋譜 1.csa");
  const RecordPath p = RecordPath::fromName(name);
  EXPECT_EQ(p.name(), name);
  EXPECT_EQ(RecordPath::fromLibraryPath(p.path()).name(), name);
  EXPECT_EQ(kavrel::gui::encodeFileName(name), p.path());
}

}  // namespace
