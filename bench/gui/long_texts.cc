// long_texts [--seconds S] [CASE...]: how long the viewer's window thread is
// kept busy, and how much memory it takes, by a record whose texts are huge:
// a comment of 64 KB, 1 MB and 10 MB in one run of a letter and in words,
// a player name of 1 MB and 10 MB, a header line of 1 MB, and a problem file
// whose comment is one line of 4 MB. Each case runs in a process of its own
// (so that each peak is its own) with the main window as the program shows
// it: File > Open of the record, then Go > Forward onto every move (the
// comment stands on the second), or Analyze Problems on a folder of the one
// problem. Prints per case the file's size, the longest stretch the window
// thread went without looking at its events (its heartbeat timer's longest
// gap), the resident memory before the file was opened and the peak. A case
// still running after S seconds (60 by default) is stopped and said to be.
//
//   long_texts [--seconds 60] [comment_64KB_run ...]
#include "analysis/problem_analyzer.h"
#include "main/main_window.h"
#include "main/viewer.h"
#include "misc/data_file.h"

#include "gui_bench_env.h"
#include "support/program_input.h"
#include "support/program_output.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t KB = 1024, MB = 1024 * 1024;

struct Case {
  const char* name;
  // Writes the huge text, n bytes of it, a piece at a time: the measuring
  // process starts as a copy of this one, which must hold nothing of it.
  void (*text)(std::ostream& out, size_t n);
  size_t size;
  enum Where { COMMENT, NAME, HEADER, PROBLEM } where;
};

void writePieces(std::ostream& out, size_t n, const std::string& piece) {
  for (; n >= piece.size(); n -= piece.size()) out << piece;
  out << piece.substr(0, n);
}

void run(std::ostream& out, size_t n) { writePieces(out, n, std::string(4096, 'x')); }

void words(std::ostream& out, size_t n) { writePieces(out, n, "shogi record comment move king rook "); }

const Case CASES[] = {
    {"comment_64KB_run", run, 64 * KB, Case::COMMENT},
    {"comment_1MB_run", run, MB, Case::COMMENT},
    {"comment_10MB_run", run, 10 * MB, Case::COMMENT},
    {"comment_64KB_words", words, 64 * KB, Case::COMMENT},
    {"comment_1MB_words", words, MB, Case::COMMENT},
    {"comment_10MB_words", words, 10 * MB, Case::COMMENT},
    {"name_1MB", run, MB, Case::NAME},
    {"name_10MB", run, 10 * MB, Case::NAME},
    {"header_line_1MB", run, MB, Case::HEADER},
    {"problem_comment_4MB", run, 4000 * KB, Case::PROBLEM},
};

// The file of a case in folder; its name.
std::string writeCase(const Case& c, const std::string& folder) {
  const std::string name = folder + (c.where == Case::PROBLEM ? "/problem.xml" : "/record.csa");
  std::ostringstream out;
  if (c.where == Case::PROBLEM) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<problem>\n<state>PI\n+\n</state>\n"
           "<moves><move good_move=\"1\">+7776FU</move></moves>\n<comment>";
    c.text(out, c.size);
    out << "</comment>\n</problem>\n";
  } else {
    out << "V2.2\nN+";
    if (c.where == Case::NAME)
      c.text(out, c.size);
    else
      out << "black";
    out << "\nN-white\n";
    if (c.where == Case::HEADER) {
      out << "$EVENT:";
      c.text(out, c.size);
      out << "\n";
    }
    out << "PI\n+\n+7776FU\n-3334FU\n";
    if (c.where == Case::COMMENT) {
      out << "'* ";
      c.text(out, c.size);
      out << "\n";
    }
    out << "+2726FU\n-8384FU\n";
  }
  if (std::string error; !kiv::misc::replaceDataFile(name, out.str(), error)) throw kiv::tools::InputError(error);
  return name;
}

long residentKilobytes() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The longest time between two ticks of a timer that asks to run every
// millisecond: as long as the thread was kept from its events.
class Heartbeat {
 public:
  Heartbeat() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    clock.start();
    last = 0;
    timer.start();
  }
  void tick() {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
  }
  double longestMilliseconds() {
    tick();
    return static_cast<double>(longest) / 1e6;
  }

 private:
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
};

