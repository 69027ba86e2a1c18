// The "Check Search" tab on the shared checkmate problems: verdicts, the
// proof tree's distances and its best line replayed with the legal moves.
#include "checkmate/dual_checkmate_searcher.h"
#include "hash/hash_key.h"
#include "move_generator/legal_moves.h"
#include "record/usi.h"
#include "state/num_effect_state.h"

#include "analysis/checkmate_viewer.h"
#include "main/viewer.h"
#include "tabs/tab_child.h"
#include "gui_test_util.h"

#include <gtest/gtest.h>

#include <QtWidgets/QHeaderView>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Problem {
  std::string sfen, kind;
  int plies;
};

std::vector<Problem> problems() {
  std::vector<Problem> out;
  std::ifstream in(std::string(KIV_TEST_DATA) + "/checkmate/problems.jsonl");
  std::string line;
  auto field = [&](const std::string& name) {
    size_t b = line.find("\"" + name + "\":") + name.size() + 3;
    while (line[b] == ' ') ++b;
    if (line[b] == '"') return line.substr(b + 1, line.find('"', b + 1) - b - 1);
    size_t e = b;
    while (e < line.size() && line[e] != ',' && line[e] != '}') ++e;
    return line.substr(b, e - b);
  };
  while (std::getline(in, line)) out.push_back({field("sfen"), field("kind"), std::atoi(field("plies").c_str())});
  return out;
}

// The attacker gets a king far from the defender's where it has none.
kiv::state::SimpleState withBothKings(const std::string& sfen) {
  kiv::state::SimpleState s;
  kiv::record::usi::applyPosition("sfen " + sfen, s);
  const kiv::Player attacker = s.turn();
  if (!s.kingPiece(attacker).square().isOnBoard()) {
    const kiv::state::NumEffectState e(s);
    const kiv::Position k = e.kingSquare(alt(attacker));
    kiv::Position best = kiv::Position::STAND();
    int far = -1;
    for (unsigned i = 0; i < 81; ++i) {
      const kiv::Position p = kiv::Position::nth(i);
      if (!e.pieceAt(p).isEmpty() || e.hasEffectAt(alt(attacker), p)) continue;
      const int d = std::abs(p.x() - k.x()) + std::abs(p.y() - k.y());
      if (d > far) far = d, best = p;
    }
    s.setPiece(attacker, best, kiv::KING);
  }
  return s;
}

using gui_test::isLegal;

struct View {
  CheckmateViewer tab;
  std::vector<QString> told, asked;
  bool answer = false;
  View() {
    tab.checkTree()->tell = [this](const QString& t, const QString& text) { told.push_back(t + "|" + text); };
    tab.checkTree()->ask = [this](const QString& t, const QString& text) {
      asked.push_back(t + "|" + text);
      return answer;
    };
  }
  CheckMoveItem* top() const { return dynamic_cast<CheckMoveItem*>(tab.checkTree()->topLevelItem(0)); }
};

// The line "Expand Best" opens: the first best child at each level.
std::vector<CheckMoveItem*> bestLine(CheckMoveViewer* tree) {
  std::vector<CheckMoveItem*> line;
  auto* item = dynamic_cast<CheckMoveItem*>(tree->topLevelItem(0));
  if (!item) return line;
  item->setSelected(true);
  tree->expandBest();
  while (item) {
    line.push_back(item);
    CheckMoveItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i) {
      auto* c = dynamic_cast<CheckMoveItem*>(item->child(i));
      if (c->isBest()) next = c;
    }
    item = next;
  }
  return line;
}

kiv::state::SimpleState asGiven(const std::string& sfen) {
  kiv::state::SimpleState s;
  kiv::record::usi::applyPosition("sfen " + sfen, s);
  return s;
}

bool attackerHasKing(const std::string& sfen) {
  const kiv::state::SimpleState s = asGiven(sfen);
  return s.kingPiece(s.turn()).square().isOnBoard();
}

// Each problem as its file gives it, without the attacker's king for most,
// and with a king added for the attacker.
class CheckmateForms : public ::testing::TestWithParam<bool> {
 protected:
  kiv::state::SimpleState start(const Problem& p) const { return GetParam() ? withBothKings(p.sfen) : asGiven(p.sfen); }
  bool wanted(const Problem& p) const { return GetParam() || !attackerHasKing(p.sfen); }
};

