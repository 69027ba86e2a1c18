/*
 * Tests reading and writing of USI text: single moves, squares and piece letters, whole position
 * texts, and the escaping that makes a text one word. Moves are read against a SimpleState, so the
 * position and its turn decide what a text means. parsePosition leaves the state at the starting
 * position and returns the moves apart, while applyPosition leaves it after them. The refusal
 * tests go through parseErrorOf and compare the exact message, mostly the offending word or field
 * itself, so rewording an error breaks them.
 */
#include "record/usi.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/csa_error.h"
#include "state/simple_state.h"
#include "valid_moves.h"

using namespace kiv;
using namespace kiv::record;
using kiv::state::SimpleState;

namespace {

// The board field alone. Tests append the turn, the hands and, where wanted, the move number and
// the moves.
const std::string HIRATE_SFEN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL";

// Most expected moves below are built with the reader under test; SquaresAndLetters is what ties
// it to plain Position coordinates.
Position sq(const char* text) { return usi::strToPosition(text); }

// Plays a move without checking it, so `m` must be valid in `s`. The captured piece is read from
// the board, not from the move, and the turn passes once at the end for all three kinds of move.
void play(SimpleState& s, Move m) {
  if (m.isDrop())
    s.dropPieceFromStand(m.to(), m.ptype());
  else if (s.pieceAt(m.to()).isEmpty())
    s.movePieceOnBoard(m.from(), m.to(), m.promoteMask());
  else
    s.capturePieceAndMove(m.from(), m.to(), s.pieceAt(m.to()), m.promoteMask());
  s.changeTurn();
}

// Runs `f` and returns the message of the ParseError it throws. An exception of an unrelated type
// is not caught here and fails the test by itself.
template <class F>
std::string parseErrorOf(F f) {
  try {
    f();
  } catch (const usi::ParseError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no ParseError";
  // Some callers expect an empty message, so a missing exception must not return an empty string.
  return "<none>";
}

}  // namespace

TEST(Usi, WritesMoves) {
  const Player w = WHITE;
  // In this form a pass and the invalid move both read "resign", and only the win declaration has
  // a word of its own.
  EXPECT_EQ(usi::moveToString(MOVE_DECLARE_WIN), "win");
  EXPECT_EQ(usi::moveToString(MOVE_INVALID), "resign");
  EXPECT_EQ(usi::moveToString(Move::PASS(BLACK)), "resign");
  EXPECT_EQ(usi::moveToString(Move::PASS(WHITE)), "resign");
  EXPECT_EQ(usi::moveToString(Move(sq("3c"), KNIGHT, BLACK)), "N*3c");
  EXPECT_EQ(usi::moveToString(Move(sq("7g"), sq("7f"), PAWN, PTYPE_EMPTY, false, BLACK)), "7g7f");
  // The piece type given is the one after the move, hence PBISHOP with the promotion flag set. The
  // captured bishop does not show in the text.
  EXPECT_EQ(usi::moveToString(Move(sq("8h"), sq("2b"), PBISHOP, BISHOP, true, BLACK)), "8h2b+");
  EXPECT_EQ(usi::moveToUsi(Move(sq("5e"), PAWN, w)), "P*5e");

  // The annotated form differs in its words: the declaration becomes "resign" and a pass becomes
  // "pass".
  EXPECT_EQ(usi::moveToAnnotatedUsi(MOVE_DECLARE_WIN), "resign");
  EXPECT_EQ(usi::moveToAnnotatedUsi(MOVE_INVALID), "resign");
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move::PASS(WHITE)), "pass");
  // Annotated moves mark a capture with "x", a promotion with "+" and a promotion declined with
  // "=".
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("8h"), sq("2b"), PBISHOP, BISHOP, true, BLACK)), "8hx2b+");
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("8h"), sq("2b"), BISHOP, BISHOP, false, BLACK)), "8hx2b=");
  // Leaving the promotion zone counts as well as entering it: BLACK's silver starts on rank c, so
  // staying unpromoted is a choice and gets "=". For WHITE the zone is at the other end, so 2f2g
  // is marked and 3c3d is not.
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("4c"), sq("3d"), SILVER, PTYPE_EMPTY, false, BLACK)), "4c3d=");
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("2f"), sq("2g"), PAWN, PTYPE_EMPTY, false, w)), "2f2g=");
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("3c"), sq("3d"), PAWN, PTYPE_EMPTY, false, w)), "3c3d");
  // A gold, a king and an already promoted bishop cannot promote, so they get no mark even inside
  // the zone.
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("4c"), sq("3b"), GOLD, PTYPE_EMPTY, false, BLACK)), "4c3b");
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("5b"), sq("5a"), KING, PTYPE_EMPTY, false, BLACK)), "5b5a");
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("2b"), sq("3a"), PBISHOP, PTYPE_EMPTY, false, BLACK)), "2b3a");
  EXPECT_EQ(usi::moveToAnnotatedUsi(Move(sq("3c"), PAWN, BLACK)), "P*3c");
}

