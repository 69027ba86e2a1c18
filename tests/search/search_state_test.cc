#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "container/table_full.h"
#include "search/search_state2.h"
#include "search/search_test_util.h"

namespace kiv::search {
namespace {

using test::csaMove;
using test::effectFromSfen;

SearchState2 makeState(const state::NumEffectState& s) { return SearchState2(s, test::sharedDfpn()); }

std::string shown(const SearchState2Core& s, Move best) {
  std::ostringstream os;
  s.show(os, best);
  return os.str();
}

TEST(SearchState2, FreshState) {
  SearchState2 s = makeState(state::NumEffectState());
  MoveVector out;
  s.getKillerMoves(out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(s.lastMove(1), MOVE_INVALID);
  EXPECT_EQ(s.lastMove(2), MOVE_INVALID);
  EXPECT_EQ(s.curDepth(), 0);
  EXPECT_EQ(s.repetitionTable.history().size(), 1u);
  EXPECT_EQ(s.currentHash(), hash::HashKey(s.state));
  for (int t : s.nodeType) EXPECT_EQ(t, 0);
  const std::string text = shown(s, MOVE_INVALID);
  EXPECT_EQ(text.rfind("cur limit 0 root limit 0\nP1-KY", 0), 0u) << text;
  EXPECT_NE(text.find("best move %TORYO\nrecord 0\nRecordStack\n0\n"), std::string::npos) << text;
}

TEST(SearchState2, KillerMovesAtTheRootAndAfterMoves) {
  SearchState2 s = makeState(state::NumEffectState());
  const Move m = csaMove(s.state, "+7776FU");
  s.setKillerMove(m);
  EXPECT_EQ(s.shared->killers[0].first, m);
  // Nothing in the reply table: the previous move is a sentinel.
  for (unsigned sq = 0; sq < Position::SIZE; ++sq)
    for (int c = 0; c < PTYPEO_SIZE; ++c) ASSERT_EQ(s.shared->replies.at(sq, c).first, MOVE_INVALID);
  s.setKillerMove(Move::PASS(BLACK));
  s.setKillerMove(MOVE_INVALID);
  EXPECT_EQ(s.shared->killers[0].second, MOVE_INVALID);

  // After BLACK's 7776FU, WHITE's reply is remembered for it.
  s.doUndoMove<BLACK>(m, [&] {
    const Move reply = csaMove(s.state, "-3334FU");
    s.setKillerMove(reply);
    EXPECT_EQ(s.shared->killers[1].first, reply);
    EXPECT_EQ(s.shared->replies.slot(m).first, reply);
    MoveVector out;
    s.getKillerMoves(out);
    EXPECT_EQ(test::toVector(out), std::vector<Move>{reply});
  });
}

TEST(SearchState2, RecaptureAndPassReplies) {
  SearchState2 s = makeState(effectFromSfen("4k4/9/4p4/9/4R4/9/9/9/4K4 w - 1"));
  const Move push = csaMove(s.state, "-5354FU");
  s.doUndoMove<WHITE>(push, [&] {
    const Move take = csaMove(s.state, "+5554HI");
    s.setKillerMove(take);
    EXPECT_EQ(s.shared->killers[1].first, take);
    EXPECT_EQ(s.shared->replies.slot(push).first, MOVE_INVALID);
  });
  s.pushPass();  // WHITE passes: row 0, column 0
  const Move up = csaMove(s.state, "+5957OU");
  s.setKillerMove(up);
  EXPECT_EQ(s.shared->replies.at(0, 0).first, up);
  s.popPass();
  SearchState2 b = makeState(state::NumEffectState());
  b.pushPass();  // BLACK passes: column 16
  const Move w = csaMove(b.state, "-3334FU");
  b.setKillerMove(w);
  EXPECT_EQ(b.shared->replies.at(0, 16).first, w);
}

TEST(SearchState2, PassRestoresExactly) {
  SearchState2 s = makeState(state::NumEffectState());
  const MovePathHash path = s.path;
  s.pushPass();
  EXPECT_EQ(s.state.turn(), WHITE);
  EXPECT_EQ(s.path.value & 1, 1u);
  EXPECT_EQ(s.lastMove(), Move::PASS(BLACK));
  s.pushPass();
  EXPECT_EQ(s.lastMove(), Move::PASS(WHITE));
  s.popPass();
  s.popPass();
  EXPECT_EQ(s.path, path);
  EXPECT_EQ(s.state.turn(), BLACK);
  EXPECT_EQ(s.moveStack.size(), 2u);
}

TEST(SearchState2, LastMoveKingRelated) {
  struct Case {
    const char* sfen;  // BLACK to move; WHITE's king on 51
    const char* move;
    int plies;  // moves since the root, this one included
    bool expected;
  };
  const Case cases[] = {
      // One ply: captures, bishops and rooks, else a Manhattan distance of at most 7.
      {"4k4/9/9/9/9/9/1G7/9/4K4 b - 1", "+8786KI", 1, false},  // 3 + 5 = 8
      {"4k4/9/9/9/9/9/2G6/9/4K4 b - 1", "+7776KI", 1, true},   // 2 + 5 = 7
      {"4k4/9/9/9/9/9/9/9/B3K4 b - 1", "+9988KA", 1, true},
      {"4k4/9/9/9/9/p8/P8/9/4K4 b - 1", "+9796FU", 1, true},
      // Deeper: whether the moved piece reaches the king or a square next to it.
      {"4k4/6G2/9/9/9/9/9/9/4K4 b - 1", "+3231KI", 2, true},
      {"4k4/9/9/9/4R4/9/9/9/4K4 b - 1", "+5554HI", 2, true},
      {"4k4/4p4/9/9/4R4/9/9/9/4K4 b - 1", "+5554HI", 2, true},
      {"4k4/9/4p4/9/4R4/9/9/9/4K4 b - 1", "+5554HI", 2, false},
      {"4k4/9/9/9/9/9/2G6/9/4K4 b - 1", "+7776KI", 2, false},
  };
  for (const Case& c : cases) {
    state::NumEffectState s = effectFromSfen(c.sfen);
    const Move m = csaMove(s, c.move);
    s.makeMove(m);
    SearchState2 ss = makeState(s);
    for (int i = 1; i < c.plies; ++i) ss.moveStack.push(Move::PASS(BLACK));
    ss.moveStack.push(m);
    EXPECT_EQ(ss.isLastMoveKingRelated(), c.expected) << c.sfen << " " << c.move;
  }
  // After a pass, and without a king of the side to move.
  SearchState2 passed = makeState(state::NumEffectState());
  passed.pushPass();
  EXPECT_FALSE(passed.isLastMoveKingRelated());
  SearchState2 none = makeState(effectFromSfen("9/9/9/9/9/9/9/9/4K4 w - 1"));
  none.moveStack.push(Move(Position(5, 9), Position(5, 8), KING, PTYPE_EMPTY, false, BLACK));
  EXPECT_FALSE(none.isLastMoveKingRelated());
}

TEST(SearchState2, SacrificeChecks) {
  SearchState2 s = makeState(state::NumEffectState());
  SimpleHashRecord inCheck, quiet;
  inCheck.inCheck = true;
  const Position sq(5, 3);
  const Move sac = Move(Position(6, 4), sq, SILVER, PTYPE_EMPTY, false, BLACK);
  const Move take = Move(Position(5, 2), sq, GOLD, SILVER, false, WHITE);
  const Move other = Move(Position(1, 7), Position(1, 6), PAWN, PTYPE_EMPTY, false, BLACK);
  EXPECT_EQ(s.countSacrificeCheck(2), 0);
  for (Move m : {other, other, sac, take}) {
    s.moveStack.push(m);
    s.recordStack.push(&quiet);
  }
  EXPECT_EQ(s.countSacrificeCheck(4), 0);  // the parent is not in check
  s.recordStack.pop();
  s.recordStack.pop();
  s.recordStack.push(&inCheck);
  s.recordStack.push(&quiet);
  EXPECT_EQ(s.countSacrificeCheck(4), 1);
  EXPECT_EQ(s.countSacrificeCheck(1), 0);
  // A pawn sacrifice does not count.
  s.moveStack.pop();
  s.moveStack.pop();
  s.moveStack.push(Move(Position(5, 4), sq, PAWN, PTYPE_EMPTY, false, BLACK));
  s.moveStack.push(take);
  EXPECT_EQ(s.countSacrificeCheck(4), 0);
}

TEST(SearchState2, CaptureInCheckAfterThreatmate) {
  SearchState2 s = makeState(state::NumEffectState());
  EXPECT_EQ(s.countCaptureInCheckAfterThreatmate(BLACK, 2), 0);
  SimpleHashRecord marked;
  marked.qrecord.threatmate[BLACK].kind = ThreatmateState::CHECK_AFTER_THREATMATE;
  const Move capture = Move(Position(5, 5), Position(5, 4), ROOK, PAWN, false, BLACK);
  const Move quiet = Move(Position(1, 7), Position(1, 6), PAWN, PTYPE_EMPTY, false, WHITE);
  // Records: root, marked, x, marked, x; the last move a capture.
  s.recordStack.clear();
  s.recordStack.setTop(&marked);
  for (SimpleHashRecord* r : std::vector<SimpleHashRecord*>{nullptr, &marked, nullptr, nullptr})
    s.recordStack.push(r);
  for (Move m : {quiet, capture, quiet, capture}) s.moveStack.push(m);
  // The current node's grandparent is marked, and so is its grandparent.
  EXPECT_EQ(s.countCaptureInCheckAfterThreatmate(BLACK, 2), 1 + 1);
  EXPECT_EQ(s.countCaptureInCheckAfterThreatmate(WHITE, 2), 0);
  EXPECT_EQ(s.countCaptureInCheckAfterThreatmate(BLACK, 5), 0);
  EXPECT_EQ(s.countCaptureInCheckAfterThreatmate(BLACK, 3), 0);
}

TEST(SearchState2, SetStateAndCopies) {
  SearchState2 s = makeState(state::NumEffectState());
  s.rootLimit = 400;
  const Move m = csaMove(s.state, "+2726FU");
  SearchState2 copy(s);
  s.setKillerMove(m);
  EXPECT_EQ(copy.shared->killers[0].first, m);
  EXPECT_EQ(copy.shared, s.shared);
  const SearchState2Shared* before = s.shared.get();
  s.moveStack.push(m);
  s.setState(s.state);
  EXPECT_NE(s.shared.get(), before);
  EXPECT_EQ(s.moveStack.size(), 2u);
  EXPECT_EQ(s.path.depth, 1);
  EXPECT_EQ(s.rootLimit, 0);
  EXPECT_EQ(s.repetitionTable.history().size(), 1u);
  EXPECT_EQ(copy.shared->killers[0].first, m);
  EXPECT_EQ(s.shared->killers[0].first, MOVE_INVALID);
}

TEST(SearchState2, HistoryAndRenewedReplies) {
  SearchState2 s = makeState(state::NumEffectState());
  MoveStack history;
  history.push(Move::PASS(BLACK));
  history.push(Move::PASS(WHITE));
  s.path.value = 0x1234;
  s.setHistory(history);
  EXPECT_EQ(s.rootDepth, 2);
  EXPECT_EQ(s.path.depth, 2);
  EXPECT_EQ(s.path.value, 0u);
  EXPECT_EQ(s.curDepth(), 0);
  const Move m = csaMove(s.state, "+7776FU");
  s.setKillerMove(m);
  EXPECT_EQ(s.shared->replies.slot(Move::PASS(WHITE)).first, m);
  EXPECT_EQ(s.shared->killers[0].first, m);
  const auto old = s.shared;
  s.renewShared(old->replies);
  EXPECT_NE(s.shared, old);
  EXPECT_EQ(s.shared->replies.slot(Move::PASS(WHITE)).first, m);
  EXPECT_EQ(s.shared->killers[0].first, MOVE_INVALID);
}

// The kings have walked out and back twice: the even game's position has
// occurred three times, the last at the root. Handed the game's positions,
// a search counts its repetitions over them: a move into one of the game's
// positions is a draw worth the search's draw value (7 here) and the game's
// (-50) for each time the game had it, the fourth occurrence too; a
// position only the search repeats is worth the draw value alone.
TEST(SearchState2, TheGamesPositionsCountInItsRepetitions) {
  const std::vector<std::string> walk = {"+5948OU", "-5142OU", "+4859OU", "-4251OU"};
  state::NumEffectState root;
  RepetitionTable game(root);
  MoveStack moves;
  for (int i = 0; i < 8; ++i) {
    const Move m = csaMove(root, walk[static_cast<size_t>(i) % 4]);
    game.pushAfterMove(root, m);
    root.makeMove(m);
    moves.push(m);
  }
  SearchState2 s = makeState(root);
  s.setHistory(moves, game);
  s.gameDrawValue = -50;
  EXPECT_EQ(s.historyRoot, 8);
  EXPECT_EQ(s.curDepth(), 0);
  EXPECT_EQ(s.currentHash(), hash::HashKey(root));
  const auto valueOf = [&](const std::string& text) {
    const hash::HashKey key = s.currentHash().afterMove(csaMove(s.state, text));
    const auto never = [] { return 0; };
    return s.state.turn() == BLACK ? s.repetitionValue<BLACK>(key, 7, never) : s.repetitionValue<WHITE>(key, 7, never);
  };
  // The position after +5948OU, twice in the game.
  EXPECT_EQ(valueOf("+5948OU"), 7 - 2 * 50);
  EXPECT_EQ(valueOf("+7776FU"), std::nullopt);
  // The root's position the fourth time.
  test::playNested(s, {"+5948OU", "-5142OU", "+4859OU"}, [&] { EXPECT_EQ(valueOf("-4251OU"), 7 - 3 * 50); });
  // The king on 5h and 4h and back: the search's own repetition.
  test::playNested(s, {"+5958OU", "-5152OU", "+5848OU", "-5242OU", "+4858OU"},
             [&] { EXPECT_EQ(valueOf("-4252OU"), 7); });
  // A game that does not end at the search's root is refused.
  state::NumEffectState elsewhere;
  elsewhere.makeMove(csaMove(elsewhere, "+7776FU"));
  SearchState2 other = makeState(elsewhere);
  EXPECT_THROW(other.setHistory(moves, game), std::invalid_argument);
  // A new root forgets the game.
  s.setState(state::NumEffectState());
  EXPECT_EQ(s.historyRoot, 0);
  EXPECT_EQ(s.repetitionTable.history().size(), 1u);
}

TEST(SearchState2, FailedKillerBlockAllocation) {
  const auto saved = SearchState2Core::makeShared;
  SearchState2Core::makeShared = []() -> std::shared_ptr<SearchState2Shared> { throw std::bad_alloc(); };
  testing::internal::CaptureStderr();
  SearchState2 s = makeState(state::NumEffectState());
  SearchState2Core::makeShared = saved;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "panic. allocation of SearchState2Shared failed\n");
  EXPECT_EQ(s.shared, nullptr);
  EXPECT_EQ(s.repetitionTable.history().size(), 1u);
  // The killer operations do nothing then.
  s.setKillerMove(csaMove(s.state, "+7776FU"));
  MoveVector out;
  s.getKillerMoves(out);
  EXPECT_TRUE(out.empty());
}

// A search that throws in the middle of its path leaves the state exactly
// as it was: position, stacks, repetition history, path hash, marks.
TEST(SearchState2, ExceptionsUnwindThePath) {
  SearchState2 s = makeState(state::NumEffectState());
  s.nodeType[0] = 1;
  const SearchState2 before(s);
  const Move a = csaMove(s.state, "+7776FU");
  EXPECT_THROW(s.doUndoMove<BLACK>(a,
                                   [&] {
                                     const Move b = csaMove(s.state, "-3334FU");
                                     s.doUndoMove<WHITE>(b, [&] {
                                       EXPECT_EQ(s.curDepth(), 2);
                                       EXPECT_EQ(s.nodeType[2], 1);
                                       EXPECT_EQ(s.repetitionTable.history().size(), 3u);
                                       EXPECT_EQ(s.currentHash(), hash::HashKey(s.state));
                                       s.doUndoPass<BLACK>([] { throw container::TableFull(); });
                                     });
                                   }),
               container::TableFull);
  EXPECT_TRUE(s.state == before.state);
  EXPECT_EQ(s.state.turn(), BLACK);
  EXPECT_EQ(s.moveStack.size(), before.moveStack.size());
  EXPECT_EQ(s.recordStack.size(), before.recordStack.size());
  EXPECT_EQ(s.path, before.path);
  EXPECT_TRUE(RepetitionTable::sameHistory(s.repetitionTable, before.repetitionTable));
  EXPECT_TRUE(s.repetitionTable.checkConsistency());
  // The threatmate probe gives the side to move back as well.
  Move threat;
  EXPECT_FALSE(s.hasImmediateThreatmate<BLACK>(2, threat));
  EXPECT_EQ(s.state.turn(), BLACK);
}

// Passes nest down to the deepest ply; one more is refused with nothing changed.
TEST(SearchState2, PlyGuard) {
  SearchState2 s = makeState(state::NumEffectState());
  int deepest = 0;
  std::function<void()> descend = [&] {
    deepest = std::max(deepest, s.curDepth());
    // Kings step out and back so that every position stays legal.
    const bool out = s.curDepth() % 4 < 2;
    const Move m = s.state.turn() == BLACK ? csaMove(s.state, out ? "+5958OU" : "+5859OU")
                                           : csaMove(s.state, out ? "-5152OU" : "-5251OU");
    if (!s.canDeepen()) {
      const auto size = s.moveStack.size();
      if (s.state.turn() == BLACK)
        EXPECT_THROW(s.doUndoMove<BLACK>(m, [] {}), std::length_error);
      else
        EXPECT_THROW(s.doUndoMove<WHITE>(m, [] {}), std::length_error);
      EXPECT_EQ(s.moveStack.size(), size);
      return;
    }
    if (s.state.turn() == BLACK)
      s.doUndoMove<BLACK>(m, descend);
    else
      s.doUndoMove<WHITE>(m, descend);
  };
  descend();
  EXPECT_EQ(deepest, SearchState2Core::MAX_PLY);
  EXPECT_EQ(s.curDepth(), 0);
  EXPECT_EQ(s.recordStack.size(), 1u);
  PvVector pv, child;
  for (int i = 0; i < 64; ++i) child.push_back(MOVE_INVALID);
  PvVector::set(pv, MOVE_DECLARE_WIN, child);
  EXPECT_EQ(pv.size(), 64u);
  EXPECT_EQ(pv[0], MOVE_DECLARE_WIN);
}

TEST(SearchState2, ImmediateCheckmateAndThreatmate) {
  // BLACK mates with the gold drop on 52; with WHITE to move, BLACK threatens it.
  const char* sfen = "4k4/9/4P4/9/9/9/9/9/4K4 b G 1";
  SearchState2 s = makeState(effectFromSfen(sfen));
  Move mate;
  ASSERT_TRUE(s.hasImmediateCheckmate<BLACK>(2, mate));
  EXPECT_EQ(mate, csaMove(s.state, "+0052KI"));
  SearchState2 w = makeState(effectFromSfen("4k4/9/4P4/9/9/9/9/9/4K4 w G 1"));
  Move threat;
  ASSERT_TRUE(w.hasImmediateThreatmate<WHITE>(2, threat));
  EXPECT_EQ(w.state.turn(), WHITE);
  w.state.changeTurn();
  EXPECT_EQ(threat, csaMove(w.state, "+0052KI"));
}

// Replies whose piece has left its square: short pieces give up the slot,
// long pieces are looked for among the attackers of the destination.
TEST(ReplyMoveTable, MovedPieces) {
  ReplyMoveTable t;
  const Move last = Move(Position(1, 3), Position(1, 4), PAWN, PTYPE_EMPTY, false, WHITE);
  const state::NumEffectState fresh;
  MoveVector out;
  t.getMoves(fresh, last, out);
  t.getMoves(fresh, MOVE_INVALID, out);
  t.getMoves(fresh, MOVE_DECLARE_WIN, out);
  EXPECT_TRUE(out.empty());

  // A remembered silver move whose silver is gone, before a possible pawn move.
  const state::NumEffectState noSilver = effectFromSfen("4k4/9/9/9/9/9/P8/9/4K4 b - 1");
  t.slot(last).remember(Move(Position(9, 7), Position(9, 6), PAWN, PTYPE_EMPTY, false, BLACK));
  t.slot(last).remember(Move(Position(6, 9), Position(6, 8), SILVER, PTYPE_EMPTY, false, BLACK));
  t.getMoves(noSilver, last, out);
  EXPECT_TRUE(out.empty());

  // A rook reply from 28 to 23: the rook now stands on 25 and promotes there.
  ReplyMoveTable r;
  const state::NumEffectState rook = effectFromSfen("4k4/9/7p1/9/7R1/9/9/9/4K4 b - 1");
  r.slot(last).remember(Move(Position(2, 8), Position(2, 3), ROOK, PAWN, false, BLACK));
  r.getMoves(rook, last, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], Move(Position(2, 5), Position(2, 3), PROOK, PAWN, true, BLACK));

