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
  // The file digit d becomes 10 - d and the rank letter is mirrored within a to i: "3d" gives file
  // 7 and 'a' + 'i' - 'd' = 'f', so "7f". Turning twice restores the square, and 5e maps to
  // itself. The text must be a digit from 1 to 9 followed by a letter from a to i; nothing here
  // checks that.
  return std::string(1, char('0' + 10 - (sq[0] - '0'))) + char('a' + 'i' - sq[1]);
}
std::string turnMove(const std::string& m) {
  // The flag results "=true" and "=false" are longer than four characters, so without the test on
  // '=' they would be cut up as if they were squares. They mean the same for both colours and pass
  // through unchanged.
  if (m.size() < 4 || m[0] == '=') return m;
  // A drop keeps its piece letter and star and turns its one square, so "P*5h" becomes "P*5b". A
  // board move turns both squares, so "3d3c+" becomes "7f7g+".
  std::string r = m[1] == '*' ? m.substr(0, 2) + turnSquare(m.substr(2, 2))
                              : turnSquare(m.substr(0, 2)) + turnSquare(m.substr(2, 2));
  // What follows the fourth character is the promotion sign, or nothing for a plain move or a
  // drop; it does not depend on the side.
  return r + m.substr(4);
}
// Splits at spaces. Runs of spaces yield no empty words, and an empty text yields an empty list,
// which is how a case says that no move is expected.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t b = 0;
  while (b < text.size()) {
    // After the last space find returns npos; the minimum turns that into the end of the text, so
    // the last word is cut correctly and b = e + 1 then ends the loop.
    const size_t e = std::min(text.find(' ', b), text.size());
    if (e > b) out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

// A move of `owner` in the position, from its USI text: one to be played,
// or a board move already played (its piece on the destination).
Move moveOf(const NumEffectState& s, Player owner, const std::string& text) {
  // Drops go straight to the parser below. Board moves are first tested for having been played
  // already, since such a move has no piece left on its origin for the parser to find.
  if (text[1] != '*') {
    const Position from = record::usi::strToPosition(text.substr(0, 2)), to = record::usi::strToPosition(text.substr(2, 2));
    const Piece moved = s.pieceAt(to);
    // An empty origin with the owner's piece on the destination means the move was played. With
    // "5c5d" and a white pawn standing on 5d, the result is a WHITE pawn move from 5c to 5d. The
    // type comes from the piece as it stands now, a fifth character marks a promotion, and the
    // captured piece is given as PTYPE_EMPTY because the position no longer tells what it was.
    if (s.pieceAt(from).isEmpty() && moved.isOwnerOf(owner))
      return Move(from, to, moved.ptype(), PTYPE_EMPTY, text.size() == 5, owner);
  }
  // The position has the generator's side to move, while the move asked for belongs to the
  // opponent. The turn is therefore set to `owner` on a copy before parsing, and the caller's
  // position stays untouched. "G*5h" in the threatmate cases takes this way.
  state::SimpleState c(s);
  c.setTurn(owner);
  return record::usi::strToMove(text, c);
}

// Runs the named generator of P; `arg` is a square (the piece there, or the
// square itself) or an opponent move, as the generator needs. Results of
// the two generators that answer a flag come as "=true" or "=false".
template <Player P>
std::multiset<std::string> run(const std::string& name, const NumEffectState& s, const std::string& arg) {
  // The generators are templates on the side, so the opponent is fixed at compile time too. It is
  // the owner of the moves that `arg` names for the threat defence and the threatmate cases.
  constexpr Player O = alt(P);
  MoveVector moves;
  const PieceMask pins = s.pinnedOf(O);
  // Stays empty for generators without a yes or no answer, so that a flag word enters the result
  // only where the generator returned one.
  std::string flag;
  // A lambda, so that `arg` is read as a square only in the branches that ask for a piece. In many
  // cases `arg` is empty and in some it is a whole move.
  auto piece = [&] { return s.pieceAt(record::usi::strToPosition(arg)); };
  // The piece types are template arguments, so each name needs a branch of its own. Several pairs
  // of names call one generator and differ in its last flag: checkEscapes and checkEscapesBacked,
  // knightAttack and knightAttackInHand, checks and checksNoLiberty, defenceOf and supportOf.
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
    // This one is called through a search object, which needs just the opponent's last move and no
    // list of threatened pieces from the caller. The bed is built on ProgressEval, whose value
    // table the fixture sets up before the first case.
    test::QuiescenceBed<eval::ProgressEval> bed(s);
    bed.searcher().template generateThreatDefense<P>(s, moveOf(s, O, arg), moves);
  } else if (name == "breakThreatmate") {
    // Here `arg` is the mating move that the opponent threatens, not yet played, so moveOf has to
    // read it from the position as it stands.
    Gen<P>::generateBreakThreatmate(s, moveOf(s, O, arg), pins, moves);
  } else {
    // Without this failure a misspelt name would give an empty list, and each case that expects no
    // move would pass without running a generator.
    ADD_FAILURE() << "no generator " << name;
  }
  // The texts come out sorted, so the order in which a generator lists its moves is not compared
  // here; a move listed twice keeps both entries.
  std::multiset<std::string> out;
  for (Move m : moves) out.insert(record::usi::moveToUsi(m));
  if (!flag.empty()) out.insert(flag);
  return out;
}

