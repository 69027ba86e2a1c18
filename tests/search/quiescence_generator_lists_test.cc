// The quiescence generators against lists worked out by hand from their
// rules: small positions with BLACK to move, and the exact moves each rule
// lets through (compared as multisets, so that a missing, extra or doubled
// move shows). Every case runs a second time for WHITE on the position
// turned round with the colours swapped, with the expected moves turned
// round likewise.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "eval/progress_eval.h"
#include "search/quiescence_generator.h"
#include "search/quiescence_test_util.h"

namespace kiv::search {
namespace {

using state::NumEffectState;

template <Player P>
using Gen = QuiescenceGenerator<P>;

// Square and move texts turned round (file x to 10 - x, rank a to i).
std::string turnSquare(const std::string& sq) {
  return std::string(1, char('0' + 10 - (sq[0] - '0'))) + char('a' + 'i' - sq[1]);
}
std::string turnMove(const std::string& m) {
  if (m.size() < 4 || m[0] == '=') return m;
  std::string r = m[1] == '*' ? m.substr(0, 2) + turnSquare(m.substr(2, 2))
                              : turnSquare(m.substr(0, 2)) + turnSquare(m.substr(2, 2));
  return r + m.substr(4);
}
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t b = 0;
  while (b < text.size()) {
    const size_t e = std::min(text.find(' ', b), text.size());
    if (e > b) out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

// A move of `owner` in the position, from its USI text.
Move moveOf(const NumEffectState& s, Player owner, const std::string& text) {
  state::SimpleState c(s);
  c.setTurn(owner);
  return record::usi::strToMove(text, c);
}

// Runs the named generator of P; `arg` is a square (the piece there, or the
// square itself) or an opponent move, as the generator needs. Results of
// the two generators that answer a flag come as "=true" or "=false".
template <Player P>
std::multiset<std::string> run(const std::string& name, const NumEffectState& s, const std::string& arg) {
  constexpr Player O = alt(P);
  MoveVector moves;
  const PieceMask pins = s.pinnedOf(O);
  std::string flag;
  auto piece = [&] { return s.pieceAt(record::usi::strToPosition(arg)); };
  if (name == "capture<ROOK>") Gen<P>::template capture<ROOK>(s, moves);
  else if (name == "capture<BISHOP>") Gen<P>::template capture<BISHOP>(s, moves);
  else if (name == "capture<GOLD>") Gen<P>::template capture<GOLD>(s, moves);
  else if (name == "capture<SILVER>") Gen<P>::template capture<SILVER>(s, moves);
  else if (name == "capture<KNIGHT>") Gen<P>::template capture<KNIGHT>(s, moves);
  else if (name == "capture<LANCE>") Gen<P>::template capture<LANCE>(s, moves);
  else if (name == "capture<PAWN>") Gen<P>::template capture<PAWN>(s, moves);
  else if (name == "captureExcept<ROOK>") Gen<P>::template captureExcept<ROOK>(s, moves, piece());
  else if (name == "captureExcept<BISHOP>") Gen<P>::template captureExcept<BISHOP>(s, moves, piece());
  else if (name == "captureExcept<GOLD>") Gen<P>::template captureExcept<GOLD>(s, moves, piece());
  else if (name == "escapes") Gen<P>::generateEscapes(s, moves);
  else if (name == "checkEscapes") flag = Gen<P>::generateCheckEscapes(s, moves, false) ? "=true" : "=false";
  else if (name == "checkEscapesBacked") flag = Gen<P>::generateCheckEscapes(s, moves, true) ? "=true" : "=false";
  else if (name == "promotions") Gen<P>::generatePromotions(s, pins, moves);
  else if (name == "majorDrops") Gen<P>::generateMajorDrops(s, moves);
  else if (name == "bishopAdvances") Gen<P>::generateSafeBishopAdvances(s, moves);
  else if (name == "kingMoves") Gen<P>::generateKingMoves(s, moves);
  else if (name == "safePieceMoves") Gen<P>::generateSafePieceMoves(s, piece(), moves);
  else if (name == "hasSafeMove") flag = Gen<P>::hasSafeMove(s, piece(), moves) ? "=true" : "=false";
  else if (name == "golds") Gen<P>::generatePawnAttacksOnGolds(s, pins, moves);
  else if (name == "silvers") Gen<P>::generatePawnAttacksOnSilvers(s, pins, moves);
  else if (name == "knights") Gen<P>::generatePawnAttacksOnKnights(s, pins, moves);
  else if (name == "knightAttack") Gen<P>::generateKnightAttack(s, pins, record::usi::strToPosition(arg), false, moves);
  else if (name == "knightAttackInHand")
    Gen<P>::generateKnightAttack(s, pins, record::usi::strToPosition(arg), true, moves);
  else if (name == "checks") Gen<P>::generateAttacksOnKingNeighbours(s, pins, moves, false);
  else if (name == "checksNoLiberty") Gen<P>::generateAttacksOnKingNeighbours(s, pins, moves, true);
  else if (name == "kingNeighbours") Gen<P>::generateKingNeighbourAttacks(s, pins, moves);
  else if (name == "aligned") Gen<P>::generateAlignedAttacks(s, pins, moves);
  else if (name == "longPieces") Gen<P>::generateAttacksOnLongPieces(s, pins, moves);
  else if (name == "defenceOf") Gen<P>::generateDefenseOf(s, piece(), moves, false);
  else if (name == "supportOf") Gen<P>::generateDefenseOf(s, piece(), moves, true);
  else if (name == "minorPieces") Gen<P>::generateDefenseOfMinorPieces(s, moves);
  else if (name == "threatDefence") {
    test::QuiescenceBed<eval::ProgressEval> bed(s);
    bed.searcher().template generateThreatDefense<P>(s, moveOf(s, O, arg), moves);
  } else if (name == "breakThreatmate") {
    Gen<P>::generateBreakThreatmate(s, moveOf(s, O, arg), pins, moves);
  } else {
    ADD_FAILURE() << "no generator " << name;
  }
  std::multiset<std::string> out;
  for (Move m : moves) out.insert(record::usi::moveToUsi(m));
  if (!flag.empty()) out.insert(flag);
  return out;
}

struct Case {
  const char* generator;
  const char* sfen;  // BLACK to move
  const char* arg;
  const char* expected;  // USI moves, in any order
  const char* rule;
};

void check(const Case& c) {
  const NumEffectState b = test::effectFromSfen(c.sfen);
  ASSERT_EQ(b.turn(), BLACK) << c.sfen;
  std::multiset<std::string> expected;
  for (const std::string& w : words(c.expected)) expected.insert(w);
  const auto show = [](const std::multiset<std::string>& v) {
    std::string out;
    for (const std::string& m : v) out += m + " ";
    return out;
  };
  EXPECT_EQ(show(run<BLACK>(c.generator, b, c.arg)), show(expected))
      << c.generator << " BLACK " << c.sfen << "\n" << c.rule;
  const NumEffectState w(b.turnedAndSwapped());
  std::multiset<std::string> turned;
  for (const std::string& m : expected) turned.insert(turnMove(m));
  const std::string arg = std::string(c.arg).empty() ? ""
                          : std::string(c.arg).size() == 2 ? turnSquare(c.arg)
                                                           : turnMove(c.arg);
  EXPECT_EQ(show(run<WHITE>(c.generator, w, arg)), show(turned)) << c.generator << " WHITE, turned " << c.sfen << "\n"
                                                                  << c.rule;
}

class QuiescenceGeneratorLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { eval::ProgressEval::setUpValueTable(); }
};

// ---------------------------------------------------------- attacks on the king area
const Case kingAreaCases[] = {
    {"kingNeighbours", "4k4/9/9/3G1G3/9/9/9/9/4K4 b - 1", "", "6d5c 6d6c 6d7c 4d3c",
     "the opponent king on the mover's first rank lets the hold lists fill up to four moves"},
    {"aligned", "4k4/3b5/9/5G3/9/9/8K/4R4/9 b - 1", "", "4d4c 4d5c",
     "the rook on 5h reaches 5b; the candidates that add to 5b come without a legality test, so the gold "
     "pinned by the bishop is listed"},
};

TEST_F(QuiescenceGeneratorLists, AttacksOnTheKingArea) {
  for (const Case& c : kingAreaCases) check(c);
}

// ---------------------------------------------------------- pawn and knight attacks
const Case pawnAttackCases[] = {
    {"golds", "k8/9/4g4/6p2/6gS1/9/4N4/9/K8 b - 1", "", "5g6e 5g4e",
     "the gold bonus of a knight attack looks one step forward of the gold as the mover sees the board: "
     "the silver's cover of the pawn on 3d makes the knight's square on 4e good"},
    {"silvers", "5k3/4s4/9/9/9/9/9/9/4K4 b N 1", "", "N*6d N*4d",
     "a silver that guards its king, with the square below it empty, still gets the knight attacks"},
};

TEST_F(QuiescenceGeneratorLists, PawnAndKnightAttacks) {
  for (const Case& c : pawnAttackCases) check(c);
}

}  // namespace
}  // namespace kiv::search
