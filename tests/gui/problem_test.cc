// Problem files: reading the expected moves, refusing what is unreadable or
// illegal, and the verdicts for what a search stored.
#include "analysis/problem.h"
#include "analysis/problem_item.h"
#include "board/move_text.h"
#include "gui_test_util.h"
#include "support/unprivileged.h"

#include "core/csa_text.h"
#include "record/csa_notation.h"
#include "record/record_file.h"
#include "record/usi.h"
#include "search/simple_hash_record.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Parses the text and loads a Problem from the document's first node. EXPECT does not stop the
// function, so a text that is not well-formed is reported as a test failure and load still runs on
// what the parser left.
Problem problemOf(const QString& xml) {
  QDomDocument document;
  EXPECT_TRUE(document.setContent(xml)) << xml.toStdString();
  Problem problem;
  // The first node is not always the <problem> element: StateCommentAndRepeatedElements begins
  // with an XML declaration and a comment, so load has to find <problem> from whichever node comes
  // first.
  problem.load(document.firstChild());
  return problem;
}

// Wraps the content of <moves> in a problem without a <state>, so the moves are read in the even
// game. The text is taken as Latin-1, one byte to a character.
Problem problemWithMoves(const char* moves) {
  // The template holds the only %1 and arg is applied once, so a move text such as %PASS goes in
  // unchanged.
  return problemOf(QStringLiteral("<problem><moves>%1</moves></problem>").arg(QString::fromLatin1(moves)));
}

// "+7776FU:G+" for a good move that succeeded; a line's later rows follow
// in brackets.
std::string render(const ProblemRows& rows) {
  // Rows on one level are joined with ", " and a row's children follow it in brackets by
  // recursion. A list of good +7776FU, then plain -3334FU, gives "+7776FU:G+(-3334FU:N+)" when
  // +7776FU was stored; two alternatives of a set stand side by side instead.
  std::string out;
  for (const ProblemRow& row : rows) {
    if (!out.empty()) out += ", ";
    // The row type is the index into "NGB", so the enumeration must keep plain, good and bad at 0,
    // 1 and 2. Reordering it would change the letters in every expected text below.
    out += kiv::record::csa::toText(row.move) + ":" + "NGB"[row.type] + (row.success ? "+" : "-");
    if (!row.children.empty()) out += "(" + render(row.children) + ")";
  }
  return out;
}

// The rows are kept as text, so a case compares the whole tree with one string and a failure
// prints it readably.
struct Judged {
  bool success;
  std::string rows;
};

// The verdict when the search stored best (CSA, in the problem's position),
// or stored nothing at all when best is null.
Judged judge(const Problem& problem, const char* best) {
  // An empty optional stands for a table without a record and becomes the null pointer passed to
  // judge below. That differs from a record with another move: a bad move passes in the second
  // case and fails in the first.
  std::optional<kiv::search::SimpleHashRecord> record;
  if (best) {
    record.emplace();
    // The text is read in the problem's own position, so best must be a move that can be read
    // there. The cases differ only in the move; the two numbers are the same for every record in
    // these tests.
    record->setAbsoluteValue(kiv::record::csa::strToMove(best, problem.state), 0, 400);
  }
  ProblemRows rows;
  const bool success = problem.judge(rows, record ? &*record : nullptr);
  return {success, render(rows)};
}

// One expected move, set or list, what the search stored for it, and the verdict with its rendered
// rows. The first field only labels failures.
struct VerdictCase {
  const char* what;
  const char* moves;  // the content of <moves>, read in the even game
  const char* best;   // null: the table holds no record
  bool success;
  const char* rows;
};