// One row of a table. An empty `arg` means that the generator needs none, two characters are a
// square and anything longer is a move. `expected` may hold a flag word among the moves, and
// `rule` is printed when the case fails.
struct Case {
  const char* generator;
  const char* sfen;  // BLACK to move
  const char* arg;
  const char* expected;  // USI moves, in any order
  const char* rule;
};

void check(const Case& c) {
  const NumEffectState b = test::effectFromSfen(c.sfen);
  // run<BLACK> is called below whatever the position says, so the side to move must agree. The
  // assertion leaves this function only; the loop in the test goes on with the next case.
  ASSERT_EQ(b.turn(), BLACK) << c.sfen;
  std::multiset<std::string> expected;
  for (const std::string& w : words(c.expected)) expected.insert(w);
  // Joins the sorted moves into one string, so that a failure prints both lists side by side. An
  // empty set gives an empty string, which matches a case without expected moves.
  const auto show = [](const std::multiset<std::string>& v) {
    std::string out;
    for (const std::string& m : v) out += m + " ";
    return out;
  };
  EXPECT_EQ(show(run<BLACK>(c.generator, b, c.arg)), show(expected))
      << c.generator << " BLACK " << c.sfen << "\n" << c.rule;
  const NumEffectState w(b.turnedAndSwapped());
  // The turned texts go into a new set because turning changes their sorting: "5f5e" sorts after
  // "4e5d", but their turned forms "5d5e" and "6e5f" the other way round.
  std::multiset<std::string> turned;
  for (const std::string& m : expected) turned.insert(turnMove(m));
  // The length tells what `arg` is, as set down in Case. A square such as "5e" and a move such as
  // "5c5d", which becomes "5g5f", need different turning, and an empty text has no characters to
  // turn.
  const std::string arg = std::string(c.arg).empty() ? ""
                          : std::string(c.arg).size() == 2 ? turnSquare(c.arg)
                                                           : turnMove(c.arg);
  EXPECT_EQ(show(run<WHITE>(c.generator, w, arg)), show(turned)) << c.generator << " WHITE, turned " << c.sfen << "\n"
                                                                  << c.rule;
}

class QuiescenceGeneratorLists : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The threatDefence cases build a search over
  // ProgressEval, so its table must be filled before they run.
  static void SetUpTestSuite() { eval::ProgressEval::setUpValueTable(); }
};