TEST_P(CheckmateForms, MatesAreProvedAndTheBestLineMates) {
  int checked = 0;
  for (const Problem& p : problems()) {
    if (p.kind != "mate" || p.plies > 9 || checked >= 24 || !wanted(p)) continue;
    ++checked;
    SCOPED_TRACE(p.sfen);
    View v;
    const kiv::state::SimpleState start = this->start(p);
    ASSERT_TRUE(v.tab.analyze(start, 100000, false));
    ASSERT_EQ(v.told.size(), 1u);
    EXPECT_TRUE(v.told[0].startsWith("Checkmate State|Checkmate\n")) << v.told[0].toStdString();
    EXPECT_TRUE(v.told[0].contains(QString::fromUtf8("ノード数 ")));
    ASSERT_EQ(v.tab.checkTree()->topLevelItemCount(), 1);
    const int distance = v.top()->mateDistance();
    if (p.plies == 1) {
      EXPECT_EQ(distance, 1);
    }
    EXPECT_EQ(distance % 2, 1);
    const std::vector<CheckMoveItem*> line = bestLine(v.tab.checkTree());
    EXPECT_EQ(static_cast<int>(line.size()), distance);
    kiv::state::NumEffectState s(start);
    const kiv::Player attacker = s.turn();
    for (CheckMoveItem* item : line) {
      ASSERT_TRUE(isLegal(s, item->move));
      EXPECT_EQ(item->isAttack(), s.turn() == attacker);
      s.makeMove(item->move);
      if (s.turn() != attacker) {
        EXPECT_TRUE(s.inCheck());
      }
    }
    kiv::MoveVector replies;
    kiv::move_generator::listLegalMoves(s, replies);
    EXPECT_EQ(s.turn(), alt(attacker));
    EXPECT_TRUE(replies.empty());
    EXPECT_FALSE(line.back()->move.isDrop() && line.back()->move.ptype() == kiv::PAWN);
  }
  EXPECT_GT(checked, 10);
}

TEST_P(CheckmateForms, NonMatesNeverShowCheckmate) {
  int nomate = 0, pawnDrop = 0;
  for (const Problem& p : problems()) {
    if (p.kind == "mate" || !wanted(p) || (p.kind == "nomate" ? nomate++ : pawnDrop++) >= 8) continue;
    SCOPED_TRACE(p.sfen);
    View v;
    EXPECT_FALSE(v.tab.analyze(start(p), 100000, false));
    // A verdict or the question of an unknown one; never a refusal.
    EXPECT_EQ(v.told.size() + v.asked.size(), 1u);
    for (const QString& t : v.told) {
      EXPECT_FALSE(t.startsWith("Checkmate State|Checkmate\n"));
      EXPECT_FALSE(t.contains("king")) << t.toStdString();
    }
    EXPECT_LE(v.asked.size(), 1u);
  }
  EXPECT_GT(nomate, 0);
}

INSTANTIATE_TEST_SUITE_P(CheckmateView, CheckmateForms, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithAttackersKing" : "AsInTheFile");
                         });

TEST(CheckmateView, ThreatSearchShowsThePassAndTheMatingReply) {
  for (const Problem& p : problems()) {
    if (p.kind != "mate" || p.plies != 1) continue;
    kiv::state::SimpleState s = withBothKings(p.sfen);
    const kiv::Player attacker = s.turn();
    s.changeTurn();  // the defender to move, not in check, with mate threatened
    if (kiv::state::NumEffectState(s).inCheck()) continue;
    SCOPED_TRACE(p.sfen);
    View v;
    ASSERT_TRUE(v.tab.analyze(s, 100000, true));
    ASSERT_EQ(v.tab.checkTree()->topLevelItemCount(), 1);
    CheckMoveItem* pass = v.top();
    EXPECT_EQ(pass->text(0), "PASS");
    EXPECT_EQ(pass->move, kiv::Move::PASS(alt(attacker)));
    EXPECT_EQ(pass->childRecord(), nullptr);
    EXPECT_NE(pass->parentRecord(), nullptr);
    ASSERT_EQ(pass->childCount(), 1);
    auto* mate = dynamic_cast<CheckMoveItem*>(pass->child(0));
    EXPECT_TRUE(mate->isAttack());
    EXPECT_EQ(mate->mateDistance(), 1);
    kiv::state::NumEffectState after(s);
    after.makeMovePass();
    ASSERT_TRUE(isLegal(after, mate->move));
    after.makeMove(mate->move);
    kiv::MoveVector replies;
    kiv::move_generator::listLegalMoves(after, replies);
    EXPECT_TRUE(replies.empty());
    return;
  }
  FAIL() << "no threat position";
}

