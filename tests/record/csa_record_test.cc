/*
 * Feeds CSA game records to the stream reader and checks the record it fills, the position it ends
 * on and the errors it reports. Lines have an order: the position, then the side to move, then the
 * moves, with times, comments and analysis attached to the move before them, and a result word
 * judged by the side to move. The reader plays each move on its own position, so an illegal one is
 * refused at its line. Small texts cover one rule each; two complete files at the end check the
 * whole path against games from other programs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "misc/text_encoding.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "record_test_util.h"
#include "state/num_effect_state.h"
#include "support/even_game.h"

namespace kiv::record::csa {
namespace {

using test::at;

// Holds the position after the last line read beside the record, which itself stores the initial
// state and the moves; replaying the record must lead to the same position.
struct Read {
  Record record;
  state::SimpleState position;
};

Read readCsa(const std::string& text) {
  Read r;
  std::istringstream is(text);
  InputStream reader(is);
  reader.readRecord(&r.record);
  r.position = reader.position();
  return r;
}

std::string errorOf(const std::string& text) { return test::errorWith<InputStream, CsaIOError>(text); }

TEST(CsaRecordTest, EvenGameAndTwoMoves) {
  // The even game is given once by the short form PI and once by its nine rows. The second text
  // also lacks a final newline, so its last move must be read without one.
  for (const std::string& text :
       {std::string("PI\n+\n+7776FU\n-3334FU\n"), test::EVEN_GAME_ROWS + "+\n+7776FU\n-3334FU"}) {
    // Each text is read again with CR LF line ends, which must not change the result or leave a CR
    // in a move.
    for (const std::string& t : {text, test::withCrLf(text)}) {
      const Read r = readCsa(t);
      EXPECT_TRUE(r.record.getInitialState() == state::SimpleState(state::HIRATE));
      EXPECT_EQ(r.record.getInitialState().turn(), BLACK);
      ASSERT_EQ(r.record.moveRecordCount(), 2);
      EXPECT_EQ(r.position.turn(), BLACK);
      // Compares two independent ways to the end: the position the reader kept while reading, and
      // the record's moves replayed from its initial state.
      EXPECT_TRUE(r.position == test::finalPosition(r.record));
      EXPECT_EQ(at(r.position, 7, 6).ptype(), PAWN);
      EXPECT_EQ(at(r.position, 3, 4).owner(), WHITE);
    }
  }
}

TEST(CsaRecordTest, HeaderNamesVersionResultTimesComments) {
  // The time and the comments before the first move have no move to belong to and must not show up
  // on move 0. Blanks after the version are cut, and the names are kept apart from the header's
  // "$" lines.
  const Read r = readCsa(
      "V2.2  \r\n"
      "N+Sente\nN-Gote\n$EVENT:test\n$SITE:here\n"
      "'a plain comment before the moves\n'* comment before the moves\nT5\n"
      "PI\n+\n"
      "+7776FU\nT12\nT13\n'* first\n'* second\n'*\n'*glued\n"
      "-3334FU\nTx\n"
      "%TORYO\n");
  EXPECT_EQ(r.record.getVersion(), "2.2");
  EXPECT_EQ(r.record.playerName(BLACK), "Sente");
  EXPECT_EQ(r.record.playerName(WHITE), "Gote");
  EXPECT_EQ(r.record.header, "EVENT:test\nSITE:here");
  ASSERT_EQ(r.record.moveRecordCount(), 2);
  // Of two time lines after a move the later one counts, so 13 replaces 12.
  EXPECT_EQ(r.record.moveRecord(0)->getTime(), 13);
  // Comment lines are joined by a newline. The empty "'*" adds no blank line, and "'*glued" is
  // skipped because no blank follows the star.
  EXPECT_EQ(r.record.moveRecord(0)->comment, "first\nsecond");
  // "Tx" holds no number; the time stays 0 and the record is still accepted.
  EXPECT_EQ(r.record.moveRecord(1)->getTime(), 0);
  EXPECT_EQ(r.record.result, Record::WHITE_WIN);  // BLACK to move resigned
}

// The time after a result line is what the loser spent on the final action;
// it is not the time of the opponent's last move.
TEST(CsaRecordTest, TimeAfterTheResultLineIsNotTheLastMoves) {
  const Read r = readCsa("PI\n+\n+7776FU\nT3\n-3334FU\nT4\n%ILLEGAL_MOVE\nT24\n");
  ASSERT_EQ(r.record.moveRecordCount(), 2);
  EXPECT_EQ(r.record.moveRecord(0)->getTime(), 3);
  EXPECT_EQ(r.record.moveRecord(1)->getTime(), 4);
  // After two moves BLACK is to move, so the illegal move counts as BLACK's and WHITE wins.
  EXPECT_EQ(r.record.result, Record::WHITE_WIN);
}

TEST(CsaRecordTest, ResultTable) {
  // Most words are judged by the side to move: after +7776FU that is WHITE, so %TORYO gives BLACK
  // the win and %KACHI gives it to WHITE. The two signed words name the offender themselves,
  // whoever is to move. %HIKIWAKE shares its result with %JISHOGI, and an interrupted game stays
  // UNKNOWN.
  struct Case {
    const char* moves;
    const char* line;
    int result;
  } cases[] = {
      {"+7776FU\n", "%TORYO", Record::BLACK_WIN},       {"+7776FU\n", "%KACHI", Record::WHITE_WIN},
      {"", "%KACHI", Record::BLACK_WIN},                {"", "%ILLEGAL_MOVE", Record::WHITE_WIN},
      {"", "%SENNICHITE", Record::SENNICHITE},          {"", "%JISHOGI", Record::JISHOGI},
      {"", "%HIKIWAKE", Record::JISHOGI},               {"", "%+ILLEGAL_ACTION", Record::WHITE_WIN},
      {"", "%-ILLEGAL_ACTION", Record::BLACK_WIN},      {"", "%CHUDAN", Record::UNKNOWN},
  };
  for (const Case& c : cases) {
    const Read r = readCsa(std::string("PI\n+\n") + c.moves + c.line + "\n");
    EXPECT_EQ(r.record.result, c.result) << c.line;
  }
}

TEST(CsaRecordTest, RowsPiecesAndHands) {
  // A row lists its cells from file 9 to file 1, three characters each, so its second cell is file
  // 8. The groups after "P+" have four characters, a square and a piece; square 00 means in hand,
  // and 00AL gives that side all pieces not placed yet.
  const Read r = readCsa(
      "P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\n"
      "P2 * -HI *  *  *  *  * -KA\n"  // trailing empty cell lost its blanks
      "P+59OU00KI00AL\n"
      "P+\n"                          // fewer than six characters: nothing
      "-\n");
  const state::SimpleState& s = r.record.getInitialState();
  EXPECT_EQ(at(s, 9, 1).ptype(), LANCE);
  EXPECT_EQ(at(s, 5, 1).ptype(), KING);
  EXPECT_EQ(at(s, 1, 1).owner(), WHITE);
  EXPECT_EQ(at(s, 8, 2).ptype(), ROOK);
  EXPECT_EQ(at(s, 2, 2).ptype(), BISHOP);
  EXPECT_EQ(at(s, 5, 9).ptype(), KING);
  EXPECT_EQ(s.countPiecesOnStand(BLACK, PAWN), 18);
  // Of the four golds two stand on rank 1, one is named by 00KI and the last comes with AL, which
  // makes two in hand.
  EXPECT_EQ(s.countPiecesOnStand(BLACK, GOLD), 2);
  EXPECT_EQ(s.countPiecesOnStand(BLACK, ROOK), 1);
  EXPECT_EQ(s.turn(), WHITE);
}

TEST(CsaRecordTest, HandicapRemovalsAfterPI) {
  // After PI each group takes one piece off the even position: the rook on 82 and the bishop on
  // 22.
  const Read r = readCsa("PI82HI22KA\n-\n-5142OU\n");
  const state::SimpleState& s = r.record.getInitialState();
  EXPECT_TRUE(at(s, 8, 2).isEmpty());
  EXPECT_TRUE(at(s, 2, 2).isEmpty());
  EXPECT_EQ(at(s, 8, 8).ptype(), BISHOP);
  EXPECT_EQ(s.turn(), WHITE);
  // A removed piece leaves the game; moving it to a hand instead would let a handicap giver drop
  // it.
  EXPECT_EQ(s.countPiecesOnStand(BLACK, ROOK) + s.countPiecesOnStand(WHITE, ROOK), 0);
  EXPECT_EQ(at(r.position, 4, 2).ptype(), KING);

  // A removal must match the board. Square 82 holds a rook, so a bishop cannot be taken from it;
  // the same rook cannot go twice; and "82H" is one character short of a group.
  EXPECT_NE(errorOf("PI82KA\n+\n").find("no such piece to remove"), std::string::npos);
  EXPECT_NE(errorOf("PI82HI82HI\n+\n").find("no such piece"), std::string::npos);
  EXPECT_NE(errorOf("PI82H\n+\n").find("broken piece group"), std::string::npos);
}

TEST(CsaRecordTest, CommaJoinedStatements) {
  // Statements joined by commas act like lines of their own, so T12 belongs to the move before it,
  // and the empty statement after a final comma is ignored.
  const Read r = readCsa("PI\n+\n+2726FU,T12\n-3334FU,T3,\n%TORYO,T1\n");
  ASSERT_EQ(r.record.moveRecordCount(), 2);
  EXPECT_EQ(r.record.moveRecord(0)->getTime(), 12);
  EXPECT_EQ(r.record.moveRecord(1)->getTime(), 3);  // "T1" is the resigner's
  EXPECT_EQ(r.record.result, Record::WHITE_WIN);
}

TEST(CsaRecordTest, AnalysisComments) {
  const Read r = readCsa(
      "PI\n+\n+7776FU\n'** 120 +7776FU -3334FU\n"
      "-3334FU\n'** 50 +2726FU +2625FU -8384FU\n"  // the second is WHITE's turn: dropped
      "+2726FU\n'** 7 -8384FU\n'** 9 %TORYO +1716FU\n"
      "-8384FU\n'** none\n");
  ASSERT_EQ(r.record.moveRecordCount(), 4);
  const AnalysisInfo& a0 = r.record.moveRecord(0)->analysis;
  EXPECT_EQ(a0.value, 120);
  // The comment begins by repeating the move just played, +7776FU. That move is not part of the
  // expected line of play, so only WHITE's reply is kept.
  ASSERT_EQ(a0.moves.size(), 1u);
  EXPECT_EQ(toText(a0.moves[0]), "-3334FU");
  const AnalysisInfo& a1 = r.record.moveRecord(1)->analysis;
  EXPECT_EQ(a1.value, 50);
  // Here the first move differs from the one just played and is kept. The move out of turn is
  // skipped without ending the list, so -8384FU becomes the second entry.
  ASSERT_EQ(a1.moves.size(), 2u);
  EXPECT_EQ(toText(a1.moves[1]), "-8384FU");
  // A second comment replaces the first; a result word ends the moves.
  EXPECT_EQ(r.record.moveRecord(2)->analysis.value, 9);
  EXPECT_TRUE(r.record.moveRecord(2)->analysis.moves.empty());
  // "none" is no number, so the analysis of this move stays in its default state.
  EXPECT_EQ(r.record.moveRecord(3)->analysis, AnalysisInfo());

  // Short or broken tokens end the analysis without failing the record.
  state::SimpleState even(state::HIRATE);
  // The parser is called directly, with no last move to skip, so +7776FU is kept; "+77" is too
  // short and ends the list before the good move after it.
  const AnalysisInfo a = parseAnalysisInfoComment("3 +7776FU +77 -3334FU", even, MOVE_INVALID);
  EXPECT_EQ(a.value, 3);
  EXPECT_EQ(a.moves.size(), 1u);
  EXPECT_EQ(parseAnalysisInfoComment("4 +7776FU +9999XX", even, MOVE_INVALID).moves.size(), 1u);
  // Text glued to a move makes it no move, as on a move line.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(parseAnalysisInfoComment("5 +7776FUjunk -3334FU", even, MOVE_INVALID).moves.empty());
  EXPECT_EQ(parseAnalysisInfoComment("6 +7776FU -3334FU,T3", even, MOVE_INVALID).moves.size(), 1u);
  // The first comment reports one move and not two: the reply after the bad +7776FUjunk is neither
  // listed nor complained about.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "drop illegal move in comment +7776FUjunk\ndrop illegal move in comment -3334FU,T3\n");
}

TEST(CsaRecordTest, FormatErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"PI\n+\n+7775FU\n", "illegal move at line 3: +7775FU"},
      {"PI\n+\nNx\n", "illegal csa line Nx"},
      {"PI\n+\n#comment\n", "unknown character in csaParseLine #comment"},
      {"+7776FU\n", "move before the side to move at line 1: +7776FU"},
      {"PI\n+7776FU\n", "move before the side to move at line 2"},
      {"PI\n+\n+7776FU\nP1 *  * \n", "position line after the first move at line 4"},
      {"PI\n+\n+7776FU\n+\n", "side to move after the first move at line 4"},
      {"PI\n+\n+7776\n", "illegal move at line 3"},
      {"PI\n+\n+77\n", "illegal move at line 3"},
      {"N\n", "illegal csa line N"},
      {"P\n", "illegal position line at line 1"},
      {"P0+FU\n", "no such rank at line 1"},
      {"P1 *  *  *  *  *  *  *  *  * +FU\n", "more than nine cells"},
      {"P1+F\n", "broken cell"},
      {"P1*FU\n", "not a csa PlayerCharacter"},
      {"P1+XX\n", "not a piece XX at line 1"},
      {"P1+..\n", "not a piece .."},
      {"P1+AB\n", "unknown std::string in csa::strToPtype AB at line 1"},
      {"P+0AFU\n", "at line 1: P+0AFU"},
      {"P+00TO\n", "promoted piece in hand"},
      {"P+55FU55FU\n", "square already taken"},
      {"P+55XX\n", "not a piece XX"},
      {"P1+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP2+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP3+FU\n", "at line 3: P3+FU"},
      {"P1+OU\nP2+OU\n", "at line 2"},
      {"P1+FU\nP2+FU\n+\n", "2FU! at line 3"},
      {"PI\n+\n+7776KI\n", "illegal move at line 3: +7776KI"},
      {"PI\n+\n+0055TO\n", "illegal move at line 3: +0055TO"},
      {"PI\n+\n+7776FU\n-3334FUjunk\n", "at line 4: -3334FUjunk"},
      {"PI\n+\n+7776FU,T3,-3334FU  T5\n", "illegal move at line 3: -3334FU  T5: text after the move"},
      {"PX\n", "not a position line at line 1: PX"},
      {"PI\n+\nPPPPPPPPPP\n", "not a position line at line 3: PPPPPPPPPP"},
      {"Pi\n", "at line 1: Pi"},
      {"'encoding=KOI8\n", "unknown encoding at line 1"},
  };
  // The error is computed a second time for the failure text, so a mismatch shows what the reader
  // really said.
  for (const Case& c : cases) EXPECT_NE(errorOf(c.text).find(c.message), std::string::npos) << c.text << " -> "
                                                                                          << errorOf(c.text);
}

// What is wrong with a move line, in plain words: the piece names, squares
// and what the position holds, never the name of a function.
TEST(CsaRecordTest, MoveErrorsSayWhatIsWrong) {
  // A move may have several reasons, and each listed one must appear: "+9999XX" both stays on its
  // square and names no piece. The later cases are well formed but cannot be played: the bishop's
  // way from 88 to 33 is blocked by the pawn on 77, and 69 already holds BLACK's gold.
  struct Case {
    const char* move;  // the line after PI and +
    std::vector<const char*> reasons;
  } cases[] = {
      {"+9999XX", {"a move from a square to itself", "no piece is called \"XX\""}},
      {"+7776..", {"no piece is called \"..\""}},
      {"+7776FUjunk", {"text after the move: \"junk\""}},
      {"+7776FU T1", {"text after the move: \" T1\""}},
      {"+7A76FU", {"\"7A\" is not a square"}},
      {"+7770FU", {"\"70\" is not a square"}},
      {"+7700FU", {"a move to the piece stand"}},
      {"+7776", {"too short for a move"}},
      {"+5554FU", {"no piece on 55"}},
      {"+7776KI", {"the piece on 77 is FU, not KI"}},
      {"+5958TO", {"the piece on 59 is OU, not TO"}},
      {"+0055UM", {"UM is never dropped"}},
      {"+0055OU", {"OU is never dropped"}},
      {"+0055FU", {"no such piece in hand"}},
      {"-3334FU", {"the other side is to move"}},
      {"+7775FU", {"the piece cannot move or promote that way"}},
      {"+8833KA", {"the way is blocked"}},
      {"+7969GI", {"the destination holds a piece of the same side"}},
  };
  for (const Case& c : cases) {
    // Some of these moves make the notation reader write to stderr, which would otherwise clutter
    // the test output.
    testing::internal::CaptureStderr();
    const std::string e = errorOf(std::string("PI\n+\n") + c.move + "\n");
    testing::internal::GetCapturedStderr();
    // Searching backwards from index 0 can match only at the start, so this asks whether the
    // message begins with the line number and the move, followed by the reason.
    EXPECT_EQ(e.rfind(std::string("illegal move at line 3: ") + c.move + ": ", 0), 0u) << e;
    for (const char* reason : c.reasons) EXPECT_NE(e.find(reason), std::string::npos) << c.move << " -> " << e;
    // A double colon would give away a function name from the notation reader's own messages,
    // which are not meant for someone reading about a bad record.
    EXPECT_EQ(e.find("::"), std::string::npos) << e;
    EXPECT_EQ(e.find("?!"), std::string::npos) << e;
  }
}

// A position, then king walks (joined by "," every other line) up to
// 8 MB, counting the bytes handed out.
class EndlessMoves : public std::streambuf {
  // The stream reads straight from this string's memory, so it has to be a member that lives on
  // between two refills.
  std::string chunk;
  // Called when the current chunk is used up. The first call hands out the position set by the
  // constructor, as nothing has been counted yet; later calls hand out moves.
  int_type underflow() override {
    if (handedOut > (8u << 20)) return traits_type::eof();  // "without end" for a reader that never stops
    // Both kings step forward and back, so after four moves the position is the same again and the
    // chunk can repeat forever with legal moves. The comma puts two of the four moves on one line,
    // which exercises both ways of separating them.
    if (handedOut > 0) chunk = "+5958OU\n-5152OU,T1,+5859OU\n-5251OU\n";
    handedOut += chunk.size();
    // Start, current and end pointer are set anew because assigning the chunk may have moved or
    // resized its memory.
    setg(chunk.data(), chunk.data(), chunk.data() + chunk.size());
    return traits_type::to_int_type(chunk[0]);
  }

 public:
  size_t handedOut = 0;
  EndlessMoves() : chunk("P1 *  *  *  * -OU\nP9 *  *  *  * +OU\n+\n") {}
};

// A record may be of any length a game reaches; a text without end is
// refused at the move after the bound, where reading stops.
TEST(CsaRecordTest, ReadingStopsAtTheMoveLimit) {
  EndlessMoves moves;
  std::istream input(&moves);
  InputStream reader(input);
  Record r;
  try {
    reader.readRecord(&r);
    FAIL() << "no error";
  } catch (const CsaIOError& e) {
    // Three lines of four moves follow the three lines of the position.
    const int line = 3 + 3 * (MAX_RECORD_MOVES / 4) + 1;
    EXPECT_NE(std::string(e.what()).find("too many moves at line " + std::to_string(line)), std::string::npos)
        << e.what();
  }
  // The moves up to the limit stay in the record although the read ended in an exception.
  EXPECT_EQ(r.moveRecordCount(), MAX_RECORD_MOVES);
  // Four moves take 35 bytes, so a reader that stops at the limit needs only a small part of the 8
  // MB on offer; one that first loaded the whole stream would fail here.
  EXPECT_LT(moves.handedOut, 2u << 20);
}

TEST(CsaRecordTest, LongLinesAreQuotedShort) {
  const std::string junk(1 << 20, 'x');
  // The four texts reach different errors, an illegal move, a bad N line, an unknown first
  // character and a misplaced position line, and each must shorten the megabyte it quotes.
  for (const std::string& text : {"PI\n+\n+7775FU" + junk + "\n", "PI\n+\nN" + junk + "\n",
                                  "PI\n+\n#" + junk + "\n", "PI\n+\n+7776FU\nP1" + junk + "\n"}) {
    const std::string e = errorOf(text);
    EXPECT_LT(e.size(), 400u) << e.substr(0, 80);
    EXPECT_NE(e.find("xxx..."), std::string::npos) << e.substr(0, 80);
  }
  // Quoted in the library's encoding, as the record's texts are.
  EXPECT_EQ(errorOf("'encoding=UTF-8\nPI\n+\nX髙見\n"), "unknown character in csaParseLine " + misc::utf8ToEucJp("X髙見"));
}

TEST(CsaRecordTest, UnreadableStreamThrows) {
  std::istringstream is;
  is.setstate(std::ios::failbit);
  // The constructor itself refuses a stream in a failed state, so the error comes before any
  // attempt to read a record.
  EXPECT_THROW(InputStream reader(is), CsaIOError);
  EXPECT_THROW(CsaFile("/nonexistent/file.csa"), CsaIOError);
}

TEST(CsaRecordTest, TextEncodingsReachEucJp) {
  const std::string name = "将棋太郎";
  const std::string comment = "好手";
  const std::string body = "PI\n+\n+7776FU\n'* ";
  // Names and comments are held in EUC-JP whatever the input was, so all cases share one expected
  // pair of strings.
  const std::string expectName = test::euc(name), expectComment = test::euc(comment);
  // The encoding may be declared by an 'encoding line or a byte order mark, or be found from the
  // bytes alone. The undeclared cases cover Shift_JIS, UTF-8 and EUC-JP.
  struct Case {
    std::string text;
  } cases[] = {
      {"N+" + test::sjis(name) + "\n" + body + test::sjis(comment) + "\n"},
      {"N+" + name + "\n" + body + comment + "\n"},
      {"'encoding=UTF-8\nN+" + name + "\n" + body + comment + "\n"},
      {"\xef\xbb\xbfN+" + name + "\n" + body + comment + "\n"},
      {"'encoding=Shift_JIS\nN+" + test::sjis(name) + "\n" + body + test::sjis(comment) + "\n"},
      {"N+" + expectName + "\n" + body + expectComment + "\n"},  // written by this library
  };
  for (const Case& c : cases) {
    const Read r = readCsa(c.text);
    EXPECT_EQ(r.record.playerName(BLACK), expectName);
    // The comment stands after the moves, so this also shows that the encoding chosen at the top
    // holds to the end of the text.
    EXPECT_EQ(r.record.moveRecord(0)->comment, expectComment);
  }
}

// Records written by other programs, replayed to the final position the
// file states in its closing comments.
TEST(CsaRecordTest, RealRecords) {
  const CsaFile floodgate(test::dataPath("floodgate-2017.csa"));
  const Record& f = floodgate.record();
  EXPECT_EQ(f.moveRecordCount(), 256);
  EXPECT_EQ(f.playerName(BLACK), "Titanda_L");
  EXPECT_EQ(f.moveRecord(4)->analysis.value, 47);
  EXPECT_EQ(f.moveRecord(4)->analysis.moves.size(), 19u);
  EXPECT_EQ(f.moveRecord(4)->getTime(), 1);
  std::string finalText;
  std::istringstream lines(test::readFile(test::dataPath("floodgate-2017.csa")));
  // Collects the position lines hidden in comments and strips their quote, which turns them back
  // into CSA text. The side to move must be the whole line, or comments that merely begin with a
  // sign would be taken too.
  for (std::string line; std::getline(lines, line);)
    if (line.size() >= 2 && line[0] == '\'' && (line[1] == 'P' || line == "'+" || line == "'-"))
      finalText += line.substr(1) + "\n";
  // The collected text has no moves, so the position the file states for its end becomes the
  // initial state of this second record.
  const CsaText expected(finalText);
  EXPECT_TRUE(test::finalPosition(f) == expected.record().getInitialState());
  EXPECT_NO_THROW(floodgate.initialEffectState());

  const CsaFile wcsc(test::dataPath("wcsc31.csa"));
  EXPECT_EQ(wcsc.record().moveRecordCount(), 52);
  EXPECT_EQ(wcsc.record().playerName(WHITE), test::euc("きふわらべ"));
  EXPECT_EQ(wcsc.record().result, Record::WHITE_WIN);
  // The game has 52 moves, so index 51 is the last; its time stays 0 rather than taking the 24
  // seconds given after the result word.
  EXPECT_EQ(wcsc.record().moveRecord(51)->getTime(), 0);  // "T24" follows "%ILLEGAL_MOVE"
  const state::SimpleState s = test::finalPosition(wcsc.record());
  EXPECT_EQ(at(s, 7, 2).ptype(), SILVER);
  EXPECT_EQ(at(s, 6, 8).ptype(), ROOK);
}

}  // namespace
}  // namespace kiv::record::csa