TEST(Usi, SquaresAndLetters) {
  EXPECT_EQ(usi::positionToStr(Position(1, 9)), "1i");
  EXPECT_EQ(usi::strToPosition("9a"), Position(9, 1));
  for (unsigned i = 0; i < 81; ++i) EXPECT_EQ(usi::strToPosition(usi::positionToStr(Position::nth(i))), Position::nth(i));
  // Kings, promoted pieces and the empty type have no letter here and give '!'.
  EXPECT_EQ(usi::ptypeLetter(KING), '!');
  EXPECT_EQ(usi::ptypeLetter(PPAWN), '!');
  EXPECT_EQ(usi::ptypeLetter(PTYPE_EMPTY), '!');
  EXPECT_EQ(usi::letterToPtype('k'), PTYPE_EMPTY);
  // Case carries the owner: lower case is WHITE, upper case is BLACK.
  EXPECT_EQ(usi::charToPtypeO('p'), newPtypeO(WHITE, PAWN));
  EXPECT_EQ(usi::charToPtypeO('R'), newPtypeO(BLACK, ROOK));
  EXPECT_EQ(parseErrorOf([] { usi::charToPtypeO('x'); }), "Invalid piece character: x");
}

TEST(Usi, ReadsMovesAgainstThePosition) {
  SimpleState s(state::HIRATE);
  Move m = usi::strToMove("7g7f", s);
  EXPECT_EQ(m, Move(sq("7g"), sq("7f"), PAWN, PTYPE_EMPTY, false, BLACK));
  // With WHITE to move the same text names nothing WHITE can play.
  s.setTurn(WHITE);
  EXPECT_EQ(parseErrorOf([&] { usi::strToMove("7g7f", s); }), "7g7f");
  EXPECT_EQ(usi::strToMove("3c3d", s), Move(sq("3c"), sq("3d"), PAWN, PTYPE_EMPTY, false, WHITE));

  // Words that are not a move of this position are refused, never read
  // outside the board.
  s.setTurn(BLACK);
  // Several of these are well formed and fail only on the position: the hands are empty for
  // "P*5e", the pawn on 7g blocks "8h2b", and 7f is empty for "7f7e". The "=" of "7g7f=" belongs
  // to the annotated form and is not read back.
  for (const char* bad : {"", "7", "7g", "7g7", "resign", "win", "pass", "7z7f", "0a1a", "7g7f+", "7g7f=",
                          "7g7f++", "P*5e", "K*5e", "p*5e", "X*5e", "P*5j", "P+5e", "8h2b", "8h2b+", "7g7e",
                          "5i4g", "7f7e"})
    EXPECT_THROW(usi::strToMove(bad, s), usi::ParseError) << bad;
}

