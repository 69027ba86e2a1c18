// The piece-value boards: what each board draws for every piece, the
// slider of the progress board, and boards that refuse moves.
#include "debug/piece_pair_dialog.h"
#include "eval/endgame_eval.h"
#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "gui_test_util.h"
#include "main/viewer.h"
#include "record/csa_record.h"
#include "state/num_effect_state.h"
#include "tabs/kifu_viewer.h"

#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainterPath>
#include <QtGui/QPaintDevice>
#include <QtGui/QTextItem>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using kiv::state::SimpleState;

// A paint device that keeps the texts drawn on it with their baseline points.
class TextRecorder : public QPaintDevice {
 public:
  // Keys are device points rounded to whole pixels, so a lookup with integer coordinates works. A
  // second text at the same point replaces the first.
  std::map<std::pair<int, int>, QString> texts;
  // How wide each text came out in the font it was drawn with.
  std::map<std::pair<int, int>, int> widths;
  // Only the number of images is kept; where they were drawn is not recorded.
  int pixmaps = 0;

  QPaintEngine* paintEngine() const override { return &engine; }

 protected:
  // Describes a square of 600 pixels at 96 dpi, about 159 mm a side. The device pixel ratio is 1,
  // so one logical unit is one pixel and recorded points can be compared with widget coordinates
  // directly.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
      case PdmHeight: return 600;
      case PdmWidthMM:
      case PdmHeightMM: return 160;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmNumColors: return 0x7fffffff;
      case PdmDevicePixelRatio: return 1;
      // Qt divides this metric by the same scale, so returning the scale itself means a ratio of
      // exactly 1.
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    // Claiming every feature keeps QPainter from emulating any, so texts arrive here as text items
    // with their points not yet transformed.
    explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), owner(owner) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Nothing is cached from state changes; the one piece of state needed, the transform, is read
    // from the painter when a text is drawn.
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++owner->pixmaps; }
    // The point is the text's baseline start in the painter's own coordinates. Mapping it through
    // the current transform gives the device point, whatever translation the widget had set.
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      const QPointF at = painter()->transform().map(p);
      owner->texts[{qRound(at.x()), qRound(at.y())}] = item.text();
      owner->widths[{qRound(at.x()), qRound(at.y())}] = QFontMetrics(item.font()).horizontalAdvance(item.text());
    }
    // Shapes are dropped here and in drawPath, which is also where the base class sends lines and
    // rectangles by default.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return User; }

   private:
    // Not owned. The engine is a member of the recorder it points to, so the pointer stays valid
    // as long as the engine does.
    TextRecorder* owner;
  };
  // Mutable because paintEngine() is const but must hand out a pointer through which the painter
  // changes the engine.
  mutable Engine engine{this};
};

// The text drawn for each piece on the board (its number as key).
std::map<int, QString> drawnValues(PiecePair& board) {
  TextRecorder device;
  // Without DrawWindowBackground in the flags, the window background is not painted into the
  // recorder.
  board.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  std::map<int, QString> out;
  for (int n = 0; n < 40; ++n) {
    const kiv::Piece p = board.state.pieceOf(n);
    if (!p.isPiece() || !p.square().isOnBoard()) continue;
    // A value's baseline starts at the cell origin plus (5, 25): for an origin of (100, 60) the
    // key looked up is (105, 85). The match is exact, so a text one pixel off counts as missing.
    const QPoint origin = board.squareOrigin(p.square());
    // The image's top-left corner would be the cell origin plus 10.
    const auto it = device.texts.find({origin.x() + 10 - 5, origin.y() + 10 + 15});
    // A piece without a text at its point gets no entry, which is why callers compare the map's
    // size with the number of pieces on the board.
    if (it != device.texts.end()) out[n] = it->second;
  }
  return out;
}

std::vector<SimpleState> positions() {
  const kiv::record::csa::CsaFile file(std::string(KIV_TEST_DATA) + "/record/floodgate-2017.csa");
  const std::vector<kiv::Move> moves = file.record().mainLineMoves();
  std::vector<SimpleState> out;
  SimpleState s = file.record().getInitialState();
  for (size_t i = 0; i < moves.size(); ++i) {
    // The position is saved before the move is made, so entry 0 is the initial position, entry 1
    // the one after 60 moves and entry 2 after 120. Tests that use entry 3 need a record of more
    // than 180 moves.
    if (i % 60 == 0) out.push_back(s);
    s.makeMove(moves[i]);
  }
  return out;
}

int piecesOnBoard(const SimpleState& s) {
  int n = 0;
  for (int i = 0; i < 40; ++i) n += s.pieceOf(i).isPiece() && s.pieceOf(i).square().isOnBoard();
  return n;
}