TEST(CheckmateView, RefusesAndReportsWhatItCannotSearch) {
  View v;
  // No root record without a search: unknown with a message, no crash.
  EXPECT_FALSE(v.tab.analyze(kiv::state::SimpleState(kiv::state::HIRATE), 0, false));
  ASSERT_EQ(v.told.size(), 1u);
  EXPECT_TRUE(v.told[0].contains("Unknown"));
  EXPECT_EQ(v.tab.checkTree()->topLevelItemCount(), 0);
  // The king to be mated must be there: the opponent's in a checkmate
  // search, the side to move's in the alternative ones.
  for (bool alternative : {false, true}) {
    const kiv::state::SimpleState whiteHasNoKing = gui_test::position(
        {{kiv::BLACK, 5, 9, kiv::KING}, {kiv::BLACK, 5, 2, kiv::GOLD}}, alternative ? kiv::WHITE : kiv::BLACK);
    v.told.clear();
    EXPECT_FALSE(v.tab.analyze(whiteHasNoKing, 100000, alternative));
    ASSERT_EQ(v.told.size(), 1u);
    EXPECT_EQ(v.told[0], "Checkmate State|Unknown: the side to be mated has no king");
    EXPECT_EQ(v.tab.checkTree()->topLevelItemCount(), 0);
  }
  EXPECT_TRUE(v.asked.empty());
}

// The first mate of at least `plies` plies in the problems file, as given.
Problem mateOf(int plies) {
  for (const Problem& p : problems())
    if (p.kind == "mate" && p.plies >= plies) return p;
  return Problem{};
}

TEST(CheckmateView, DumpsTheRecordAfterAndBeforeTheSelectedMove) {
  View v;
  ASSERT_TRUE(v.tab.analyze(asGiven(mateOf(5).sfen), 100000, false));
  CheckMoveViewer* tree = v.tab.checkTree();
  v.told.clear();
  tree->showRecord();
  tree->showParentRecord();
  EXPECT_TRUE(v.told.empty());
  CheckMoveItem* top = v.top();
  ASSERT_NE(top->childRecord(), nullptr);
  top->setSelected(true);
  tree->showRecord();
  tree->showParentRecord();
  ASSERT_EQ(v.told.size(), 2u);
  std::ostringstream child, parent;
  top->childRecord()->dump(child, 1);
  top->parentRecord()->dump(parent, 1);
  EXPECT_EQ(v.told[0], "CheckHashRecord Dump|" + QString::fromLatin1(child.str()));
  EXPECT_EQ(v.told[1], "CheckHashRecord Dump|" + QString::fromLatin1(parent.str()));
  EXPECT_NE(child.str(), parent.str());

  // The pass of a threat search has no record after it: only its parent's.
  for (const Problem& p : problems()) {
    if (p.kind != "mate" || p.plies != 1) continue;
    kiv::state::SimpleState s = withBothKings(p.sfen);
    s.changeTurn();
    if (kiv::state::NumEffectState(s).inCheck()) continue;
    View threat;
    ASSERT_TRUE(threat.tab.analyze(s, 100000, true));
    threat.told.clear();
    threat.top()->setSelected(true);
    threat.tab.checkTree()->showRecord();
    EXPECT_TRUE(threat.told.empty());
    threat.tab.checkTree()->showParentRecord();
    ASSERT_EQ(threat.told.size(), 1u);
    std::ostringstream root;
    threat.top()->parentRecord()->dump(root, 1);
    EXPECT_EQ(threat.told[0], "CheckHashRecord Dump|" + QString::fromLatin1(root.str()));
    return;
  }
  FAIL() << "no threat position";
}