// A good move passes only if it was stored, a bad one only if a record exists and holds another
// move, a plain one regardless. The attribute's presence decides, not its value: good_move='0' is
// still good. A set with a good alternative needs a good one chosen: with good +7776FU, bad
// +2726FU and +5756FU stored, the bad row passes (B+) but the good row fails (G-), so the set
// fails. A set of bad moves alone passes when all are avoided. A list takes its verdict from its
// first move; empty sets and lists pass even without a record.
const VerdictCase kVerdicts[] = {
    {"good move chosen", "<move good_move='1'>+7776FU</move>", "+7776FU", true, "+7776FU:G+"},
    {"good move not chosen", "<move good_move='1'>+7776FU</move>", "+2726FU", false, "+7776FU:G-"},
    {"good move, no record", "<move good_move='1'>+7776FU</move>", nullptr, false, "+7776FU:G-"},
    {"good_move with any value", "<move good_move=''>+7776FU</move>", "+2726FU", false, "+7776FU:G-"},
    {"good_move wins over bad_move", "<move bad_move='1' good_move='0'>+7776FU</move>", "+7776FU", true,
     "+7776FU:G+"},
    {"bad move avoided", "<move bad_move='1'>+7776FU</move>", "+2726FU", true, "+7776FU:B+"},
    {"bad move chosen", "<move bad_move='1'>+7776FU</move>", "+7776FU", false, "+7776FU:B-"},
    {"bad move, no record", "<move bad_move='1'>+7776FU</move>", nullptr, false, "+7776FU:B-"},
    {"plain move, no record", "<move>+7776FU</move>", nullptr, true, "+7776FU:N+"},
    {"set: either good move", "<moveSet><move good_move='1'>+7776FU</move><move good_move='1'>+2726FU</move></moveSet>",
     "+2726FU", true, "+7776FU:G-, +2726FU:G+"},
    {"set: no good move chosen",
     "<moveSet><move good_move='1'>+7776FU</move><move good_move='1'>+2726FU</move></moveSet>", "+5756FU", false,
     "+7776FU:G-, +2726FU:G-"},
    {"set: good and bad, good chosen",
     "<moveSet><move good_move='1'>+7776FU</move><move bad_move='1'>+2726FU</move></moveSet>", "+7776FU", true,
     "+7776FU:G+, +2726FU:B+"},
    {"set: good and bad, another chosen",
     "<moveSet><move good_move='1'>+7776FU</move><move bad_move='1'>+2726FU</move></moveSet>", "+5756FU", false,
     "+7776FU:G-, +2726FU:B+"},
    {"set: only bad moves, all avoided",
     "<moveSet><move bad_move='1'>+7776FU</move><move bad_move='1'>+2726FU</move></moveSet>", "+5756FU", true,
     "+7776FU:B+, +2726FU:B+"},
    {"empty set", "<moveSet/>", nullptr, true, ""},
    {"empty list", "<moveList/>", nullptr, true, ""},
    // The search answers the problem's position only: a line's first move
    // is compared, its later moves are shown as the line that follows.
    {"list: first good move chosen",
     "<moveList><move good_move='1'>+7776FU</move><move>-3334FU</move><move good_move='1'>+8822UM</move></moveList>",
     "+7776FU", true, "+7776FU:G+(-3334FU:N+(+8822UM:G+))"},
    {"list: first good move not chosen",
     "<moveList><move good_move='1'>+7776FU</move><move>-3334FU</move><move good_move='1'>+8822UM</move></moveList>",
     "+2726FU", false, "+7776FU:G-(-3334FU:N+(+8822UM:G+))"},
    {"list: later bad move is not compared",
     "<moveList><move>+7776FU</move><move bad_move='1'>-3334FU</move></moveList>", "+2726FU", true,
     "+7776FU:N+(-3334FU:B+)"},
    {"list: a pass hands the turn over", "<moveList><move>%PASS</move><move good_move='1'>-3334FU</move></moveList>",
     nullptr, true, "%PASS:N+(-3334FU:G+)"},
    {"list: a nested set answers in the line",
     "<moveList><move good_move='1'>+7776FU</move>"
     "<moveSet><move good_move='1'>-3334FU</move><move good_move='1'>-8384FU</move></moveSet>"
     "<move>-5354FU</move></moveList>",
     "+7776FU", true, "+7776FU:G+(-3334FU:G+, -8384FU:G+, -5354FU:N+)"},
    {"set holding a list", "<moveSet><moveList><move good_move='1'>+7776FU</move><move>-3334FU</move></moveList>"
     "<move bad_move='1'>+2726FU</move></moveSet>",
     "+7776FU", true, "+7776FU:G+(-3334FU:N+), +2726FU:B+"},
    {"set holding a list whose first move fails",
     "<moveSet><moveList><move good_move='1'>+7776FU</move><move>-3334FU</move></moveList>"
     "<move bad_move='1'>+2726FU</move></moveSet>",
     "+5756FU", false, "+7776FU:G-(-3334FU:N+), +2726FU:B+"},
};