// The generator's fixed seed makes every run play the same games. The oracle leaves out king
// captures, so those texts must be refused as well.
TEST(Usi, EveryValidMoveRoundTripsAndNothingElseParses) {
  // Random games; at each position every text the brute-force oracle finds
  // valid parses back to its move, and every other square text is refused.
  std::mt19937 rng(12345);
  for (int game = 0; game < 3; ++game) {
    SimpleState s(state::HIRATE);
    for (int ply = 0; ply < 60; ++ply) {
      const std::vector<Move> valid = kiv::test::allValidMoves(s);
      std::set<std::string> texts;
      for (const Move m : valid) {
        ASSERT_EQ(usi::strToMove(usi::moveToUsi(m), s), m) << usi::moveToUsi(m);
        texts.insert(usi::moveToUsi(m));
      }
      // The sweep tries 81 * 81 * 2 = 13,122 texts, so it runs only at plies 0, 20 and 40. It
      // joins two squares and thus covers no drops.
      if (ply % 20 == 0) {
        int refused = 0;
        for (unsigned a = 0; a < 81; ++a)
          for (unsigned b = 0; b < 81; ++b)
            for (const char* mark : {"", "+"}) {
              const std::string t = usi::positionToStr(Position::nth(a)) + usi::positionToStr(Position::nth(b)) + mark;
              if (texts.count(t)) continue;
              EXPECT_THROW(usi::strToMove(t, s), usi::ParseError) << t;
              ++refused;
            }
        // Guards against a sweep that skipped every text and so tested nothing.
        EXPECT_GT(refused, 0);
      }
      // Must come before the pick below, which would otherwise take a remainder by zero.
      if (valid.empty()) break;
      play(s, valid[rng() % valid.size()]);
    }
  }
}

TEST(Usi, ParsesStartposWithMoves) {
  SimpleState s;
  MoveVector moves;
  usi::parsePosition("startpos", s, moves);
  EXPECT_TRUE(s == SimpleState(state::HIRATE));
  EXPECT_TRUE(moves.empty());
  usi::parsePosition("startpos moves", s, moves);
  EXPECT_TRUE(moves.empty());
  usi::parsePosition("startpos moves 7g7f 3c3d", s, moves);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].player(), BLACK);
  EXPECT_EQ(moves[1], Move(sq("3c"), sq("3d"), PAWN, PTYPE_EMPTY, false, WHITE));
  // Any white space separates words. The list is replaced, not extended: it held two moves and now
  // holds three, not five.
  usi::parsePosition("startpos  moves\t7g7f\n3c3d 8h2b+", s, moves);
  ASSERT_EQ(moves.size(), 3u);
  // Each move is read against the position after the ones before it: 8h2b+ is possible only
  // because 7g7f opened the diagonal, and its capture comes from the board.
  EXPECT_EQ(moves[2], Move(sq("8h"), sq("2b"), PBISHOP, BISHOP, true, BLACK));
  EXPECT_TRUE(s == SimpleState(state::HIRATE));

  EXPECT_EQ(parseErrorOf([&] { usi::parsePosition("startpos 1", s, moves); }), "1");
  EXPECT_EQ(parseErrorOf([&] { usi::parsePosition("", s, moves); }), "");
  EXPECT_EQ(parseErrorOf([&] { usi::parsePosition("position startpos", s, moves); }), "position");
  // A move that does not fit the position, an illegal reply and a word in
  // place of a move.
  EXPECT_EQ(parseErrorOf([&] { usi::parsePosition("startpos moves 7g7f 7f7e", s, moves); }), "7f7e");
  EXPECT_EQ(parseErrorOf([&] { usi::parsePosition("startpos moves 7g7f resign", s, moves); }), "resign");
}

TEST(Usi, AppliesPositionText) {
  SimpleState s;
  usi::applyPosition("startpos moves 7g7f 3c3d 8h2b+", s);
  EXPECT_EQ(s.pieceAt(sq("2b")).ptypeO(), newPtypeO(BLACK, PBISHOP));
  // The bishop taken on 2b goes to BLACK's hand unpromoted.
  EXPECT_EQ(s.countPiecesOnStand(BLACK, BISHOP), 1);
  EXPECT_EQ(s.turn(), WHITE);
  EXPECT_TRUE(s.checkConsistency(true));

  SimpleState fromSfen;
  usi::applyPosition("sfen " + HIRATE_SFEN + " b - 1 moves 7g7f 3c3d 8h2b+", fromSfen);
  EXPECT_TRUE(fromSfen == s);
}

