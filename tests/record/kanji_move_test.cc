#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record/kanji.h"
#include "record/kanji_move_parser.h"
#include "record/ki2.h"
#include "record_test_util.h"
#include "state/num_effect_state.h"

#include "move_generator/legal_moves.h"

namespace kiv::record {
namespace {

using test::euc;

// A position from CSA piece lines, e.g. "P+59OU55KI\nP-51OU\n+\n"; the
// pieces not placed go to the hand of the side not to move.
state::NumEffectState position(const std::string& csa) {
  std::string text = csa;
  if (text.find("PI") == std::string::npos) {
    const size_t side = text.size() - 2;
    text.insert(side, text[side] == '+' ? "P-00AL\n" : "P+00AL\n");
  }
  const csa::CsaText t(text);
  return t.initialEffectState();
}

Move move(const std::string& text, const state::SimpleState& s) { return csa::strToMove(text, s); }

std::string write(const std::string& csaMove, const state::NumEffectState& s, Move last = MOVE_INVALID) {
  return ki2::moveToString(move(csaMove, s), s, last);
}

TEST(KanjiMoveTextTest, Writer) {
  const state::NumEffectState even(state::SimpleState(state::HIRATE));
  EXPECT_EQ(write("+7776FU", even), euc("▲７六歩"));
  EXPECT_EQ(ki2::moveToString(Move::PASS(WHITE), even, MOVE_INVALID), euc("△パス"));

  // Same square, marks and promoted names.
  const state::NumEffectState s = position("P+59OU24FU63GI15NY55KI\nP-51OU23FU\n+\n");
  const Move last = Move(Position(3, 3), Position(2, 3), PAWN, PTYPE_EMPTY, false, WHITE);
  EXPECT_EQ(write("+2423TO", s, last), euc("▲同歩成"));
  EXPECT_EQ(write("+2423FU", s, last), euc("▲同歩不成"));
  EXPECT_EQ(write("+6354GI", s), euc("▲５四銀不成"));  // leaves the zone
  EXPECT_EQ(write("+1514NY", s), euc("▲１四成香"));
  EXPECT_EQ(write("+5545KI", s), euc("▲４五金"));

  // Drops get the mark only when a piece of the type on the board reaches.
  const state::NumEffectState d = position("P+59OU55KI00KI00GI\nP-51OU\n+\n");
  EXPECT_EQ(write("+0044KI", d), euc("▲４四金打"));
  EXPECT_EQ(write("+0044GI", d), euc("▲４四銀"));
  EXPECT_EQ(write("+0011KI", d), euc("▲１一金"));
}

TEST(KanjiMoveTextTest, WriterQualifiers) {
  const struct {
    const char* position;
    const char* move;
    const char* text;
  } cases[] = {
      // Two golds on the rank behind, one on each side.
      {"P+59OU46KI66KI\nP-51OU\n+\n", "+6655KI", "▲５五金左"},
      {"P+59OU46KI66KI\nP-51OU\n+\n", "+4655KI", "▲５五金右"},
      // Directly behind and beside.
      {"P+59OU56KI45KI\nP-51OU\n+\n", "+5655KI", "▲５五金上"},
      {"P+59OU56KI45KI\nP-51OU\n+\n", "+4555KI", "▲５五金寄"},
      // Three golds.
      {"P+59OU45KI65KI46KI\nP-51OU\n+\n", "+4555KI", "▲５五金右寄"},
      {"P+59OU45KI65KI46KI\nP-51OU\n+\n", "+6555KI", "▲５五金左"},
      {"P+59OU45KI65KI46KI\nP-51OU\n+\n", "+4655KI", "▲５五金上"},
      // Dragons on the rank behind.
      {"P+59OU56RY46RY\nP-51OU\n+\n", "+5655RY", "▲５五龍左"},
      {"P+59OU56RY46RY\nP-51OU\n+\n", "+4655RY", "▲５五龍右"},
      {"P+59OU56RY66RY\nP-51OU\n+\n", "+5655RY", "▲５五龍右"},
      // A dragon far down the file and one a step behind on the right: the
      // far one is the leftmost.
      {"P+19OU58RY46RY\nP-11OU\n+\n", "+5855RY", "▲５五龍左"},
      {"P+19OU58RY46RY\nP-11OU\n+\n", "+4655RY", "▲５五龍右"},
      // WHITE sees the board the other way round.
      {"P+59OU\nP-51OU44KI64KI\n-\n", "-4455KI", "△５五金左"},
      {"P+59OU\nP-51OU44KI64KI\n-\n", "-6455KI", "△５五金右"},
      // Silvers: straight, and a silver moving back.
      {"P+59OU56GI46GI64GI\nP-51OU\n+\n", "+5655GI", "▲５五銀直"},
      {"P+59OU56GI46GI64GI\nP-51OU\n+\n", "+6455GI", "▲５五銀引"},
  };
  for (const auto& c : cases) {
    const state::NumEffectState s = position(c.position);
    EXPECT_EQ(write(c.move, s), euc(c.text)) << c.move << " in " << c.position;
  }
}

TEST(KanjiMoveParserTest, Lookups) {
  const KanjiMoveParser p;
  EXPECT_EQ(p.lookupSquare(euc("５五")), Position(5, 5));
  EXPECT_EQ(p.lookupSquare(euc("５")), Position());
  EXPECT_EQ(p.lookupSquare(euc("５五歩")), Position());
  EXPECT_EQ(p.lookupPtype(euc("成香")), PLANCE);
  EXPECT_EQ(p.lookupPtype(euc("竜")), PROOK);
  EXPECT_EQ(p.lookupPtype(euc("龍")), PROOK);
  EXPECT_EQ(p.lookupPtype(euc("王")), KING);
  EXPECT_EQ(p.lookupPtype(euc("杏")), PTYPE_EMPTY);
  EXPECT_EQ(p.lookupPtype(""), PTYPE_EMPTY);
}

TEST(KanjiMoveParserTest, Parser) {
  const KanjiMoveParser p;
  const struct {
    const char* position;
    const char* text;
    const char* move;  // "" for MOVE_INVALID
  } cases[] = {
      {"PI\n+\n", "▲７六歩", "+7776FU"},
      {"PI\n+\n", "▲７六歩成", ""},
      {"PI\n+\n", "▲パス", ""},
      {"P+59OU46KI66KI\nP-51OU\n+\n", "▲５五金右", "+4655KI"},
      {"P+59OU46KI66KI\nP-51OU\n+\n", "▲５五金左", "+6655KI"},
      {"P+59OU\nP-51OU44KI64KI\n-\n", "△５五金右", "-6455KI"},
      {"P+59OU\nP-51OU44KI64KI\n-\n", "△５五金左", "-4455KI"},
      {"P+59OU56KI45KI\nP-51OU\n+\n", "▲５五金直", "+5655KI"},
      {"P+59OU56KI45KI\nP-51OU\n+\n", "▲５五金寄", "+4555KI"},
      {"P+59OU56KI45KI\nP-51OU\n+\n", "▲５五金上", "+5655KI"},
      {"P+59OU54KI56KI\nP-51OU\n+\n", "▲５五金引", "+5455KI"},
      {"P+59OU56KI45KI00KI\nP-51OU\n+\n", "▲５五金打", "+0055KI"},
      {"P+59OU56KI45KI00KI\nP-51OU\n+\n", "▲５五金寄", "+4555KI"},
      {"P+59OU45KI00KI\nP-51OU\n+\n", "▲５五金", "+4555KI"},  // no mark: the board move
      {"P+59OU00KI\nP-51OU\n+\n", "▲５五金", "+0055KI"},
      {"P+59OU45KI\nP-51OU\n+\n", "▲５五金打", "+4555KI"},    // the only candidate
      {"P+59OU\nP-51OU86GI66GI\n-\n", "△７七銀右成", "-8677NG"},
      {"P+59OU\nP-51OU86GI66GI\n-\n", "△７七銀成右", "-8677NG"},
      {"P+59OU\nP-51OU86GI66GI\n-\n", "△７七銀左不成", "-6677GI"},
      {"P+59OU56RY46RY\nP-51OU\n+\n", "▲５五竜左", "+5655RY"},
      {"P+59OU56RY46RY\nP-51OU\n+\n", "▲５五龍右", "+4655RY"},
      {"P+59OU25NY\nP-51OU\n+\n", "▲２四成香", "+2524NY"},
      {"P+59OU25NY\nP-51OU\n+\n", "▲２四杏", ""},
      {"P+59OU56KI45KI\nP-51OU\n+\n", "▲５五金", "+5655KI"},  // ambiguous: the first candidate
      {"P+59OU56KI45KI\nP-51OU\n+\n", "▲５五金行", "+5655KI"},
      {"P+59OU56KI45KI\nP-51OU\n+\n", "▲５五金下", "+4555KI"},
  };
  for (const auto& c : cases) {
    const state::NumEffectState s = position(c.position);
    const Move m = p.strToMove(euc(c.text), s, MOVE_INVALID);
    EXPECT_EQ(std::string(*c.move ? csa::toText(m) : (m == MOVE_INVALID ? "" : csa::toText(m))), c.move)
        << c.text;
  }

  // The same-square mark, with and without the full-width blank.
  const state::NumEffectState s = position("P+59OU24FU\nP-51OU23FU\n+\n");
  const Move last(Position(3, 3), Position(2, 3), PAWN, PTYPE_EMPTY, false, WHITE);
  EXPECT_EQ(csa::toText(p.strToMove(euc("▲同　歩成"), s, last)), "+2423TO");
  EXPECT_EQ(csa::toText(p.strToMove(euc("▲同歩成"), s, last)), "+2423TO");
  EXPECT_EQ(p.strToMove(euc("▲同歩成"), s, MOVE_INVALID), MOVE_INVALID);

  // Verbose dump: seven parts, bytes counted.
  KanjiMoveParser v;
  v.verbose = true;
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  v.strToMove(euc("▲５五金右"), position("P+59OU46KI66KI\nP-51OU\n+\n"), MOVE_INVALID);
  std::cerr.rdbuf(old);
  const std::string dump = err.str();
  EXPECT_NE(dump.find("remain: " + euc("右") + " (2 bytes)\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("promote: 0\nptype: GOLD\nto_position: Position(55)\ncandidates: 2\n"), std::string::npos)
      << dump;
}


// A random, consistent position: all 40 pieces on the board or in hand,
// promoted at random, the side not to move not in check.
// With `majors`, both rooks and both bishops belong to the side to move
// and are mostly promoted, so that dragons and horses meet often.
bool randomPosition(std::mt19937& rng, state::SimpleState& out, bool majors) {
  state::SimpleState s;
  const Player turn = rng() % 2 ? BLACK : WHITE;
  auto randomEmpty = [&]() {
    for (;;) {
      const Position p(1 + static_cast<int>(rng() % 9), 1 + static_cast<int>(rng() % 9));
      if (s.pieceAt(p).isEmpty()) return p;
    }
  };
  s.setPiece(BLACK, randomEmpty(), KING);
  s.setPiece(WHITE, randomEmpty(), KING);
  const struct {
    Ptype t;
    int n;
  } kinds[] = {{PAWN, 18}, {LANCE, 4}, {KNIGHT, 4}, {SILVER, 4}, {GOLD, 4}, {BISHOP, 2}, {ROOK, 2}};
  for (const auto& k : kinds)
    for (int i = 0; i < k.n; ++i) {
      const bool major = majors && (k.t == ROOK || k.t == BISHOP);
      const Player owner = major ? turn : rng() % 2 ? BLACK : WHITE;
      if (!major && rng() % 4 == 0) {
        s.setPiece(owner, Position(), k.t);
        continue;
      }
      const Position p = randomEmpty();
      Ptype t = k.t;
      if (k.t != GOLD && (major ? rng() % 3 != 0 : rng() % 3 == 0)) t = promote(t);
      const int rank = p.yForBlack(owner);
      const bool dead = (t == PAWN || t == LANCE) ? rank == 1 : t == KNIGHT ? rank <= 2 : false;
      if (dead || (t == PAWN && s.isPawnMaskSet(owner, p.x()))) {
        s.setPiece(owner, Position(), k.t);
        continue;
      }
      s.setPiece(owner, p, t);
    }
  s.setTurn(turn);
  s.recountHandsAndPawnFiles();
  const state::NumEffectState e(s);
  if (e.inCheck(alt(s.turn()))) return false;
  out = s;
  return true;
}

// Every legal move's text reads back as that move.
void expectRoundTrip(const KanjiMoveParser& p, const state::NumEffectState& s, Move last, int& checked) {
  MoveVector moves;
  move_generator::listLegalMoves(s, moves);
  for (Move m : moves) {
    const std::string text = ki2::moveToString(m, s, last);
    const Move back = p.strToMove(text, s, last);
    ASSERT_EQ(back, m) << csa::toText(m) << " written " << text << " read " << csa::toText(back) << "\n"
                       << static_cast<const state::SimpleState&>(s);
    ++checked;
  }
}


TEST(KanjiMoveRoundTripTest, EveryLegalMoveReadsBack) {
  const KanjiMoveParser p;
  std::mt19937 rng(20261221);
  std::ostringstream quiet;
  std::streambuf* old = std::cerr.rdbuf(quiet.rdbuf());
  int checked = 0;
  // Random positions crowd the board with pieces of a kind.
  for (int i = 0, made = 0; made < 600 && i < 6000; ++i) {
    state::SimpleState s;
    if (!randomPosition(rng, s, i % 2 == 1)) continue;
    ++made;
    const state::NumEffectState e(s);
    const Move last = rng() % 2 ? MOVE_INVALID : Move(Position(1 + static_cast<int>(rng() % 9), 1 + static_cast<int>(rng() % 9)), GOLD, alt(s.turn()));
    expectRoundTrip(p, e, last, checked);
    if (::testing::Test::HasFatalFailure()) break;
  }
  // Random games from the even position, with the real previous move.
  for (int game = 0; game < 20 && !::testing::Test::HasFatalFailure(); ++game) {
    state::NumEffectState s{state::SimpleState(state::HIRATE)};
    Move last = MOVE_INVALID;
    for (int ply = 0; ply < 120; ++ply) {
      expectRoundTrip(p, s, last, checked);
      if (::testing::Test::HasFatalFailure()) break;
      MoveVector moves;
      move_generator::listLegalMoves(s, moves);
      if (moves.size() == 0) break;
      last = moves[rng() % moves.size()];
      state::SimpleState next(s);
      next.makeMove(last);
      s = state::NumEffectState(next);
    }
  }
  std::cerr.rdbuf(old);
  EXPECT_GT(checked, 20000);
}

}  // namespace
}  // namespace kiv::record