TEST(PiecePair, EachBoardDrawsTheValueOfEveryPieceOnItsSquare) {
  for (const SimpleState& s : positions()) {
    OpeningPair opening(s);
    EndingPieces ending(s);
    ProgressPieces progress(s);
    opening.computeValues();
    ending.computeValues();
    progress.computeValues();
    // Both arrays are indexed by piece number, the same key drawnValues() uses.
    int pair[40], endgame[40];
    kiv::eval::PiecePairEval::valuesBySquare(s, pair);
    kiv::eval::EndgameEval::valuesBySquare(s, endgame);
    kiv::eval::BoardValueTable mixed;
    kiv::eval::ProgressEval::pieceValues(s, mixed);
    const std::map<int, QString> o = drawnValues(opening), e = drawnValues(ending), p = drawnValues(progress);
    const size_t count = static_cast<size_t>(piecesOnBoard(s));
    // The sizes must be checked first: the loops below visit only the texts that were found, and
    // would pass on an empty map.
    ASSERT_EQ(o.size(), count);
    ASSERT_EQ(e.size(), count);
    ASSERT_EQ(p.size(), count);
    for (const auto& [n, text] : o) EXPECT_EQ(text, QString::number(pair[n])) << n;
    for (const auto& [n, text] : e) EXPECT_EQ(text, QString::number(endgame[n])) << n;
    // Integer division drops the fraction toward zero, so 1610 is shown as 100 and -1610 as -100.
    for (const auto& [n, text] : p) EXPECT_EQ(text, QString::number(mixed[n] / 16)) << n;
  }
}

// A value starts 5 pixels into its 40-pixel square and must end inside it,
// however many digits it has: "-12800" next to "-128" must not read as one.
TEST(PiecePair, EveryValueStaysInsideItsSquare) {
  int longest = 0;
  for (const SimpleState& s : positions()) {
    OpeningPair opening(s);
    opening.computeValues();
    TextRecorder device;
    opening.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const auto& [at, text] : device.texts) {
      // Skips texts outside the board area, which have no 40-pixel square to fit.
      if (at.first > 450 || at.first < 60 || at.second < 40 || at.second > 420) continue;
      longest = std::max<int>(longest, static_cast<int>(text.size()));
      // Starting at 5, a width of 34 ends at 39, still inside the 40-pixel square.
      EXPECT_LE(device.widths[at], 34) << text.toStdString();
    }
  }
  // Makes sure the width check met a text of at least five characters, sign included; short values
  // alone would prove little.
  EXPECT_GE(longest, 5);
}

TEST(PiecePair, PiecesInHandShowImagesAndNoValue) {
  // A position with pieces in hand: every drawn value text is at a square.
  const SimpleState s = positions().back();
  int inHand = 0;
  for (int i = 0; i < 40; ++i) inHand += s.pieceOf(i).isPiece() && !s.pieceOf(i).square().isOnBoard();
  // Without a piece in hand the rest of the test would show nothing.
  ASSERT_GT(inHand, 0);
  EndingPieces board(s);
  board.computeValues();
  TextRecorder device;
  board.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_GT(device.pixmaps, 0) << "the stands keep their images";
  int valueTexts = 0;
  for (const auto& [at, text] : device.texts)
    if (at.first < 450 && at.first > 60 && at.second > 40 && at.second < 420) ++valueTexts;
  EXPECT_EQ(valueTexts, piecesOnBoard(s));
}

TEST(PiecePair, NegativeValuesKeepTheirSign) {
  EndingPieces board(positions()[2]);
  board.computeValues();
  bool negative = false;
  for (const auto& [n, text] : drawnValues(board)) negative |= text.startsWith('-');
  EXPECT_TRUE(negative) << "WHITE's pieces count against BLACK";
}

TEST(PiecePair, WithoutBothKingsTheBoardsShowNotAvailable) {
  using gui_test::Placed;
  // WHITE has a gold where its king would stand, so one king is missing.
  const SimpleState s = gui_test::position({{kiv::BLACK, 5, 9, kiv::KING}, {kiv::WHITE, 5, 1, kiv::GOLD}});
  PiecePairDialog dialog(s);
  for (PiecePair* b : std::initializer_list<PiecePair*>{dialog.openingBoard, dialog.endingBoard, dialog.progressBoard})
    for (const auto& [n, text] : drawnValues(*b)) EXPECT_EQ(text, "n/a");
  EXPECT_EQ(dialog.slider->value(), 0);
}