// An opening sorts the new level in the order the header shows, and leaves
// the levels already made as they are.
TEST(CheckmateView, AnOpeningSortsOnlyItsOwnLevelInTheShownOrder) {
  View v;
  ASSERT_TRUE(v.tab.analyze(asGiven(mateOf(7).sfen), 100000, false));
  CheckMoveViewer* tree = v.tab.checkTree();
  tree->header()->setSortIndicator(0, Qt::DescendingOrder);
  auto descending = [](QTreeWidgetItem* parent) {
    for (int i = 0; i + 1 < parent->childCount(); ++i)
      if (dynamic_cast<MoveTreeItem*>(parent->child(i))->compare(*dynamic_cast<MoveTreeItem*>(parent->child(i + 1)), 0) < 0)
        return false;
    return true;
  };
  CheckMoveItem* top = v.top();
  top->setOpen(true);
  ASSERT_GT(top->childCount(), 1);
  EXPECT_TRUE(descending(top));
  QStringList defences;
  for (int i = 0; i < top->childCount(); ++i) defences << top->child(i)->text(0);
  for (int i = 0; i < top->childCount(); ++i) dynamic_cast<CheckMoveItem*>(top->child(i))->setOpen(true);
  QStringList after;
  for (int i = 0; i < top->childCount(); ++i) after << top->child(i)->text(0);
  EXPECT_EQ(after, defences);
}

// "No Checkmate (loop)" is the answer when the search ends on a loop mark
// at the root (an entry for the root's own path): a larger limit would end
// the same search at the same place. Every pawn-drop-only problem, whose
// only mating drop the rules forbid, gets a verdict and no question,
// whether its lines ended on loops further down or on the pawn-drop rule;
// so does a position whose line comes back to itself.
TEST(CheckmateView, ALoopMarkAtTheRootIsAFinalVerdict) {
  int pawnDrops = 0;
  for (const Problem& p : problems()) {
    if (p.kind != "pawn-drop-only") continue;
    ++pawnDrops;
    SCOPED_TRACE(p.sfen);
    View v;
    EXPECT_FALSE(v.tab.analyze(asGiven(p.sfen), 100000, false));
    EXPECT_TRUE(v.asked.empty()) << v.asked[0].toStdString();
    ASSERT_EQ(v.told.size(), 1u);
    EXPECT_TRUE(v.told[0].startsWith("Checkmate State|No Checkmate\n") ||
                v.told[0].startsWith("Checkmate State|No Checkmate (loop)\n"))
        << v.told[0].toStdString();
  }
  EXPECT_GT(pawnDrops, 0);
  View back;
  EXPECT_FALSE(back.tab.analyze(asGiven("6k2/6s2/6+p1p/5+n3/4L4/9/9/9/9 b SP2r2b4g2s3n3l15p 1"), 100000, false));
  ASSERT_EQ(back.told.size(), 1u);
  EXPECT_TRUE(back.told[0].startsWith("Checkmate State|No Checkmate (loop)\n")) << back.told[0].toStdString();
  EXPECT_TRUE(back.asked.empty());
}

// The position after move 150 of a real game, shown from the command line
// ("-csa floodgate-2017.csa 150"). The library's searcher, asked directly
// with every limit the question used to offer, ends each time on a loop
// mark at the root after the same nodes; the view says so at once.
TEST(CheckmateView, TheRecordsPositionEndsOnALoopWhateverTheLimit) {
  Viewer viewer;
  ASSERT_TRUE(viewer.openCsaFile(KIV_TEST_DATA "/record/floodgate-2017.csa"));
  viewer.selectIndex(149);
  ASSERT_EQ(viewer.currentMoveNumber(), 150);
  const kiv::state::SimpleState shown = viewer.currentTab()->getState();
  unsigned nodes = 0;
  for (int limit = 100000; limit <= 12800000; limit *= 2) {
    kiv::checkmate::DualCheckmateSearcher searcher(20000000);
    kiv::state::NumEffectState state(shown);
    const kiv::hash::HashKey key(state);
    const kiv::search::MovePathHash root{state.turn() == kiv::WHITE ? 1u : 0u, 0};
    kiv::Move best = kiv::MOVE_INVALID;
    EXPECT_FALSE(searcher.findCheckmateMove(limit, state, key, root, best));
    kiv::checkmate::DominanceTable& table = searcher.mainTable(state.turn());
    const kiv::checkmate::CheckHashRecord* record = table.find(key);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->hasLoopAt(root, table)) << limit;
    if (limit > 100000) {
      EXPECT_EQ(searcher.allNodeCount(), nodes) << limit;
    }
    nodes = searcher.allNodeCount();
  }

  CheckMoveViewer* tree = viewer.findChild<CheckmateViewer*>()->checkTree();
  std::vector<QString> told, asked;
  tree->tell = [&](const QString& t, const QString& text) { told.push_back(t + "|" + text); };
  tree->ask = [&](const QString& t, const QString& text) {
    asked.push_back(t + "|" + text);
    return asked.size() < 2;
  };
  viewer.checkmateSearch();
  EXPECT_TRUE(asked.empty()) << asked[0].toStdString();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], QString::fromUtf8("Checkmate State|No Checkmate (loop)\nノード数 %1").arg(nodes));
}