  // Remembering twice keeps (move, previous); a drop only while possible.
  ReplyMoveTable d;
  const Move drop = Move(Position(5, 5), PAWN, BLACK);
  const Move other = Move(Position(5, 9), Position(4, 8), KING, PTYPE_EMPTY, false, BLACK);
  d.slot(last).remember(other);
  d.slot(last).remember(drop);
  d.slot(last).remember(drop);
  d.slot(last).remember(Move::PASS(BLACK));
  EXPECT_EQ(d.slot(last).first, drop);
  EXPECT_EQ(d.slot(last).second, other);
  out.clear();
  d.getMoves(effectFromSfen("4k4/9/9/9/9/9/9/9/4K4 b P 1"), last, out);
  EXPECT_EQ(test::toVector(out), (std::vector<Move>{drop, other}));
  out.clear();
  d.getMoves(effectFromSfen("4k4/9/9/9/9/9/4P4/9/4K4 b P 1"), last, out);
  EXPECT_EQ(test::toVector(out), std::vector<Move>{other});
  std::ostringstream os;
  ReplyMoveTable().dump(os);
  EXPECT_EQ(os.str(), "");
  d.dump(os);
  EXPECT_EQ(os.str(), "Position(14) Drop(+,PAWN,Position(55)) Move(+,KING,Position(59)->Position(48))\n") << os.str();
}

}  // namespace
}  // namespace kiv::search