TEST(Usi, ParsesSfen) {
  SimpleState s;
  MoveVector moves;
  usi::parsePosition("sfen " + HIRATE_SFEN + " b - 1", s, moves);
  EXPECT_TRUE(s == SimpleState(state::HIRATE));
  EXPECT_TRUE(s.checkConsistency(true));
  usi::parsePosition("sfen " + HIRATE_SFEN + " w - 1", s, moves);
  EXPECT_EQ(s.turn(), WHITE);

  // A count stands before its letter and a missing count means one, so "S2p" is one silver for
  // BLACK and two pawns for WHITE.
  usi::parsePosition("sfen 4k4/9/9/9/9/9/9/9/4K4 b S2p 1", s, moves);
  EXPECT_EQ(s.pieceAt(sq("5a")).ptypeO(), newPtypeO(WHITE, KING));
  EXPECT_EQ(s.pieceAt(sq("5i")).ptypeO(), newPtypeO(BLACK, KING));
  EXPECT_EQ(s.countPiecesOnStand(BLACK, SILVER), 1);
  EXPECT_EQ(s.countPiecesOnStand(WHITE, PAWN), 2);
  EXPECT_EQ(s.countPiecesOnStand(BLACK, PAWN), 0);

  // Counts of two digits.
  usi::parsePosition("sfen 4k4/9/9/9/9/9/9/9/4K4 b 12p 1", s, moves);
  EXPECT_EQ(s.countPiecesOnStand(WHITE, PAWN), 12);
  usi::parsePosition("sfen 4k4/9/9/9/9/9/9/9/4K4 b 10P2l 1", s, moves);
  EXPECT_EQ(s.countPiecesOnStand(BLACK, PAWN), 10);
  EXPECT_EQ(s.countPiecesOnStand(WHITE, LANCE), 2);
  usi::parsePosition("sfen 4k4/9/9/9/9/9/9/9/4K4 b 18P 1", s, moves);
  EXPECT_EQ(s.countPiecesOnStand(BLACK, PAWN), 18);

  // Promoted pieces on the board.
  usi::parsePosition("sfen 4k4/9/9/9/9/9/9/9/+P+l+N+s+B+r2K b - 1", s, moves);
  EXPECT_EQ(s.pieceAt(Position(9, 9)).ptypeO(), newPtypeO(BLACK, PPAWN));
  EXPECT_EQ(s.pieceAt(Position(8, 9)).ptypeO(), newPtypeO(WHITE, PLANCE));
  EXPECT_EQ(s.pieceAt(Position(4, 9)).ptypeO(), newPtypeO(WHITE, PROOK));

  // The move number left out: the moves still count.
  usi::parsePosition("sfen " + HIRATE_SFEN + " b - moves 7g7f", s, moves);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], Move(sq("7g"), sq("7f"), PAWN, PTYPE_EMPTY, false, BLACK));
  usi::parsePosition("sfen " + HIRATE_SFEN + " b -", s, moves);
  EXPECT_TRUE(moves.empty());

  // Drops read against the sfen hands.
  usi::parsePosition("sfen 4k4/9/9/9/9/9/9/9/4K4 b GP 1 moves G*5b", s, moves);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], Move(sq("5b"), GOLD, BLACK));
}