// A question is asked only where a larger search can end differently:
// answered Yes, the next search spends other nodes or gives a verdict.
// Verdicts agree with the problems' kinds.
TEST(CheckmateView, AQuestionIsFollowedByADifferentSearch) {
  int questions = 0;
  for (const Problem& p : problems()) {
    SCOPED_TRACE(p.sfen);
    View v;
    v.tab.checkTree()->ask = [&](const QString& t, const QString& text) {
      v.asked.push_back(t + "|" + text);
      return v.asked.size() < 2;
    };
    const bool mate = v.tab.analyze(asGiven(p.sfen), 1000, false);
    if (mate) {
      EXPECT_EQ(p.kind, "mate");
    }
    for (const QString& t : v.told)
      if (t.startsWith("Checkmate State|No Checkmate")) {
        EXPECT_NE(p.kind, "mate") << t.toStdString();
      }
    if (v.asked.empty()) continue;
    ++questions;
    auto nodeLine = [](const QString& text) { return text.section('|', 1).section('\n', 0, 0).toStdString(); };
    if (v.asked.size() == 2) {
      EXPECT_NE(nodeLine(v.asked[1]), nodeLine(v.asked[0])) << v.asked[0].toStdString();
    }
  }
  EXPECT_GT(questions, 0);
}

// The node count is that of every searcher the request ran: a small limit
// searches on the scratch table, whose nodes count as well.
TEST(CheckmateView, TheNodeCountSumsEverySearcher) {
  const kiv::state::SimpleState start = asGiven(mateOf(3).sfen);
  kiv::checkmate::DualCheckmateSearcher searcher(CheckMoveViewer::FIRST_SIZE);
  kiv::state::NumEffectState state(start);
  kiv::Move best = kiv::MOVE_INVALID;
  searcher.findCheckmateMove(50, state, kiv::hash::HashKey(state),
                             {state.turn() == kiv::WHITE ? 1u : 0u, 0}, best);
  ASSERT_GT(searcher.allNodeCount(), 0u);
  View v;
  v.tab.analyze(start, 50, false);
  ASSERT_EQ(v.told.size() + v.asked.size(), 1u);
  const QString shown = v.told.empty() ? v.asked[0] : v.told[0];
  EXPECT_TRUE(shown.contains(QString::fromUtf8("ノード数 %1").arg(searcher.allNodeCount()))) << shown.toStdString();
}

TEST(CheckmateView, UnknownAsksWithDoubledLimits) {
  const Problem hard = [] {
    for (const Problem& p : problems())
      if (p.kind == "mate" && p.plies >= 21) return p;
    return Problem{};
  }();
  View v;
  EXPECT_FALSE(v.tab.analyze(withBothKings(hard.sfen), 200, false));
  ASSERT_EQ(v.asked.size(), 1u);
  EXPECT_TRUE(v.asked[0].startsWith(QString::fromUtf8("Checkmate Search|ノード数 ")));
  EXPECT_TRUE(v.asked[0].endsWith("\nUnknown, Search again with limit 400 size 20000000 ?")) << v.asked[0].toStdString();
  EXPECT_TRUE(v.told.empty());
  EXPECT_EQ(kiv::checkmate::DualCheckmateSearcher::doubledNodeLimit(1 << 30), 2147483647);
}

}  // namespace