// ---------------------------------------------------------- captures and escapes
const Case captureCases[] = {
    {"capture<ROOK>", "4k4/9/9/9/4+r4/4G4/9/9/K8 b - 1", "", "5f5e", "a dragon is a rook by its number"},
    {"capture<BISHOP>", "4k4/9/9/4g4/4b4/4P4/9/9/1K7 b L 1", "", "5f5e L*5g L*5h L*5i",
     "a pawn takes a defended bishop: lance drops back from its origin to the edge"},
    {"capture<BISHOP>", "4k4/9/9/9/4b4/4P4/9/9/1K7 b L 1", "", "5f5e", "undefended: no lance drop"},
    {"capture<KNIGHT>", "8k/7s1/6n2/6P2/9/9/9/9/K8 b L 1", "", "3d3c+ L*3e L*3f L*3g L*3h L*3i",
     "the pawn's capture in the zone promotes only; the lance drops follow a promoting pawn capture too"},
    {"capture<PAWN>", "4k4/9/9/4+p4/5S3/9/9/4R4/K8 b - 1", "", "4e5d 5h5d", "a promoted pawn, taken by each attacker"},
    {"captureExcept<ROOK>", "4k4/9/9/9/4r4/4G4/9/9/K8 b - 1", "5e", "", "the excepted rook is skipped"},
    {"captureExcept<ROOK>", "4k4/9/9/9/4+r4/4G4/9/9/K8 b - 1", "5e", "5f5e", "a dragon is not the excepted rook"},
    {"captureExcept<GOLD>", "4k4/9/9/9/4g4/4G4/9/9/K8 b - 1", "5e", "", "a gold is always skipped"},
    {"escapes", "8k/9/4r4/9/9/9/5G3/3S5/4K4 b GP 1", "", "5i4h 5i4i 5i6i P*5h 4g5g 6h5g P*5g P*5f",
     "king moves; board interpositions only where two pieces defend (the king's cheap evasions offer every "
     "interposing piece); the cheapest drop where one piece does"},
    {"escapes", "4k4/9/9/9/4r4/9/6b2/9/4K4 b G 1", "", "5i6h 5i4i 5i6i", "double check: king moves only"},
    {"escapes", "r1k3s2/ls3gs1b/p2+B2p2/1p1P3P1/1n1N1KPp1/P1pp4p/LP2PP2P/1SP4GR/1N2GG1NL b L2P 1", "",
     "4e3f 4e4f 4e5e 4e4d 4e5d 3e3d L*3d 2d2c+ 2d2c L*2c",
     "the bishop on 1b checks across 2c and 3d: the pawn on 3e blocks on 3d, which the king defends too, and "
     "the lance drop follows (no pawn drop on a pawn's file); on 2c the pawn on 2d is the only defender, but "
     "White attacks 2c twice, so the pawn blocks promoting and not (an unpromoted pawn before the move), and "
     "the lance drop follows"},
    {"checkEscapes", "8k/9/9/9/4r4/5S3/9/9/4K4 b - 1", "", "=true 4f5e",
     "a flight square: true, the capture of the checker still listed"},
    {"checkEscapes", "8k/9/4r4/9/9/9/9/3P1P3/3NKG3 b - 1", "", "=true",
     "an interposition on a square the checker alone attacks settles an unbacked check"},
    {"checkEscapesBacked", "8k/9/4r4/9/9/9/9/3P1P3/3NKG3 b - 1", "", "=false 4i5h",
     "a backed checker: the well-defended interposition is listed; the knight's, one against one, is not"},
};

// Some rows differ from a neighbour in one piece or one flag, so a change of rule shows on one
// side of the boundary. In the double check row the king on 5i faces a rook on 5e and a bishop on
// 3g: 5h lies on the rook's file and 4h on the bishop's diagonal, which leaves 6h, 4i and 6i. The
// gold in hand could block one line but not both.
TEST_F(QuiescenceGeneratorLists, CapturesAndEscapes) {
  for (const Case& c : captureCases) check(c);
}

