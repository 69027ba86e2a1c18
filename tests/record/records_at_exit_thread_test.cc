// Threads that still read records and convert texts as the process ends: a
// program's main may return (which is a call of exit) while threads it never
// joined go on, and exit destroys the objects of static storage duration
// under them. What the readers, the judge of a text's encoding and the
// converters share must outlive that: the process ends with status 0, and
// neither a freed table nor a sanitizer report stops it first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "misc/text_encoding.h"
#include "record/characters.h"
#include "record/colored_board.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record/record_file.h"
#include "record_test_util.h"
#include "state/num_effect_state.h"

namespace kiv::record {
namespace {

// What a worker ends the process with when it reads wrong.
constexpr int READ_WRONG = 3;
// What the main thread ends it with when the workers never got going.
constexpr int NO_START = 4;

[[noreturn]] void fail(int status, const std::string& what) {
  std::fputs((what + "\n").c_str(), stderr);
  std::_Exit(status);
}

// Reads a record of one format into a fresh Record; false with the reason.
using Load = std::function<bool(Record&, std::string&)>;

// What a record reads as: its moves and the first player's name.
struct Read {
  size_t moves;
  std::string black;
  bool operator==(const Read&) const = default;
};

Read readOf(const Record& r) { return {r.mainLineMoves().size(), r.playerName(BLACK)}; }

// The moves of `r` but the last as a KI2 record in EUC-JP, kanji move text
// written by the library (the record of the test data ends in a foul, which
// the KI2 reader refuses).
std::string asKi2(const Record& r) {
  std::string text = test::euc("先手：佐藤一郎\n後手：山田花子\n手合割：平手\n");
  state::NumEffectState s = r.initialEffectState();
  Move last = Move::INVALID();
  std::vector<Move> moves = r.mainLineMoves();
  moves.pop_back();
  int n = 0;
  for (Move m : moves) {
    text += ki2::moveToString(m, s, last) + (++n % 6 == 0 ? "\n" : "    ");
    s.makeMove(m);
    last = m;
  }
  return text + "\n";
}

// A text through every converter, with characters beyond JIS X 0208 (the
// Windows kanji, half-width katakana); in UTF-8 with the signs JIS X 0213
// adds too, which Shift_JIS lacks.
constexpr char TEXT[] = "先手：髙見 後手：山﨑 ７六歩 ① ｱﾏﾀﾞ 竜王戦 abc";

// The texts converted, the kanji text of the moves of `r` and the board
// after them.
std::string converted(const Record& r, const std::string& utf8, const std::string& sjis) {
  std::string out = misc::utf8ToEucJp(utf8);
  out += misc::eucJpToUtf8(out) + misc::shiftJisToEucJp(sjis);
  state::NumEffectState s = r.initialEffectState();
  Move last = Move::INVALID();
  for (Move m : r.mainLineMoves()) {
    out += ki2::moveToString(m, s, last);
    s.makeMove(m);
    last = m;
  }
  std::ostringstream board;
  const StandardCharacters characters;
  ColorBoardPrinter(board, characters).print(s, &last);
  return out + board.str();
}

// Starts a thread for each record and one that converts, each going on
// until the process ends and checking what it gets against what this
// thread got alone, and ends the process as main's return does once every
// thread has been round its loop twice. The threads use what lives on this
// thread's stack, which exit leaves in place.
[[noreturn]] void exitWhileThreadsRead() {
  // Exit runs the destructors of static objects in the reverse order of
  // their construction, then this, registered before any table is built:
  // the threads get a moment to run into whatever exit destroyed, which
  // they would otherwise only meet now and then.
  std::atexit([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });

  const std::string csa = test::readFile(test::dataPath("floodgate-2017.csa"));
  // A comment beyond ASCII, so that the judge reads the CSA record too.
  const std::string csaEuc = csa.substr(0, 3) + "'" + test::euc("記録係：鈴木 竜王戦第1局") + "\n" + csa.substr(3);
  const std::string kifSjis = test::readFile(test::dataPath("gui-export-sjis.kif"));
  const std::string kifUtf8 = test::readFile(test::dataPath("gui-export-utf8.kifu"));
  Record kif;
  std::string why;
  if (!loadRecordText<kakinoki::InputStream>(kifSjis, kif, why)) fail(READ_WRONG, why);
  const std::string ki2 = asKi2(kif);
  const Load loads[] = {
      [&](Record& r, std::string& reason) { return loadRecordText<csa::InputStream>(csaEuc, r, reason); },
      [&](Record& r, std::string& reason) { return loadRecordText<kakinoki::InputStream>(kifSjis, r, reason); },
      [&](Record& r, std::string& reason) {
        return loadRecordText<kakinoki::InputStream>(kifUtf8, r, reason, encodingOfName("record.kifu"));
      },
      [&](Record& r, std::string& reason) { return loadRecordText<ki2::InputStream>(ki2, r, reason); },
  };
  constexpr size_t READERS = std::size(loads);
  std::vector<Read> expected;
  for (const Load& load : loads) {
    Record r;
    if (!load(r, why) || r.mainLineMoves().empty())
      fail(READ_WRONG, "record " + std::to_string(expected.size()) + ": " + why);
    expected.push_back(readOf(r));
  }
  const std::string utf8 = std::string(TEXT) + " ☗☖", sjis = test::iconvText("UTF-8", "CP932", TEXT);
  const std::string texts = converted(kif, utf8, sjis);

  std::vector<std::atomic<long>> rounds(READERS + 1);
  for (size_t i = 0; i < READERS; ++i)
    std::thread([&, i] {
      for (;; ++rounds[i]) {
        Record r;
        std::string reason;
        if (!loads[i](r, reason) || !(readOf(r) == expected[i]))
          fail(READ_WRONG, "record " + std::to_string(i) + " read otherwise: " + reason);
      }
    }).detach();
  std::thread([&] {
    for (;; ++rounds.back())
      if (converted(kif, utf8, sjis) != texts) fail(READ_WRONG, "a text converted otherwise");
  }).detach();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (const std::atomic<long>& n : rounds)
    while (n.load() < 2) {
      if (std::chrono::steady_clock::now() > deadline) fail(NO_START, "a thread did not go round its loop");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  std::exit(0);
}

TEST(RecordsAtExitThread, ThreadsStillReadingAndConvertingAsTheProcessEndsLetItEndCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWhileThreadsRead(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kiv::record