TEST(Usi, RefusesBadSfen) {
  SimpleState s;
  MoveVector moves;
  const std::string kings = "4k4/9/9/9/9/9/9/9/4K4";
  // `message` is the exact error text. A text that stops too early names its last word, and a bad
  // board or hand is quoted whole. Piece totals count both hands and the board: "10p9P" is 19
  // pawns, one too many, though each side alone would pass.
  struct Case {
    std::string text, message;
  } cases[] = {
      {"sfen", "sfen"},
      {"sfen " + kings, kings},
      {"sfen " + kings + " x - 1", "x"},
      {"sfen " + kings + " b", "b"},
      {"sfen " + kings + " b 0p 1", "0p"},
      {"sfen " + kings + " b p0 1", "p0"},
      {"sfen " + kings + " b 19p 1", "19p"},
      {"sfen " + kings + " b 10p9P 1", "10p9P"},
      {"sfen " + kings + " b 3R 1", "3R"},
      {"sfen " + kings + " b K 1", "K"},
      {"sfen " + kings + " b P-p 1", "P-p"},
      {"sfen " + kings + " b X 1", "Invalid piece character: X"},
      {"sfen " + kings + " b - 1 move 7g7f", "move"},
      {"sfen " + kings + " b - one", "one"},
      {"sfen 4k4/9/9/9/9/9/9/9/4K3K b - 1", "4k4/9/9/9/9/9/9/9/4K3K"},
      {"sfen 4k4/9/9/9/9/9/9/9/4KK3 b - 1", "4k4/9/9/9/9/9/9/9/4KK3"},
      {"sfen 4k4/9/9/9/9/9/9/9/1+K2K4 b - 1", "4k4/9/9/9/9/9/9/9/1+K2K4"},
      {"sfen 4k4/9/9/9/9/9/9/9/+g3K4 b - 1", "4k4/9/9/9/9/9/9/9/+g3K4"},
      {"sfen 4k4/9/9/9/9/9/9/9/4K3+ b - 1", "4k4/9/9/9/9/9/9/9/4K3+"},
      {"sfen 4k4/9/9/9/9/9/9/9/4K3+1 b - 1", "4k4/9/9/9/9/9/9/9/4K3+1"},
      {"sfen 4k4/9/9/9/9/9/9/9/4K04 b - 1", "4k4/9/9/9/9/9/9/9/4K04"},
      {"sfen 4k3/9 b - 1", "4k3/9"},
      // Incomplete boards: too few ranks, or a short last rank.
      {"sfen 4 b - 1", "4"},
      {"sfen 9/9/9 b - 1", "9/9/9"},
      {"sfen 4k4/9/9/9/9/9/9/9 b - 1", "4k4/9/9/9/9/9/9/9"},
      {"sfen 4k4/9/9/9/9/9/9/9/4K3 b - 1", "4k4/9/9/9/9/9/9/9/4K3"},
      {"sfen 4k4/9/9/9/9/9/9/9/ b - 1", "4k4/9/9/9/9/9/9/9/"},
      {"sfen 4k4/9/9/9/9/9/9/9/4K4/9 b - 1", "4k4/9/9/9/9/9/9/9/4K4/9"},
      {"sfen 4k5 b - 1", "4k5"},
      {"sfen 4k4P b - 1", "4k4P"},
      {"sfen 4k4/9/9/9/9/9/9/9/4K4* b - 1", "usi: unknown input *"},
      // A third rook and a nineteenth pawn.
      {"sfen 4k4/9/9/9/9/9/9/9/RR2K4 b r 1", "r"},
      {"sfen 4k4/9/9/9/9/9/9/9/P3K4 b 18p 1", "18p"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parseErrorOf([&] { usi::parsePosition(c.text, s, moves); }), c.message) << c.text;

  EXPECT_EQ(parseErrorOf([&] { usi::parseBoard("", s); }), "");
  // Two unpromoted BLACK pawns stand on file 9. The text itself is well formed, and the refusal is
  // a csa::CsaIOError.
  EXPECT_THROW(usi::parsePosition("sfen 4k4/9/9/9/P8/P8/9/9/4K4 b - 1", s, moves), csa::CsaIOError);
}

TEST(Usi, RefusesIllegalMovesOfTheList) {
  // These moves follow piece movement but break a rule of the game, so the message gives the move
  // and the reason.
  const std::string inCheck = ": it leaves the mover's king in check", dropMate = ": a pawn drop may not checkmate";
  // In the pawn drop cases the king on 5a is walled in by its own rooks and pawns, and the gold on
  // 5c guards 5b, so P*5b is mate.
  struct Case {
    std::string text, message;
  } cases[] = {
      // The gold on 5h shields its king from the rook on 5e.
      {"sfen 4k4/9/9/9/4r4/9/9/4G4/4K4 b - 1 moves 5h4h", "illegal move 5h4h" + inCheck},
      {"sfen 4k4/9/9/9/4r4/9/9/9/4K4 b - 1 moves 5i5h", "illegal move 5i5h" + inCheck},
      {"sfen 4k4/9/9/9/9/9/9/9/4K4 b R 1 moves R*5e 5a5b", "illegal move 5a5b" + inCheck},
      {"sfen 3rkr3/3p1p3/4G4/9/9/9/9/9/4K4 b P 1 moves P*5b", "illegal move P*5b" + dropMate},
      // A checkmate problem: the attacker has no king to leave in check.
      {"sfen 3rkr3/3p1p3/4G4/9/9/9/9/9/9 b P 1 moves P*5b", "illegal move P*5b" + dropMate},
  };
  SimpleState s;
  MoveVector moves;
  for (const Case& c : cases)
    EXPECT_EQ(parseErrorOf([&] { usi::parsePosition(c.text, s, moves); }), c.message) << c.text;
  // The same moves where they are legal.
  usi::parsePosition("sfen 4k4/9/9/9/4r4/9/9/4G4/4K4 b - 1 moves 5h5g 5e5g", s, moves);
  EXPECT_EQ(moves.size(), 2u);
  // The same mate given by a dropped gold is allowed.
  usi::parsePosition("sfen 3rkr3/3p1p3/4G4/9/9/9/9/9/9 b GP 1 moves G*5b", s, moves);
  EXPECT_EQ(moves.size(), 1u);
  // Without the rook on 4a the king can step there, so the pawn drop is only a check.
  usi::parsePosition("sfen 3rk4/3p1p3/4G4/9/9/9/9/9/4K4 b P 1 moves P*5b", s, moves);
  EXPECT_EQ(moves.size(), 1u);
}

TEST(Usi, RefusesMoreThanTheListHolds) {
  // Kings stepping back and forth for 601 plies.
  std::string text = "sfen 4k4/9/9/9/9/9/9/9/4K4 b - 1 moves";
  // Four plies bring both kings home with BLACK to move, so 600 plies are 150 full rounds and the
  // first step fits again as ply 601. Only the length can then be at fault, and the repetition
  // itself is not refused.
  const char* cycle[4] = {" 5i5h", " 5a5b", " 5h5i", " 5b5a"};
  for (int i = 0; i < 600; ++i) text += cycle[i % 4];
  SimpleState s;
  MoveVector moves;
  usi::parsePosition(text, s, moves);
  EXPECT_EQ(moves.size(), 600u);
  text += cycle[0];
  EXPECT_EQ(parseErrorOf([&] { usi::parsePosition(text, s, moves); }),
            "the move list is longer than the 600 moves a position keeps");
  // The type is narrower than the ParseError caught above, so callers can tell this case apart.
  EXPECT_THROW(usi::parsePosition(text, s, moves), usi::MoveListTooLong);
}

TEST(Usi, EscapesToOneWord) {
  std::string text = "sfen " + HIRATE_SFEN + " b - 1";
  usi::escape(text);
  // Space becomes ".", "/" becomes "_" and "+" becomes "@".
  EXPECT_EQ(text, "sfen.lnsgkgsnl_1r5b1_ppppppppp_9_9_9_PPPPPPPPP_1B5R1_LNSGKGSNL.b.-.1");
  usi::unescape(text);
  EXPECT_EQ(text, "sfen " + HIRATE_SFEN + " b - 1");
  std::string promoted = "8h2b+";
  usi::escape(promoted);
  EXPECT_EQ(promoted, "8h2b@");
  // Escaping leaves these three characters as they are, but unescaping turns them back, so a text
  // that already holds them does not survive the round trip.
  std::string odd = "a_b@c.d";
  usi::escape(odd);
  usi::unescape(odd);
  EXPECT_EQ(odd, "a/b+c d");
}
