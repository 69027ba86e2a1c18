#include "support/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>

#include "support/program_input.h"

// The report file and its format as the command line (or the environment)
// set them: Google Benchmark's own flags, which it exports but does not
// declare.
namespace benchmark {
extern std::string FLAGS_benchmark_out;
extern std::string FLAGS_benchmark_out_format;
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

}  // namespace

int runBenchmarks(int argc, char** argv, const char* usage, const std::function<bool(const std::string&)>& own,
                  const std::function<void()>& prepare) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string usageText =
      usage ? usage : "usage: " + name + " [--benchmark_filter=REGEX] [--benchmark_...] (--help lists the flags)\n";
  return tools::runProgram(name.c_str(), usageText.c_str(), argc, argv, [&] {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
      if (!own || !own(argv[i])) throw tools::UsageError(std::string("unknown argument ") + argv[i]);
    if (prepare) prepare();
    const std::string reportName = benchmark::FLAGS_benchmark_out;
    std::unique_ptr<ReportFile> report;
    if (!reportName.empty()) report = std::make_unique<ReportFile>(benchmark::FLAGS_benchmark_out_format);
    benchmark::RunSpecifiedBenchmarks(nullptr, report.get());
    benchmark::Shutdown();
    if (report && !report->failure().empty())
      throw tools::InputError("cannot write " + reportName + ": " + report->failure());
    return 0;
  });
}

}  // namespace kiv::bench