// ---------------------------------------------------------- promotions, drops and safe moves
const Case quietCases[] = {
    {"promotions", "k8/5g3/9/4P1S2/9/9/9/9/8K b - 1", "", "5d5c+ 3d2c+",
     "one against one admits a pawn promotion only; the silver promotes where nothing attacks"},
    {"promotions", "k8/3s1g3/9/4P4/9/1P7/1R7/9/8K b L 1", "", "8g5g L*5e L*5f L*5g L*5h L*5i",
     "two defenders against the pawn and its square: the rook behind it and the lance drops, not the promotion"},
    {"majorDrops", "4k4/9/9/9/9/9/9/9/4K4 b B 1", "",
     "B*1a B*1b B*1c B*2a B*2b B*2c B*3a B*3b B*3c B*4c B*5c B*6c B*7a B*7b B*7c B*8a B*8b B*8c B*9a B*9b B*9c",
     "every empty camp square the opponent does not attack"},
    {"bishopAdvances", "4k4/9/9/2p6/6s2/9/4B4/9/4K4 b - 1", "", "5g6f 5g8d",
     "attacked squares are passed over, the walk stops at a piece and before the zone"},
    {"bishopAdvances", "4k4/9/9/2p6/5ns2/9/4B4/9/4K4 b - 1", "", "", "an attacked bishop stays"},
    {"kingMoves", "k8/9/5g3/3p5/4K4/9/9/9/9 b - 1", "", "5e6d 5e4e 5e4f 5e5f 5e6f",
     "unattacked squares, an undefended pawn taken"},
    {"safePieceMoves", "8k/9/4s4/9/4+R4/9/9/9/K8 b - 1", "5e",
     "5e5f 5e5g 5e5h 5e5i 5e4e 5e3e 5e2e 5e1e 5e6e 5e7e 5e8e 5e9e 5e4f 5e6f",
     "a capture of a silver on offer: the moves the dragon would hold only with backing are dropped"},
    {"hasSafeMove", "8k/9/4g4/9/4S4/9/4s4/9/K8 b - 1", "5e", "=false 5e4d 5e5d 5e6d 5e4f 5e6f",
     "every square attacked: false, and all the moves looked at"},
    {"hasSafeMove", "8k/9/9/9/9/9/3gPg3/2P1R1P2/K8 b - 1", "5h", "=false 5h4h 5h6h 5h5i",
     "a threatened rook's only free square is next to it in its own camp: no safe move"},
    {"golds", "k8/9/4g4/6p2/6gS1/9/4N4/9/K8 b - 1", "", "5g6e 5g4e",
     "the gold bonus of a knight attack looks one step forward of the gold as the mover sees the board: "
     "the silver's cover of the pawn on 3d makes the knight's square on 4e good"},
    {"golds", "k8/9/4g4/9/4P4/9/9/4R4/8K b LS 1", "", "5e5d L*5d S*5d",
     "the rook backs the pawn: the push, then lance and silver drops (no pawn drop on the pawn's file)"},
    {"golds", "k8/9/4g4/9/9/9/9/9/8K b L 1", "", "L*5e L*5f L*5g L*5h L*5i",
     "lance drops from a distance down to the edge"},
    {"golds", "k8/9/4g4/9/9/9/9/9/8K b Lp 1", "", "",
     "the opponent could block with a pawn: no lance drops from a distance"},
    {"silvers", "5k3/4s4/9/9/9/9/9/9/4K4 b N 1", "", "N*6d N*4d",
     "a silver that guards its king, with the square below it empty, still gets the knight attacks"},
    {"silvers", "k8/9/4s4/9/9/9/9/9/8K b N 1", "", "", "outnumbered below a silver that guards nothing: nothing"},
    {"silvers", "k8/9/4s4/9/4P4/9/9/9/8K b LSN 1", "", "5e5d",
     "a silver that guards nothing gets the pawn push only"},
    {"silvers", "k8/9/4s4/2S1p4/9/9/2N6/9/8K b - 1", "", "7g6e 7d6c",
     "the square below taken: the knight attack and the side move, its promotion left out"},
    {"knights", "k8/9/2n1n1+n2/9/4P4/9/9/9/8K b P 1", "", "5e5d P*7d",
     "a push under one knight, a pawn drop under another, nothing under the promoted one"},
    {"knightAttackInHand", "k8/9/9/4p4/9/9/1B7/9/8K b N 1", "5e", "N*5e",
     "the bishop on the pawn in front counts as one more effect: the drop"},
    {"knightAttackInHand", "k8/9/9/4p4/9/9/9/9/8K b N 1", "5e", "", "without the bishop: outnumbered"},
    {"knightAttack", "k8/9/9/4p4/9/9/1B7/9/8K b N 1", "5e", "", "the knight in hand is not offered: nothing"},
};

// The majorDrops row can be checked by counting: the camp has 27 squares, the king on 5a stands on
// one and attacks 4a, 6a, 4b, 5b and 6b, so 27 - 6 = 21 drops remain. The hasSafeMove rows expect
// moves next to "=false", because the moves looked at stay in the list even when the answer is no.
TEST_F(QuiescenceGeneratorLists, PromotionsDropsAndSafeMoves) {
  for (const Case& c : quietCases) check(c);
}

// ---------------------------------------------------------- attacks on the king area and long pieces
const Case attackCases[] = {
    {"checks", "4k4/9/5S3/9/9/9/9/9/4K4 b G 1", "", "G*4b G*5b",
     "the silver's checks, promoted or one against one, are dropped; gold drops it supports are kept"},
    {"checks", "8k/7g1/9/9/9/9/9/9/4K4 b P 1", "", "P*1c P*1b",
     "a pawn check that loses the balance on the edge file, with the pawn behind it first"},
    {"checks", "4k4/9/5g3/9/4S4/9/9/4L4/K8 b - 1", "", "5e4d 5e6d 5e4f 5e6f",
     "discovered checks, whatever attacks their squares"},
    {"checks", "3pk4/5p3/2G6/5P3/3L5/9/9/9/K8 b SN 1", "", "N*4c N*6c",
     "silver and gold checks under a pawn are dropped; knight checks are not"},
    {"kingNeighbours", "4k4/9/9/3G1G3/9/9/9/9/4K4 b - 1", "", "6d5c 6d6c 6d7c 4d3c",
     "the opponent king on the mover's first rank lets the hold lists fill up to four moves"},
    {"kingNeighbours", "4k4/9/3G5/6S2/9/9/9/9/K8 b - 1", "", "3d3c 3d4c 6c5c 6c7b",
     "promotions and moves one against one next to the king are dropped"},
    {"aligned", "4k4/3b5/9/5G3/9/9/8K/4R4/9 b - 1", "", "4d4c 4d5c",
     "the rook on 5h reaches 5b; the candidates that add to 5b come without a legality test, so the gold "
     "pinned by the bishop is listed"},
    {"longPieces", "k8/9/4r4/9/9/9/9/9/8K b S 1", "", "S*4b S*6b S*4d S*6d",
     "silver drops on an open rook come from the hold list; one on the rook's file is outnumbered"},
    {"longPieces", "k8/9/4r4/5S3/9/9/9/9/8K b S 1", "", "", "an undefended rook already attacked is passed over"},
    {"longPieces", "k8/9/4r4/4P4/9/9/9/9/8K b S 1", "", "S*4b S*6b S*4d S*6d",
     "a rook with a piece in front of it is shut in: open, although attacked"},
    {"longPieces", "k8/9/4b4/9/9/4S4/9/4R4/8K b - 1", "", "5f4e 5f6e 5f4g 5f6g",
     "the silver's moves off the rook's file are discovered attacks on the bishop"},
    {"longPieces", "k8/4g4/4r4/9/9/9/9/9/8K b PS 1", "", "S*4d S*6d",
     "a guarded rook: the pawn drop and the drops the gold covers are outnumbered, the silver drops come from "
     "the guarded hold list"},
};

