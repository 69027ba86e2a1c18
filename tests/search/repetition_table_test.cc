#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "search/repetition_table.h"
#include "search/search_test_util.h"
#include "support/brute_force.h"

namespace kiv {
namespace {

hash::HashKey key(uint32_t n, bool whiteToMove) {
  hash::HashKey k;
  k.setSignature(n);
  k.setPlayer(whiteToMove ? WHITE : BLACK);
  return k;
}

TEST(RepetitionTable, EmptyTable) {
  RepetitionTable t;
  const hash::HashKey k = key(5, false);
  EXPECT_EQ(t.firstOccurrence(k), -1);
  EXPECT_EQ(t.lastOccurrence(k), -1);
  EXPECT_EQ(t.countOccurrences(k), 0);
  EXPECT_EQ(t.isSennichite(k), std::make_pair(Sennichite::NORMAL(), 0));
  EXPECT_EQ(t.isSennichiteAfter(state::NumEffectState(), Move::PASS(BLACK)), Sennichite::NORMAL());
  EXPECT_EQ(t.consecutiveChecks(BLACK), 0);
  EXPECT_EQ(t.consecutiveChecks(WHITE), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(t.checkConsistency());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(RepetitionTable, RootInCheckFeedsTheOtherSide) {
  // BLACK to move and in check from the rook.
  const state::NumEffectState s = test::effectFromSfen("4k4/9/9/9/9/9/9/9/4K3r b - 1");
  ASSERT_TRUE(s.inCheck());
  const RepetitionTable t(s);
  ASSERT_EQ(t.history().size(), 1u);
  EXPECT_EQ(t.history()[0], hash::HashKey(s));
  EXPECT_EQ(t.consecutiveChecks(WHITE), 1);
  EXPECT_EQ(t.consecutiveChecks(BLACK), 0);
}

TEST(RepetitionTable, OccurrencesNewestFirst) {
  RepetitionTable t;
  const hash::HashKey k = key(7, false);
  for (int i = 0; i < 9; ++i) t.push(i % 4 == 0 ? k : key(100 + i, i % 2), false);
  EXPECT_EQ(t.occurrenceList(k), (RepetitionTable::OccurrenceList{8, 4, 0}));
  EXPECT_EQ(t.firstOccurrence(k), 0);
  EXPECT_EQ(t.lastOccurrence(k), 8);
  EXPECT_EQ(t.countOccurrences(k), 3);
  testing::internal::CaptureStderr();
  t.printOccurrences(k);
  t.printOccurrences(key(999, false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "8 4 0 \n");
  EXPECT_TRUE(t.checkConsistency());
}

// History of nine keys, the repeated one first at index 1 (d = 4); the
// flags give BLACK and WHITE the wanted runs of checks.
TEST(RepetitionTable, VerdictByRunsOfChecks) {
  struct Case {
    int blackRun, whiteRun;
    Sennichite expected;
  };
  const Case cases[] = {{4, 0, Sennichite::WHITE_WINS()},
                        {3, 4, Sennichite::BLACK_WINS()},
                        {3, 3, Sennichite::DRAW()},
                        {4, 4, Sennichite::WHITE_WINS()}};
  for (const Case& c : cases) {
    RepetitionTable t;
    const hash::HashKey repeated = key(1, true);
    for (int i = 0; i < 9; ++i) {
      const bool white = i % 2 == 1;  // keys with WHITE to move feed BLACK's run
      const int fromEnd = white ? (7 - i) / 2 : (8 - i) / 2;
      const bool check = fromEnd < (white ? c.blackRun : c.whiteRun);
      t.push(i == 1 ? repeated : key(10 + i, white), check);
    }
    ASSERT_EQ(t.consecutiveChecks(BLACK), c.blackRun);
    ASSERT_EQ(t.consecutiveChecks(WHITE), c.whiteRun);
    EXPECT_EQ(t.isSennichite(repeated), std::make_pair(c.expected, 1)) << c.blackRun << " " << c.whiteRun;
  }
}

TEST(RepetitionTable, PushAndPopRestoreEverything) {
  const state::NumEffectState s;
  RepetitionTable t(s);
  const RepetitionTable before(t);
  const hash::HashKey k = key(42, true);
  t.push(k, true);
  t.pushAfterMove(s, Move::PASS(BLACK));  // a pass never checks
  EXPECT_EQ(t.consecutiveChecks(BLACK), 0);
  EXPECT_EQ(t.countOccurrences(k), 1);
  t.pop();
  t.pop();
  EXPECT_TRUE(RepetitionTable::sameHistory(t, before));
  EXPECT_EQ(t.firstOccurrence(k), -1);
  EXPECT_TRUE(t.checkConsistency());
}

TEST(RepetitionTable, CopiesShareNothing) {
  RepetitionTable a;
  a.push(key(1, false), false);
  RepetitionTable b(a);
  b.push(key(1, false), false);
  EXPECT_EQ(a.countOccurrences(key(1, false)), 1);
  EXPECT_EQ(b.countOccurrences(key(1, false)), 2);
  EXPECT_FALSE(RepetitionTable::sameHistory(a, b));
  b.pop();
  EXPECT_TRUE(RepetitionTable::sameHistory(a, b));
}

// Kings walking out and back from the initial position: the fourth
// occurrence is a draw, the earlier ones are no verdict.
TEST(RepetitionTable, FourfoldRepetitionIsADraw) {
  state::NumEffectState s;
  RepetitionTable t(s);
  const std::vector<std::string> cycle = {"+5948OU", "-5142OU", "+4859OU", "-4251OU"};
  int played = 0;
  for (int round = 0; round < 3; ++round)
    for (const std::string& text : cycle) {
      const Move m = test::csaMove(s, text);
      const Sennichite v = t.isSennichiteAfter(s, m);
      const bool last = round == 2 && text == cycle.back();
      EXPECT_EQ(v, last ? Sennichite::DRAW() : Sennichite::NORMAL()) << round << text;
      t.pushAfterMove(s, m);
      s.makeMove(m);
      ++played;
      EXPECT_EQ(t.history().back(), hash::HashKey(s));
    }
  EXPECT_EQ(t.countOccurrences(hash::HashKey(s)), 4);
  EXPECT_EQ(t.isSennichite(hash::HashKey(s)), std::make_pair(Sennichite::DRAW(), 4));
  EXPECT_TRUE(t.checkConsistency());
}

// BLACK's rook checks with every move while WHITE's king steps between two
// squares: the repetition loses for BLACK; the same for WHITE mirrored.
TEST(RepetitionTable, PerpetualCheckLosesForTheCheckingSide) {
  struct Case {
    const char* sfen;
    std::vector<std::string> cycle;
    Sennichite expected;
  };
  const Case cases[] = {
      {"8k/9/9/9/9/9/9/9/4K2R1 b - 1", {"+2919HI", "-1121OU", "+1929HI", "-2111OU"}, Sennichite::WHITE_WINS()},
      {"1r2k4/9/9/9/9/9/9/9/K8 w - 1", {"-8191HI", "+9989OU", "-9181HI", "+8999OU"}, Sennichite::BLACK_WINS()},
  };
  for (const Case& c : cases) {
    state::NumEffectState s = test::effectFromSfen(c.sfen);
    RepetitionTable t(s);
    Sennichite last = Sennichite::NORMAL();
    int played = 0;
    for (int round = 0; round < 4 && last.isNormal(); ++round)
      for (const std::string& text : c.cycle) {
        const Move m = test::csaMove(s, text);
        last = t.isSennichiteAfter(s, m);
        if (!last.isNormal()) break;
        t.pushAfterMove(s, m);
        s.makeMove(m);
        ++played;
      }
    // The twelfth move would bring the start position back the fourth time.
    EXPECT_EQ(played, 11);
    EXPECT_EQ(last, c.expected) << c.sfen;
    EXPECT_EQ(last.winner(), c.expected == Sennichite::WHITE_WINS() ? WHITE : BLACK);
  }
}

// A real game: no verdict on any move, each side's run of checks as the
// brute-force rules count it, and the occurrences as counted from the keys.
TEST(RepetitionTable, RealGame) {
  state::NumEffectState s;
  RepetitionTable t(s);
  int runs[2] = {0, 0};
  std::vector<hash::HashKey> keys = {hash::HashKey(s)};
  for (Move m : test::recordMoves("floodgate-2017.csa")) {
    EXPECT_TRUE(t.isSennichiteAfter(s, m).isNormal());
    t.pushAfterMove(s, m);
    s.makeMove(m);
    const test::BruteBoard b(s);
    int& run = runs[playerToIndex(m.player())];
    run = test::bruteInCheck(b, s.turn()) ? run + 1 : 0;
    ASSERT_EQ(t.consecutiveChecks(m.player()), run);
    keys.push_back(hash::HashKey(s));
    ASSERT_EQ(t.countOccurrences(keys.back()), std::count(keys.begin(), keys.end(), keys.back()));
  }
  EXPECT_EQ(t.history(), keys);
  EXPECT_TRUE(t.checkConsistency());
}

// A long line with keys coming back at several distances, pushed past the
// room a table starts with and popped back to empty: at every step the
// occurrences are those counted from the history itself.
TEST(RepetitionTable, LongLinesAgreeWithTheirHistory) {
  RepetitionTable t;
  std::vector<hash::HashKey> line;
  const auto check = [&](const hash::HashKey& k) {
    std::vector<int> at;
    for (int i = static_cast<int>(line.size()) - 1; i >= 0; --i)
      if (line[i] == k) at.push_back(i);
    ASSERT_EQ(t.countOccurrences(k), static_cast<int>(at.size()));
    ASSERT_EQ(t.lastOccurrence(k), at.empty() ? -1 : at.front());
    ASSERT_EQ(t.firstOccurrence(k), at.empty() ? -1 : at.back());
    ASSERT_EQ(t.occurrenceList(k), RepetitionTable::OccurrenceList(at.begin(), at.end()));
  };
  // From ply 40 on, each fifth key repeats the key seven or forty plies back.
  for (uint32_t n = 0; n < 900; ++n) {
    const hash::HashKey k = n % 5 == 4 && n >= 40 ? line[line.size() - (n % 2 ? 7 : 40)] : key(1000 + n, n % 2);
    line.push_back(k);
    t.push(k, false);
    if (n % 97 == 0) check(k);
  }
  for (uint32_t n = 0; n < 900; n += 13) check(line[n]);
  EXPECT_TRUE(t.checkConsistency());
  const RepetitionTable copy(t);
  while (!line.empty()) {
    const hash::HashKey k = line.back();
    t.pop();
    line.pop_back();
    if (line.size() % 89 == 0) {
      check(k);
      if (!line.empty()) check(line.back());
    }
  }
  EXPECT_EQ(t.firstOccurrence(copy.history()[5]), -1);
  EXPECT_EQ(copy.countOccurrences(copy.history()[899]), 2);
  EXPECT_TRUE(copy.checkConsistency());
}

// Lines that come back to their positions: BLACK's rook checking while
// WHITE's king escapes, the same with the colours changed, and kings
// walking without a check. Before every move of the line and every other
// legal move there, what the table makes of the move is what the slow
// rules say: the occurrences before it, those up to the line's fifth
// positions, and its kind by the checks since the first occurrence and
// whether this is the fourth.
TEST(RepetitionTable, WhatAMoveMakesOfTheLineByTheRules) {
  struct Line {
    const char* sfen;
    std::vector<std::string> cycle;
  };
  const Line lines[] = {
      {"8k/9/9/9/9/9/9/9/4K2R1 b - 1", {"+2919HI", "-1121OU", "+1929HI", "-2111OU"}},
      {"1r2k4/9/9/9/9/9/9/9/K8 w - 1", {"-8191HI", "+9989OU", "-9181HI", "+8999OU"}},
      {"4k4/9/9/9/9/9/9/9/4K4 b - 1", {"+5958OU", "-5152OU", "+5859OU", "-5251OU"}},
  };
  using Kind = RepetitionTable::Repetition::Kind;
  int seen[6] = {};
  for (const Line& line : lines) {
    const state::SimpleState start = test::effectFromSfen(line.sfen).simpleState();
    state::NumEffectState s(start);
    RepetitionTable t(s);
    std::vector<Move> played;
    std::vector<hash::HashKey> keys{hash::HashKey(s)};
    for (int ply = 0; ply < 16; ++ply) {
      const Move next = test::csaMove(s, line.cycle[static_cast<size_t>(ply) % 4]);
      for (Move m : test::bruteLegalMoves(s.simpleState())) {
        std::vector<Move> after = played;
        after.push_back(m);
        const test::BruteRepetition brute = test::bruteRepetition(start, after);
        state::NumEffectState reached(s);
        reached.makeMove(m);
        const long upToFourth = std::count(keys.begin(), keys.begin() + std::min<long>(5, std::ssize(keys)),
                                           hash::HashKey(reached));
        const Player mover = s.turn();
        const auto winner = [](test::BruteRepetitionEnd v) { return v == test::BruteRepetitionEnd::BLACK_WINS ? BLACK : WHITE; };
        Kind expected = Kind::NONE;
        if (brute.occurrences >= 2)
          expected = brute.verdict == test::BruteRepetitionEnd::DRAW ? Kind::DRAW
                     : winner(brute.verdict) == mover ? (brute.occurrences >= 4 ? Kind::WIN : Kind::OTHER_CHECKS)
                                                      : (brute.occurrences >= 4 ? Kind::LOSS : Kind::OWN_CHECKS);
        const RepetitionTable::Repetition r = t.repetitionAfter(hash::HashKey(s).afterMove(m), mover, 4);
        ASSERT_EQ(r.kind, expected) << "ply " << ply << " " << m << " from\n" << s.simpleState();
        ASSERT_EQ(r.occurrences, brute.occurrences - 1) << "ply " << ply << " " << m;
        ASSERT_EQ(r.earlier, upToFourth) << "ply " << ply << " " << m;
        ++seen[expected];
      }
      t.pushAfterMove(s, next);
      s.makeMove(next);
      played.push_back(next);
      keys.push_back(hash::HashKey(s));
    }
  }
  // Every kind came up.
  for (int kind = 0; kind < 6; ++kind) EXPECT_GT(seen[kind], 0) << kind;
}

TEST(Sennichite, TextAndWinner) {
  const auto text = [](Sennichite v) {
    std::ostringstream os;
    os << v;
    return os.str();
  };
  EXPECT_EQ(text(Sennichite::NORMAL()), "sennichite normal");
  EXPECT_EQ(text(Sennichite::DRAW()), "sennichite draw");
  EXPECT_EQ(text(Sennichite::WHITE_WINS()), "sennichite - win");
  EXPECT_EQ(text(Sennichite::BLACK_WINS()), "sennichite + win");
  EXPECT_THROW(Sennichite::DRAW().winner(), std::runtime_error);
  std::ostringstream os;
  EXPECT_THROW(os << Sennichite(7), std::runtime_error);
  EXPECT_EQ(os.str(), "");
}

}  // namespace
}  // namespace kiv