TEST(ProblemJudge, VerdictsOfExpectedMoves) {
  for (const VerdictCase& c : kVerdicts) {
    const Problem problem = problemWithMoves(c.moves);
    // ASSERT leaves the whole test, so a case that does not load also keeps the later cases from
    // running. The EXPECTs below let the loop go on and name each case that differs.
    ASSERT_FALSE(problem.hasError()) << c.what << ": " << problem.error.toStdString();
    const Judged j = judge(problem, c.best);
    EXPECT_EQ(j.success, c.success) << c.what;
    EXPECT_EQ(j.rows, c.rows) << c.what;
  }
}

TEST(ProblemJudge, ListMovesAreReadInThePositionTheLineReached) {
  // The bishop's way from 88 to 22 is closed by the pawns on 77 and 33 in the even game. The third
  // move is legal only if the loader has played the first two before reading it.
  const Problem problem =
      problemWithMoves("<moveList><move>+7776FU</move><move>-3334FU</move><move>+8822UM</move></moveList>");
  ASSERT_FALSE(problem.hasError()) << problem.error.toStdString();
  // The pointer is borrowed from problem.moves and is good only while problem lives.
  const auto* list = dynamic_cast<const ProblemMoveList*>(problem.moves.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->elements().size(), 3u);
  // The capture and the promotion are not written in "+8822UM" as such; they come from the
  // position: a bishop stands on 88 before the move and another on 22.
  const kiv::Move capture = list->elements()[2]->move();
  EXPECT_EQ(capture.capturePtype(), kiv::BISHOP);
  EXPECT_TRUE(capture.isPromotion());
  // The caller's position is left as it was.
  EXPECT_EQ(problem.state, kiv::state::SimpleState(kiv::state::HIRATE));
}

// One whole XML document that must be refused. The message is looked up as a substring, so the
// error may hold more around it.
struct ErrorCase {
  const char* what;
  const char* xml;
  const char* message;  // a part of the error
};