// In the discovered check row the lance on 5h stands behind the silver on 5e. The silver's steps
// to 4d, 6d, 4f and 6f leave the file and are listed; 5d would keep it closed and is not. On the
// open rook at 5c five silver drops bear: 4b, 6b, 4d, 5d and 6d, and the one on the file, 5d, is
// left out. Turned round, S*4b becomes S*6h.
TEST_F(QuiescenceGeneratorLists, AttacksOnTheKingAreaAndLongPieces) {
  for (const Case& c : attackCases) check(c);
}

// ---------------------------------------------------------- defence
const Case defenceCases[] = {
    {"defenceOf", "k8/9/4g4/4R4/9/9/9/9/8K b P 1", "5d",
     "5d5e 5d5f 5d5g 5d5h 5d5i 5d3d 5d2d 5d1d 5d7d 5d8d 5d9d P*5e",
     "a rook attacked once by a gold: its moves to unattacked squares, and the pawn drop that defends it"},
    {"supportOf", "k8/9/4g4/4R4/9/9/9/9/8K b P 1", "5d", "P*5e", "support only: no move of the rook"},
    {"supportOf", "k8/9/9/4s4/4R4/9/9/9/8K b P 1", "5e", "", "a silver's attack is worth more than support"},
    {"defenceOf", "k8/7b1/9/9/4G3L/9/9/9/K8 b B 1", "5e", "5e5d 5e6d 5e4e 5e6e 5e5f B*1a",
     "a gold attacked by a bishop: its moves off the line, and a bishop dropped behind the attacker where the "
     "lance covers it"},
    {"minorPieces", "k8/9/4g4/4R4/7p1/7G1/9/9/8K b P 1", "",
     "5d5e 5d5f 5d5g 5d5h 5d5i 5d3d 5d2d 5d1d 5d7d 5d8d 5d9d P*5e", "an attacked rook alone, not the gold"},
    {"threatDefence", "k8/9/9/4p4/4SG3/9/9/9/8K b - 1", "5c5d", "4e5d 5e5d 5e4d 5e6d 5e4f 5e6f",
     "after a pawn push: the silver it attacks takes or steps aside, the gold takes"},
    {"threatDefence", "8k/9/9/9/3n5/9/2S1G4/9/8K b - 1", "7c6e",
     "5g4f 5g5f 5g6f 5g4g 5g6g 5g5h 7g6f 7g6h 7g6f 7g7f 7g8f 7g6h 7g8h 5g6g",
     "a knight forks gold and silver: both escape and each is supported, a move that serves both listed twice"},
    {"breakThreatmate", "k8/9/9/9/9/9/5s3/2G6/4K4 b Pg 1", "G*5h", "7h6h P*5h",
     "a gold that covers the mating square, and the pawn drop there"},
    {"breakThreatmate", "k8/9/9/9/4P4/9/5s3/2G6/4K4 b PLg 1", "G*5h", "7h6h L*5h",
     "no pawn drop on a file with a pawn: the lance instead"},
};

// The fork row shows why duplicates are counted: 14 moves are expected but only 11 different ones,
// since 5g6g, 7g6f and 7g6h each occur twice. The threatDefence rows name a move already on the
// board and the threatmate rows a drop still to come, so together they use both ways through
// moveOf.
TEST_F(QuiescenceGeneratorLists, Defence) {
  for (const Case& c : defenceCases) check(c);
}

}  // namespace
}  // namespace kiv::search