namespace kiv::search {
namespace {

// The df-pn probes: a mate of the side to move, and a threat of the other
// side found by letting the side to move pass; the position is given back.
TEST(SearchState2, DfpnProbes) {
  checkmate::DualDfpn dfpn;
  SearchState2 s(test::effectFromSfen("4k4/9/4P4/9/9/9/9/9/4K4 b G 1"), dfpn);
  Move mate;
  ASSERT_TRUE(s.searchCheckmate<BLACK>(1000, mate));
  EXPECT_EQ(mate, test::csaMove(s.state, "+0052KI"));
  SearchState2 w(test::effectFromSfen("4k4/9/4P4/9/9/9/9/9/4K4 w G 1"), dfpn);
  const state::NumEffectState before = w.state;
  Move threat;
  ASSERT_TRUE(w.searchThreatmate<WHITE>(1000, threat));
  EXPECT_TRUE(w.state == before);
  EXPECT_EQ(w.state.turn(), WHITE);
  EXPECT_EQ(threat.player(), BLACK);
  EXPECT_EQ(threat.to(), Position(5, 2));
  EXPECT_EQ(w.moveStack.size(), 2u);
  // No mate for WHITE here.
  EXPECT_FALSE(w.searchCheckmate<WHITE>(1000, mate));
}

}  // namespace
}  // namespace kiv::search