// There are two stages of refusal. A text that does not fit the piece on its square is
// "unreadable": +5554FU finds 55 empty. One that reads but breaks the rules is "not legal":
// +7775FU is a pawn going two squares, and +5848KI takes the gold off file 5, where it shields the
// king on 59 from the rook on 51. Elements are read in document order, so moves placed before
// <state> are judged in the even game, where no bishop is in hand. The byte e9 is read as Latin-1
// and comes back in the error as the UTF-8 pair c3 a9.
const ErrorCase kErrors[] = {
    {"short move text", "<problem><moves><move good_move='1'>+77</move></moves></problem>",
     "unreadable move \"+77\": too short for a move"},
    {"empty move text", "<problem><moves><move good_move='1'/></moves></problem>",
     "unreadable move \"\": too short for a move"},
    {"unknown piece name", "<problem><moves><move>+7776XY</move></moves></problem>",
     "unreadable move \"+7776XY\": no piece is called \"XY\""},
    {"blanks around the move", "<problem><moves><move> +7776FU</move></moves></problem>",
     "unreadable move \" +7776FU\": \" \" stands where + or - belongs"},
    {"a word for a move", "<problem><moves><move good_move='1'>resign</move></moves></problem>",
     "unreadable move \"resign\": too short for a move"},
    {"text after the move", "<problem><moves><move good_move='1'>+7776FUjunk</move></moves></problem>",
     "unreadable move \"+7776FUjunk\": text after the move: \"junk\""},
    {"seconds after the move", "<problem><moves><move good_move='1'>+7776FU,T3</move></moves></problem>",
     "unreadable move \"+7776FU,T3\": text after the move: \",T3\""},
    {"a letter after the move", "<problem><moves><move good_move='1'>+7776FU\xe9</move></moves></problem>",
     "unreadable move \"+7776FU\xc3\xa9\": text after the move: \"\xc3\xa9\""},
    {"text after a special word", "<problem><moves><move>%TORYO,T3</move></moves></problem>",
     "unreadable move \"%TORYO,T3\": text after the move: \",T3\""},
    {"a side that is no side", "<problem><moves><move>*7776FU</move></moves></problem>",
     "unreadable move \"*7776FU\": \"*\" stands where + or - belongs"},
    {"unknown tag", "<problem><moves><mov good_move='1'>+7776FU</mov></moves></problem>", "unknown element <mov>"},
    {"unknown tag of other letters", "<problem><moves><d\xe9placement>+7776FU</d\xe9placement></moves></problem>",
     "unknown element <d\xc3\xa9placement>"},
    {"unknown tag in a set", "<problem><moves><moveSet><move>+7776FU</move><best>+2726FU</best></moveSet></moves></problem>",
     "unknown element <best>"},
    {"text where a move belongs", "<problem><moves>+7776FU</moves></problem>", "text or comment"},
    {"comment where a move belongs", "<problem><moves><!-- later --></moves></problem>", "text or comment"},
    {"moves without a child", "<problem><moves/></problem>", "without the expected move"},
    {"no moves element", "<problem><comment>only words</comment></problem>", "no <moves> element"},
    {"pawn two squares", "<problem><moves><move good_move='1'>+7775FU</move></moves></problem>",
     "move \"+7775FU\" is not legal in its position: the piece cannot move or promote that way"},
    {"move of the side not to move", "<problem><moves><move>-3334FU</move></moves></problem>",
     "move \"-3334FU\" is not legal in its position: the other side is to move"},
    {"move from an empty square", "<problem><moves><move>+5554FU</move></moves></problem>",
     "unreadable move \"+5554FU\": no piece on 55"},
    {"move of another piece", "<problem><moves><move>+7776KI</move></moves></problem>",
     "unreadable move \"+7776KI\": the piece on 77 is FU, not KI"},
    {"drop of a piece not in hand", "<problem><moves><move>+0055KA</move></moves></problem>",
     "move \"+0055KA\" is not legal in its position: no such piece in hand"},
    {"move that leaves the king in check",
     "<problem><state>P1-OU *  *  * -HI *  *  *  * \nP8 *  *  *  * +KI *  *  *  * \nP9 *  *  *  * +OU *  *  *  * \n+\n"
     "</state><moves><move>+5848KI</move></moves></problem>",
     "move \"+5848KI\" is not legal in its position: it leaves the mover's king in check"},
    {"second move of the same side in a list",
     "<problem><moves><moveList><move>+7776FU</move><move>+2726FU</move></moveList></moves></problem>",
     "move \"+2726FU\" is not legal in its position: the other side is to move"},
    {"moves read before the state",
     "<problem><moves><move>+0055KA</move></moves><state>P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * "
     "-KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\nP4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 * "
     " *  *  *  *  *  *  *  * \nP7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +HI *  *  *  *  *  *  * \nP9+KY+KE+GI+KI+OU+"
     "KI+GI+KE+KY\nP+00KA\n+\n</state></problem>",
     "move \"+0055KA\" is not legal in its position: no such piece in hand"},
    {"unreadable state", "<problem><state>P1 nonsense\n+\n</state><moves><move>+7776FU</move></moves></problem>",
     "\"n\" stands where + or - belongs at line 1"},
    {"root element of another name", "<problems><problem><moves><move>+7776FU</move></moves></problem></problems>",
     "no <problem> element"},
};

TEST(ProblemLoad, UnreadableOrIllegalContentIsAnErrorNotAMove) {
  for (const ErrorCase& c : kErrors) {
    Problem problem;
    // The load runs inside the capture and assigns to the problem outside it, so both its error
    // and anything it printed can be checked afterwards.
    const std::string err = gui_test::errorOutput([&] { problem = problemOf(QString::fromLatin1(c.xml)); });
    // The error is the problem's; no reader's line goes to standard error.
    if (std::string(c.what) != "unreadable state") {
      EXPECT_EQ(err.find("oops"), std::string::npos) << c.what << ": " << err;
    }
    EXPECT_TRUE(problem.hasError()) << c.what;
    EXPECT_NE(problem.error.toStdString().find(c.message), std::string::npos)
        << c.what << ": " << problem.error.toStdString();
    // A failure anywhere drops everything read before it. The set with an unknown <best> and the
    // list with two moves of one side both begin with a good element, yet nothing of them is kept.
    EXPECT_EQ(problem.moves, nullptr) << c.what;
    // Nothing to compare: even a record holding the move does not pass it.
    kiv::search::SimpleHashRecord record;
    // The move is read in the even game and not in problem.state, since some cases give another
    // position or fail while reading one.
    record.setAbsoluteValue(kiv::record::csa::strToMove("+7776FU", kiv::state::SimpleState(kiv::state::HIRATE)), 0,
                            400);
    ProblemRows rows;
    EXPECT_FALSE(problem.judge(rows, &record)) << c.what;
    EXPECT_TRUE(rows.empty()) << c.what;
  }
}

