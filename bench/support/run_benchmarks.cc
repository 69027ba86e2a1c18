#include "support/run_benchmarks.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <regex>
#include <streambuf>
#include <string_view>

#include "support/program_input.h"

// Google Benchmark's own flags, which it exports but does not declare:
// their environment variables' values (or the defaults) until Initialize
// has read the command line, then the command line's. The report file and
// its format, and those that runBenchmarks checks first.
namespace benchmark {
extern std::string FLAGS_benchmark_out;
extern std::string FLAGS_benchmark_out_format;
extern std::string FLAGS_benchmark_format;
extern std::string FLAGS_benchmark_filter;
extern std::string FLAGS_benchmark_time_unit;
extern std::string FLAGS_benchmark_color;
extern int32_t FLAGS_benchmark_repetitions;
}  // namespace benchmark

namespace kiv::bench {

namespace {

// What a reporter writes into the file that Google Benchmark opened,
// passed on to the file's own buffer; it keeps why the first write that
// failed did (errno right after the file's buffer failed).
class WatchedFile : public std::streambuf {
 public:
  explicit WatchedFile(std::streambuf* file) : file(file) {}
  // Empty while all was written, else why not.
  const std::string& failure() const { return why; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    errno = 0;
    const int_type put = file->sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(put, traits_type::eof())) failed();
    return put;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    errno = 0;
    const std::streamsize put = file->sputn(s, n);
    if (put < n) failed();
    return put;
  }
  int sync() override {
    errno = 0;
    const int synced = file->pubsync();
    if (synced != 0) failed();
    return synced;
  }

 private:
  void failed() {
    if (why.empty()) why = errno ? std::strerror(errno) : "the file takes no more";
  }

  std::streambuf* file;
  std::string why;
};

// The reporter of the file that --benchmark_out names, in the format that
// --benchmark_out_format names, as Google Benchmark's own is; what it
// writes goes through a WatchedFile, which Google Benchmark flushes too.
class ReportFile : public benchmark::BenchmarkReporter {
 public:
  explicit ReportFile(const std::string& format) {
    if (format == "console") {
      inner = std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
    } else if (format == "csv") {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      inner = std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
    } else {
      inner = std::make_unique<benchmark::JSONReporter>();
    }
  }

  // The first call, once Google Benchmark has given the file's stream.
  bool ReportContext(const Context& context) override {
    watched = std::make_unique<WatchedFile>(GetOutputStream().rdbuf());
    stream = std::make_unique<std::ostream>(watched.get());
    SetOutputStream(stream.get());
    SetErrorStream(stream.get());
    inner->SetOutputStream(stream.get());
    inner->SetErrorStream(stream.get());
    return inner->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override { inner->ReportRuns(runs); }
  void Finalize() override {
    inner->Finalize();
    stream->flush();
  }

  // Empty when all was written, else why not.
  std::string failure() const { return watched ? watched->failure() : ""; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> inner;
  std::unique_ptr<WatchedFile> watched;
  std::unique_ptr<std::ostream> stream;
};

// A flag of Google Benchmark's as the library is going to take it: the
// value of the last --NAME=VALUE of the command line, else `preset` (its
// environment variable's or its default); `where` names which, for a
// message.
struct FlagValue {
  std::string where, value;
};

FlagValue flagValue(int argc, char** argv, const std::string& name, const std::string& preset) {
  FlagValue flag{name, preset};
  for (char& c : flag.where) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).substr(0, prefix.size()) == prefix) flag = {"--" + name, argv[i] + prefix.size()};
  return flag;
}

void oneOf(const FlagValue& flag, const char* kind, std::initializer_list<const char*> values) {
  std::string list;
  for (const char* v : values) {
    if (flag.value == v) return;
    list += (list.empty() ? "" : ", ") + std::string(v);
  }
  throw tools::UsageError(flag.where + ": unknown " + kind + " " + flag.value + " (" + list + ")");
}

// The values of Google Benchmark's flags that it cannot take, as usage
// errors. Initialize answers an unknown format or time unit and an empty
// colour with its help and status 0, and a run of a pattern that does not
// compile, or of no repetition, runs nothing; so they are checked before
// Initialize.
void checkBenchmarkFlags(int argc, char** argv) {
  oneOf(flagValue(argc, argv, "benchmark_format", benchmark::FLAGS_benchmark_format), "format",
        {"console", "json", "csv"});
  oneOf(flagValue(argc, argv, "benchmark_out_format", benchmark::FLAGS_benchmark_out_format), "format",
        {"json", "console", "csv"});
  // Empty is the library's default unit.
  const FlagValue unit = flagValue(argc, argv, "benchmark_time_unit", benchmark::FLAGS_benchmark_time_unit);
  if (!unit.value.empty()) oneOf(unit, "unit", {"ns", "us", "ms", "s"});
  const FlagValue color = flagValue(argc, argv, "benchmark_color", benchmark::FLAGS_benchmark_color);
  if (color.value.empty()) throw tools::UsageError(color.where + " needs a value (auto, true, false)");
  // The library's pattern, after the '-' that makes it "all but".
  const FlagValue filter = flagValue(argc, argv, "benchmark_filter", benchmark::FLAGS_benchmark_filter);
  try {
    [[maybe_unused]] const std::regex pattern(filter.value.substr(filter.value.rfind('-', 0) == 0 ? 1 : 0),
                                              std::regex::extended);
  } catch (const std::regex_error& e) {
    throw tools::UsageError(filter.where + ": \"" + filter.value + "\" is no regular expression: " + e.what());
  }
  const FlagValue repetitions = flagValue(argc, argv, "benchmark_repetitions",
                                          std::to_string(benchmark::FLAGS_benchmark_repetitions));
  tools::parseInteger(repetitions.where, repetitions.value, 1, INT32_MAX);
}

}  // namespace

int runBenchmarks(int argc, char** argv, const char* usage, const std::function<bool(const std::string&)>& own,
                  const std::function<void()>& prepare) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string usageText =
      usage ? usage : "usage: " + name + " [--benchmark_filter=REGEX] [--benchmark_...] (--help lists the flags)\n";
  return tools::runProgram(name.c_str(), usageText.c_str(), argc, argv, [&] {
    checkBenchmarkFlags(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
      if (!own || !own(argv[i])) throw tools::UsageError(std::string("unknown argument ") + argv[i]);
    if (prepare) prepare();
    const std::string reportName = benchmark::FLAGS_benchmark_out;
    std::unique_ptr<ReportFile> report;
    // The report is opened here first, so that one that cannot be is named
    // with why before anything runs (the library would end the program
    // with no more than the name). It is held open until the library's own
    // stream of it is closed: a pipe's reader sees one end.
    int held = -1;
    if (!reportName.empty()) {
      held = ::open(reportName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (held < 0) throw tools::InputError("cannot write " + reportName + ": " + std::strerror(errno));
      report = std::make_unique<ReportFile>(benchmark::FLAGS_benchmark_out_format);
    }
    benchmark::RunSpecifiedBenchmarks(nullptr, report.get());
    benchmark::Shutdown();
    if (held >= 0) ::close(held);
    if (report && !report->failure().empty())
      throw tools::InputError("cannot write " + reportName + ": " + report->failure());
    return 0;
  });
}

}  // namespace kiv::bench
