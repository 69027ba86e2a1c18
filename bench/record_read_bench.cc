// How long a record of about 30 MB takes to read, as File > Open reads its
// bytes: moves with comments of Japanese text after each, in CSA
// (Shift_JIS, 85,000 moves and two comment lines after each), Kakinoki
// (UTF-8, 100,000 moves and one line) and KI2 (EUC-JP, as the CSA record);
// and how long judging the encoding of the CSA text alone takes, over as
// much of it as a reader judges and over all of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "misc/text_encoding.h"
#include "record/csa_record.h"
#include "record/kakinoki.h"
#include "record/ki2.h"
#include "record/record_file.h"
#include "record/text_encoding.h"

namespace {

using namespace kiv;


// Both rooks step aside and back: four moves bring the even game back.
const char* const CSA_CYCLE[] = {"+2838HI", "-8272HI", "+3828HI", "-7282HI"};
const char* const KIF_CYCLE[] = {"３八飛(28)", "７二飛(82)", "２八飛(38)", "８二飛(72)"};
const char* const KI2_CYCLE[] = {"▲３八飛", "△７二飛", "▲２八飛", "△８二飛"};
const std::string COMMENT =
    "序盤の定跡から外れて、先手は角道を開けた。後手の三間飛車に対して、居飛車で穴熊に組むか急戦にするかを決める局面。"
    "ここで▲２八飛は手堅いが、△８二飛と戻されて千日手模様になる。";

std::string in(const char* encoding, const std::string& utf8) {
  const std::string text = misc::convertEncoding("UTF-8", encoding, utf8);
  if (text.empty()) throw std::runtime_error(std::string("cannot write the record in ") + encoding);
  return text;
}

std::string csaRecord() {
  std::string text = "V2.2\nN+先手\nN-後手\nPI\n+\n";
  for (int i = 0; i < 85000; ++i)
    text += std::string(CSA_CYCLE[i % 4]) + "\n'* " + COMMENT + "\n'* " + COMMENT + "\n";
  return in("CP932", text + "%TORYO\n");
}

std::string kifRecord() {
  std::string text = "先手：先手\n後手：後手\n手数----指手---------消費時間--\n";
  for (int i = 1; i <= 100000; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%4d ", i);
    text += std::string(number) + KIF_CYCLE[(i - 1) % 4] + "   ( 0:01/00:00:01)\n*" + COMMENT + "\n";
  }
  return text;
}

std::string ki2Record() {
  std::string text = "先手：先手\n後手：後手\n";
  for (int i = 0; i < 85000; ++i) text += std::string(KI2_CYCLE[i % 4]) + "\n*" + COMMENT + "\n*" + COMMENT + "\n";
  return in("EUC-JP", text);
}

template <class Stream>
void read(benchmark::State& st, const std::string& bytes) {
  for (auto _ : st) {
    record::Record r;
    std::string reason;
    if (!record::loadRecordText<Stream>(bytes, r, reason)) {
      st.SkipWithError(("refused: " + reason.substr(0, 200)).c_str());
      return;
    }
    benchmark::DoNotOptimize(r.moveRecordCount());
  }
  st.counters["MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void csaShiftJis(benchmark::State& st) {
  static const std::string bytes = csaRecord();
  read<record::csa::InputStream>(st, bytes);
}
void kakinokiUtf8(benchmark::State& st) {
  static const std::string bytes = kifRecord();
  read<record::kakinoki::InputStream>(st, bytes);
}
void ki2EucJp(benchmark::State& st) {
  static const std::string bytes = ki2Record();
  read<record::ki2::InputStream>(st, bytes);
}

// The judge of the encoding over the CSA record's first megabyte of lines
// that are not ASCII, as much as a reader judges, and over all of them.
void judge(benchmark::State& st, size_t limit) {
  static const std::string bytes = csaRecord();
  for (auto _ : st) {
    record::encoding::EncodingJudge judge;
    size_t judged = 0;
    for (size_t from = 0; from < bytes.size() && judged < limit;) {
      size_t end = bytes.find('\n', from);
      if (end == std::string::npos) end = bytes.size();
      const std::string_view line = std::string_view(bytes).substr(from, end - from);
      judge.add(line);
      if (!record::encoding::isAscii(line)) judged += line.size();
      from = end + 1;
    }
    benchmark::DoNotOptimize(judge.verdict());
  }
}
void judgeFirstMegabyte(benchmark::State& st) { judge(st, 1 << 20); }
void judgeWholeCsaShiftJis(benchmark::State& st) { judge(st, std::string::npos); }

BENCHMARK(csaShiftJis)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(kakinokiUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ki2EucJp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(judgeFirstMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(judgeWholeCsaShiftJis)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