TEST(ProblemLoad, StateCommentAndRepeatedElements) {
  // The position is the even game with the bishop of 88 moved into Black's hand and White to move,
  // so neither -3334FU nor -8384FU could be read unless <state> had been applied first. The
  // unknown <other/> directly under <problem> is passed over, whereas an unknown element inside
  // <moves> is an error.
  const Problem problem = problemOf(QStringLiteral(
      "<?xml version='1.0'?>\n<!-- a problem -->\n<problem>\n"
      "<comment>\n  first  words \n</comment>\n"
      "<state>P1-KY-KE-GI-KI-OU-KI-GI-KE-KY\nP2 * -HI *  *  *  *  * -KA * \nP3-FU-FU-FU-FU-FU-FU-FU-FU-FU\n"
      "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
      "P7+FU+FU+FU+FU+FU+FU+FU+FU+FU\nP8 * +HI *  *  *  *  *  *  * \nP9+KY+KE+GI+KI+OU+KI+GI+KE+KY\nP+00KA\n-\n</state>\n"
      "<moves><move good_move='1'>-3334FU</move></moves>\n"
      "<moves><move bad_move='1'>-8384FU</move></moves>\n"
      "<comment>\n  second  words \n</comment>\n<other/>\n</problem>"));
  ASSERT_FALSE(problem.hasError()) << problem.error.toStdString();
  EXPECT_EQ(problem.state.turn(), kiv::WHITE);
  EXPECT_EQ(problem.state.countPiecesOnStand(kiv::BLACK, kiv::BISHOP), 1);
  // The last comment wins. Only its ends are trimmed; the two blanks between the words stay.
  EXPECT_EQ(problem.comment, QStringLiteral("second  words"));
  // The second "moves" replaced the first.
  const Judged j = judge(problem, "-3334FU");
  EXPECT_TRUE(j.success);
  // The verdict alone could not tell which <moves> was kept, because -3334FU also passes as the
  // good move of the first one. The row shows that the bad move of the second was compared.
  EXPECT_EQ(j.rows, "-8384FU:B+");
}

// ------------------------------------------------------ problem files
struct Mate {
  // Both are cut unchanged from the data: sfen lacks the leading "sfen " that applyPosition is
  // given, and first is a move in USI notation.
  std::string sfen, first;
};

// The mates in one of the shared checkmate problems, with and without the
// attacker's king.
std::vector<Mate> matesInOne() {
  std::vector<Mate> out;
  // A file that cannot be opened gives an empty result without a message; the caller's demand for
  // at least ten mates catches it.
  std::ifstream in(std::string(KIV_TEST_DATA) + "/checkmate/problems.jsonl");
  std::string line;
  auto field = [&](const std::string& name) {
    // The value starts after the quote, the name, and then quote, colon, quote: name.size() + 4
    // characters, or 8 for "sfen". This is no JSON parser: the field must be present in the line,
    // with no blank after the colon and no escaped quote in its value.
    const size_t b = line.find("\"" + name + "\":\"") + name.size() + 4;
    return line.substr(b, line.find('"', b) - b);
  };
  // The comma in the pattern below keeps "plies":11 from counting as 1, and it requires that
  // another field follows.
  while (std::getline(in, line))
    if (line.find("\"plies\":1,") != std::string::npos) out.push_back({field("sfen"), field("first")});
  return out;
}