TEST(PiecePairDialog, SliderSetsTheStageOfTheProgressBoard) {
  const SimpleState s = positions()[3];
  PiecePairDialog dialog(s);
  const kiv::state::NumEffectState position(s);
  const int stage = kiv::eval::ProgressEval(position).progressStage();
  EXPECT_EQ(dialog.slider->value(), stage);
  EXPECT_EQ(dialog.slider->minimum(), 0);
  EXPECT_EQ(dialog.slider->maximum(), 15);
  EXPECT_EQ(dialog.slider->pageStep(), 1);
  EXPECT_EQ(dialog.slider->tickInterval(), 4);
  // Taken before the slider moves, to compare with after it returns.
  const std::map<int, QString> atOpen = drawnValues(*dialog.progressBoard);
  for (int k = 0; k <= 15; ++k) {
    // The board is read right after this call, so it must have recomputed by the time setValue()
    // returns. When k is already the slider's value no change is signalled, and the board must
    // still show that stage.
    dialog.slider->setValue(k);
    kiv::eval::BoardValueTable mixed;
    kiv::eval::ProgressEval::pieceValuesAtProgress(s, k, mixed);
    for (const auto& [n, text] : drawnValues(*dialog.progressBoard)) {
      EXPECT_EQ(text, QString::number(mixed[n] / 16)) << k << " " << n;
      // Holds for negative values too, since in C++ the remainder of, say, -6 by 4 is -2 and not
      // 0.
      EXPECT_EQ(text.toInt() % 4, 0);
    }
  }
  // Going back to the first stage must give the first values again: they depend on the stage
  // alone, not on the stages visited between.
  dialog.slider->setValue(stage);
  EXPECT_EQ(drawnValues(*dialog.progressBoard), atOpen);
}

TEST(PiecePairDialog, LaysOutThreeLabelledColumns) {
  PiecePairDialog dialog{SimpleState(kiv::state::HIRATE)};
  QStringList labels;
  for (QLabel* l : dialog.view->findChildren<QLabel*>()) labels << l->text();
  // The list comparison also fixes the order of the labels and rules out further ones in the view.
  EXPECT_EQ(labels, (QStringList{"Opening", "Ending", "Progress"}));
  EXPECT_FALSE(dialog.isModal());
  EXPECT_TRUE(dialog.windowTitle().isEmpty() || dialog.windowTitle() == QCoreApplication::applicationName());
  const QSize hint = dialog.view->minimumSizeHint();
  // The minimum width is that of two boards, although three stand side by side.
  EXPECT_EQ(hint.width(), dialog.view->opening->sizeHint().width() + dialog.view->ending->sizeHint().width());
  EXPECT_EQ(hint.height(), dialog.view->progress->sizeHint().height());
}

TEST(PiecePairDialog, BoardsRefuseMoves) {
  const SimpleState s(kiv::state::HIRATE);
  PiecePairDialog dialog(s);
  dialog.show();
  for (PiecePair* b :
       std::initializer_list<PiecePair*>{dialog.openingBoard, dialog.endingBoard, dialog.progressBoard}) {
    // The first drag, 7,7 to 7,6, would be a legal pawn move. The second takes the rook from 2,8
    // over two pawns onto WHITE's bishop at 2,2, which is not legal. Neither may change the state.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, gui_test::centre(7, 7));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, gui_test::centre(7, 6));
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, gui_test::centre(2, 8));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, gui_test::centre(2, 2));
    EXPECT_EQ(b->state, s);
  }
}

// The menu command opens a snapshot of the shown position.
TEST(PiecePairDialog, OpensOnTheShownPositionAndStaysThere) {
  Viewer viewer;
  KifuViewer* tab = viewer.recordTab();
  // The third move captures a bishop and promotes, so the position differs from the initial one in
  // its hands as well as on the board.
  const std::vector<kiv::Move> moves = gui_test::csaMoves({"+7776FU", "-3334FU", "+8822UM"});
  tab->setState(SimpleState(kiv::state::HIRATE), kiv::stl::vector<kiv::Move>(moves.begin(), moves.end()));
  tab->toLastState();
  viewer.piecePairDialog();
  const auto dialogs = viewer.findChildren<PiecePairDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  const SimpleState shown = gui_test::afterMoves({"+7776FU", "-3334FU", "+8822UM"});
  EXPECT_EQ(dialogs[0]->openingBoard->state, shown);
  // Moving the tab back must not reach the open dialog, whose boards keep the position they were
  // given.
  tab->toInitialState();
  EXPECT_EQ(dialogs[0]->progressBoard->state, shown);
}

}  // namespace