// The case in this process; writes "base_kb longest_ms" to fd.
[[noreturn]] void measure(const Case& c, const std::string& file, const std::string& folder, int fd) {
  setUpGuiBenchEnvironment();
  int argc = 1;
  char program[] = "long_texts";
  char* argv[] = {program, nullptr};
  QApplication app(argc, argv);
  Viewer::setWarner([](QWidget*, const QString& title, const QString& text) {
    std::cerr << title.toStdString() << ": " << text.left(200).toStdString() << '\n';
  });
  MainWindow window(QStringList() << QStringLiteral("kavrel"));
  window.show();
  Viewer* viewer = window.tabs();
  Heartbeat heartbeat;
  long base = 0;
  // Each step a moment after the last, so that its window is drawn between.
  std::vector<std::function<void()>> steps;
  steps.push_back([&] {
    base = residentKilobytes();
    heartbeat.start();
  });
  if (c.where == Case::PROBLEM) {
    steps.push_back([&] {
      auto* tab = new ProblemAnalyzer(viewer);
      tab->chooseDirectory = [&folder](const QString&) { return QString::fromStdString(folder); };
      if (!tab->openProblemDirectory()) {
        std::cerr << "no problem in " << folder << '\n';
        std::_Exit(1);
      }
      viewer->addTab(tab, QStringLiteral("Problem Analyze"));
      viewer->setCurrentWidget(tab);
    });
  } else {
    steps.push_back([&] { viewer->openFileNamed(QString::fromStdString(file)); });
    for (int i = 0; i < 4; ++i) steps.push_back([&] { viewer->forward(); });
  }
  steps.push_back([&] {
    const std::string line = std::to_string(base) + " " + std::to_string(heartbeat.longestMilliseconds()) + "\n";
    if (write(fd, line.data(), line.size()) < 0) std::_Exit(1);
    app.quit();
  });
  for (size_t i = 0; i < steps.size(); ++i) QTimer::singleShot(300 + 150 * static_cast<int>(i), &app, steps[i]);
  app.exec();
  std::fflush(nullptr);
  // The window and its record are the operating system's to free.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string usage = "usage: long_texts [--seconds S] [CASE...]\n  cases:";
  for (const Case& c : CASES) usage += std::string(" ") + c.name;
  usage += "\n";
  return kiv::tools::runProgram("long_texts", usage.c_str(), argc, argv, [&] {
    unsigned seconds = 60;
    std::vector<const Case*> chosen;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--seconds") {
        seconds = static_cast<unsigned>(
            kiv::tools::parseInteger("--seconds", kiv::tools::optionValue(argc, argv, i), 1, 1000000));
        continue;
      }
      const Case* found = nullptr;
      for (const Case& c : CASES)
        if (arg == c.name) found = &c;
      if (!found) throw kiv::tools::UsageError("unknown case " + arg);
      chosen.push_back(found);
    }
    if (chosen.empty())
      for (const Case& c : CASES) chosen.push_back(&c);
    char pattern[] = "/tmp/long_texts_XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) throw kiv::tools::InputError(std::string("cannot make a folder in /tmp: ") + std::strerror(errno));
    kiv::tools::print("%-20s %8s %12s %9s %9s\n", "case", "file_MB", "busy_ms", "base_MB", "peak_MB");
    std::cout.flush();
    for (const Case* c : chosen) {
      const std::string file = writeCase(*c, folder);
      std::ifstream in(file, std::ios::binary | std::ios::ate);
      const double fileMb = static_cast<double>(in.tellg()) / MB;
      int fds[2];
      if (pipe(fds) != 0) throw kiv::tools::InputError("cannot make a pipe");
      const pid_t child = fork();
      if (child < 0) throw kiv::tools::InputError("cannot start a process");
      if (child == 0) {
        close(fds[0]);
        measure(*c, file, folder, fds[1]);
      }
      close(fds[1]);
      const auto start = std::chrono::steady_clock::now();
      int status = 0;
      rusage resources{};
      bool stopped = false;
      while (wait4(child, &status, WNOHANG, &resources) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds)) {
          kill(child, SIGKILL);
          wait4(child, &status, 0, &resources);
          stopped = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      char buffer[128] = {};
      const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
      close(fds[0]);
      const double peakMb = static_cast<double>(resources.ru_maxrss) / 1024.0;
      long base = 0;
      double busy = 0;
      if (stopped) {
        char over[32];
        std::snprintf(over, sizeof over, ">%u", seconds * 1000);
        kiv::tools::print("%-20s %8.2f %12s %9s %9.1f\n", c->name, fileMb, over, "-", peakMb);
      } else if (got > 0 && std::sscanf(buffer, "%ld %lf", &base, &busy) == 2) {
        kiv::tools::print("%-20s %8.2f %12.1f %9.1f %9.1f\n", c->name, fileMb, busy, base / 1024.0, peakMb);
      } else {
        kiv::tools::print("%-20s %8.2f failed (status %d)\n", c->name, fileMb, status);
      }
      std::cout.flush();
      std::remove(file.c_str());
    }
    rmdir(folder);
    return 0;
  });
}