// ASSERT_TRUE needs a function returning void and leaves only this one, so after a failed open the
// caller carries on. An existing file is overwritten, and the QFile closes on return, so the text
// is on disk before anyone reads it.
void writeFile(const QString& path, const std::string& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

// Takes each mate through a full round: the USI position and move are written as CSA text into a
// file, read back, and compared with the originals. This holds the writers and the problem reader
// to the same notation.
TEST(ProblemFile, MatesInOneReadFromTheirOwnFiles) {
  const std::vector<Mate> mates = matesInOne();
  // Without a lower bound, missing or reshaped data would leave the loop empty and the test green.
  ASSERT_GE(mates.size(), 10u);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (size_t i = 0; i < mates.size(); ++i) {
    kiv::state::SimpleState position;
    kiv::record::usi::applyPosition("sfen " + mates[i].sfen, position);
    // The move is read only after the position is set up, since a USI move names squares and not
    // the moving piece.
    const kiv::Move mate = kiv::record::usi::strToMove(mates[i].first, position);
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<problem>\n<state>" << position << "</state>\n"
        << "<moves><move good_move=\"1\">" << kiv::record::csa::toText(mate) << "</move></moves>\n"
        << "<comment>mate in one</comment>\n</problem>\n";
    const QString path = dir.filePath(QStringLiteral("m%1.xml").arg(i));
    writeFile(path, xml.str());

    const Problem problem = Problem::fromFile(path);
    ASSERT_FALSE(problem.hasError()) << mates[i].sfen << ": " << problem.error.toStdString();
    EXPECT_EQ(problem.state, position) << mates[i].sfen;
    ASSERT_NE(problem.moves, nullptr);
    // A lone <move> is held directly, without a set or list around it, so its move can be asked
    // for at once.
    EXPECT_EQ(problem.moves->move(), mate) << mates[i].sfen;
    EXPECT_EQ(problem.comment, QStringLiteral("mate in one"));

    kiv::search::SimpleHashRecord record;
    record.setAbsoluteValue(mate, 0, 400);
    ProblemRows rows;
    EXPECT_TRUE(problem.judge(rows, &record)) << mates[i].sfen;
    ProblemRows none;
    EXPECT_FALSE(problem.judge(none, nullptr)) << mates[i].sfen;
  }
}

TEST(ProblemFile, MissingOrMalformedFilesAreErrors) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const Problem missing = Problem::fromFile(dir.filePath(QStringLiteral("absent.xml")));
  EXPECT_TRUE(missing.hasError());
  // A problem that failed to load still has a usable position, the even game.
  EXPECT_EQ(missing.state, kiv::state::SimpleState(kiv::state::HIRATE));
  EXPECT_NE(missing.error.toStdString().find("cannot open"), std::string::npos);

  // Cut off inside a set: half of it must not be judged as the whole.
  const QString cut = dir.filePath(QStringLiteral("cut.xml"));
  // The first alternative is complete and the text ends within the second tag, so a reader that
  // kept what it had would accept a set of one move.
  writeFile(cut, "<problem><moves><moveSet><move good_move='1'>+7776FU</move><move good_");
  const Problem malformed = Problem::fromFile(cut);
  EXPECT_TRUE(malformed.hasError());
  EXPECT_NE(malformed.error.toStdString().find("not well-formed"), std::string::npos);
  EXPECT_EQ(malformed.moves, nullptr);
}

// A problem file that is no file, or larger than any problem, is an error
// at once; a pipe is not waited on.
TEST(ProblemFile, WhatIsNoProblemFileIsRefusedAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pipe = dir.filePath("pipe.xml"), folder = dir.filePath("folder.xml"), big = dir.filePath("big.xml");
  // Opening a pipe for reading normally blocks until a writer opens the other end, and nobody does
  // so here. The kind of file has to be checked without such a wait.
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  ASSERT_TRUE(QDir().mkdir(folder));
  // 5 << 20 is 5242880 blanks, above the limit of 4194304 bytes. The XML is well-formed, so size
  // is the only reason to refuse it.
  writeFile(big, "<problem><comment>" + std::string(5 << 20, ' ') + "</comment></problem>\n");
  const std::pair<QString, std::string> cases[] = {
      {pipe, "cannot open the file: it is not a regular file"},
      {folder, "cannot open the file: it is a directory"},
      {big, "the file holds more than 4194304 bytes, more than any problem"},
  };
  for (const auto& [path, message] : cases) {
    // The load's error text comes back as the run's message. The capture path = path makes a real
    // variable of the structured binding, which a C++17 lambda cannot capture by itself.
    const kiv::test::UnprivilegedRun r = kiv::test::runInChild(
        [&, path = path](std::string& error) {
          error = Problem::fromFile(path).error.toStdString();
          return 0;
        },
        false, 20);
    EXPECT_EQ(r.status, 0) << path.toStdString() << r.message;
    // The whole text is compared here, not a part of it, so any addition to these messages shows
    // up as a failure.
    EXPECT_EQ(r.message, message) << path.toStdString();
  }
}

// A problem of more moves than a record may hold is refused, at the line
// of the first move beyond the bound, with the words of the record readers;
// a set of as many alternatives is too.
TEST(ProblemFile, MoreMovesThanARecordHoldsAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Each side's rook steps aside and back, so four moves restore the starting position and the
  // line can be made as long as needed with legal moves. The array is static so that the lambda
  // below can use it without a capture.
  static const char* const cycle[] = {"+2838HI", "-8272HI", "+3828HI", "-7282HI"};
  // One more than the bound, so the last move written is the first one too many.
  const int moves = kiv::record::MAX_RECORD_MOVES + 1;
  const std::pair<const char*, std::function<const char*(int)>> kinds[] = {
      {"moveList", [](int i) { return cycle[i % 4]; }},
      {"moveSet", [](int) { return "+7776FU"; }},
  };
  for (const auto& [kind, move] : kinds) {
    // The opening tags take exactly two lines and each move then gets its own. The line number
    // expected below depends on this layout.
    std::string xml = std::string("<problem>\n<moves><") + kind + ">\n";
    for (int i = 0; i < moves; ++i) xml += std::string("<move>") + move(i) + "</move>\n";
    xml += std::string("</") + kind + "></moves>\n</problem>\n";
    const QString path = dir.filePath(QStringLiteral("long.xml"));
    writeFile(path, xml);
    const Problem problem = Problem::fromFile(path);
    const std::string expected =
        "too many moves at line " + std::to_string(moves + 2) + ": " + move(moves - 1);
    // Only the beginning is compared, which leaves open what the message says after the move.
    EXPECT_EQ(problem.error.toStdString().substr(0, expected.size()), expected) << kind;
    EXPECT_EQ(problem.moves, nullptr) << kind;
  }
}

// ------------------------------------------------------ the rows
TEST(ProblemItemRows, TreeShowsTypesLinesAndFailuresInRed) {
  const Problem problem = problemWithMoves(
      "<moveSet><moveList><move good_move='1'>+7776FU</move><move>-3334FU</move></moveList>"
      "<move bad_move='1'>+2726FU</move></moveSet>");
  ASSERT_FALSE(problem.hasError());
  kiv::search::SimpleHashRecord record;
  // Storing the bad move makes both alternatives fail at once: the good one was not chosen and the
  // bad one was.
  record.setAbsoluteValue(kiv::record::csa::strToMove("+2726FU", problem.state), 0, 400);
  ProblemRows rows;
  ASSERT_FALSE(problem.judge(rows, &record));
  QTreeWidget tree;
  tree.setColumnCount(2);
  ProblemItem::addRows(&tree, rows);
  // The list and the single move each give one top-level item; the list's reply hangs below its
  // first move and does not count here.
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  auto* first = dynamic_cast<ProblemItem*>(tree.topLevelItem(0));
  auto* second = dynamic_cast<ProblemItem*>(tree.topLevelItem(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text(1), QStringLiteral("GOOD"));
  EXPECT_EQ(second->text(1), QStringLiteral("BAD"));
  EXPECT_FALSE(first->success);
  EXPECT_FALSE(second->success);
  // Red marks the failure in the move column only. NoBrush in column 1 means that no colour was
  // set there.
  EXPECT_EQ(first->foreground(0).color(), QColor(QStringLiteral("red")));
  EXPECT_EQ(first->foreground(1).style(), Qt::NoBrush);
  ASSERT_EQ(first->childCount(), 1);
  auto* reply = dynamic_cast<ProblemItem*>(first->child(0));
  ASSERT_TRUE(reply);
  // The reply keeps its success although the line it belongs to failed, because only a line's
  // first move is compared. Being a plain move, it has no type text and no colour.
  EXPECT_TRUE(reply->success);
  EXPECT_EQ(reply->text(1), QString());
  EXPECT_EQ(reply->foreground(0).style(), Qt::NoBrush);
  // The reply is White's move, so the expected value has to be read in the position after +7776FU,
  // not in problem.state.
  const kiv::Move expected = kiv::record::csa::strToMove("-3334FU", gui_test::afterMoves({"+7776FU"}));
  EXPECT_EQ(reply->move, expected);
  EXPECT_EQ(reply->text(0), kavrel::gui::moveText(expected));
}

}  // namespace
