#include "support/program_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <new>
#include <streambuf>

namespace kiv::tools {

namespace {

// A program started without one of its standard streams (its parent closed
// descriptor 0, 1 or 2) has that descriptor taken at once, before anything
// of the program opens a file: the first file it opened would become the
// stream, and what it writes on standard output or error would land in it
// (a --benchmark_out report). /dev/null takes it, opened the other way
// round, so that reading standard input or writing standard output or
// error fails (EBADF) as on the closed stream. Where /dev/null cannot be
// opened, the program does not run.
__attribute__((constructor(101))) void keepClosedStandardStreamsClosed() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int taken = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (taken < 0) {
      dprintf(STDERR_FILENO, "%s: cannot keep descriptor %d closed: /dev/null: %s\n", program_invocation_short_name,
              fd, std::strerror(errno));
      std::_Exit(1);
    }
    // The lower descriptors being open, open took this one.
    if (taken != fd) {
      dup2(taken, fd);
      close(taken);
    }
  }
}

// Standard output, written with write(2) from a buffer of its own. The
// first write that fails is kept with its reason; from then on nothing more
// is taken, so that std::cout fails too. It is not buffered at the
// stream's side, so that every write takes the lock.
class StandardOutput final : public std::streambuf {
 public:
  StandardOutput() : lines(isatty(STDOUT_FILENO) == 1) {}

  // The errno of the first write that failed; 0 while none did.
  int failure() {
    const std::lock_guard<std::mutex> lock(mutex);
    return failed;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* s, std::streamsize count) override {
    const std::lock_guard<std::mutex> lock(mutex);
    const size_t n = static_cast<size_t>(count);
    if (failed || (used + n > sizeof buffer && !drain())) return 0;
    if (n >= sizeof buffer) {
      if (!writeAll(s, n)) return 0;
    } else {
      std::memcpy(buffer + used, s, n);
      used += n;
    }
    // A terminal shows each line as it ends, as C's stdout does.
    if (lines && std::memchr(s, '\n', n) && !drain()) return 0;
    return count;
  }

  int sync() override {
    const std::lock_guard<std::mutex> lock(mutex);
    return drain() ? 0 : -1;
  }

 private:
  bool writeAll(const char* p, size_t n) {
    while (n > 0) {
      const ssize_t written = ::write(STDOUT_FILENO, p, n);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed = written < 0 ? errno : EIO;
        return false;
      }
      p += written;
      n -= static_cast<size_t>(written);
    }
    return true;
  }

  bool drain() {
    if (failed) return false;
    const bool whole = writeAll(buffer, used);
    used = 0;
    return whole;
  }

  std::mutex mutex;
  const bool lines;
  int failed = 0;
  size_t used = 0;
  char buffer[64 << 10];
};

// Built once and never destroyed: std::cout writes through it until the
// process is gone, static destructors and threads still running included.
StandardOutput* output = nullptr;
char programName[128];
bool checked = false;

// Writes out standard output: "cannot write standard output: why" when
// some of what was written on it was lost, else empty.
std::string lostStandardOutput() {
  std::cout.flush();
  int reason = output ? output->failure() : 0;
  bool lost = reason != 0 || std::cout.fail();
  errno = 0;
  if (std::fflush(stdout) != 0 && reason == 0) reason = errno;
  lost = lost || std::ferror(stdout);
  if (!lost) return "";
  return std::string("cannot write standard output") + (reason ? std::string(": ") + std::strerror(reason) : "");
}

// Whether some of what was written on standard error (std::cerr, std::clog,
// C's stderr) was lost; what is lost there cannot be told there.
bool lostStandardError() {
  std::clog.flush();
  std::cerr.flush();
  return std::cerr.fail() || std::clog.fail() || std::ferror(stderr);
}

// Whether output was lost; what standard output lost is told on standard
// error.
bool lostOutput() {
  const std::string lost = lostStandardOutput();
  if (!lost.empty()) std::cerr << programName << ": " << lost << "\n";
  return !lost.empty() || lostStandardError();
}

// The check of a program that ends by std::exit, not through runProgram's
// return; the status it was given is not known here, and is left as it
// was unless output was lost.
void checkAtExit() {
  if (checked) return;
  checked = true;
  if (lostOutput()) std::_Exit(1);
}

}  // namespace

void print(const char* format, ...) {
  va_list values, again;
  va_start(values, format);
  va_copy(again, values);
  char text[1024];
  const int n = std::vsnprintf(text, sizeof text, format, values);
  va_end(values);
  if (n > 0 && static_cast<size_t>(n) < sizeof text) {
    std::cout.write(text, n);
  } else if (n > 0) {
    std::string longer(static_cast<size_t>(n), '\0');
    std::vsnprintf(longer.data(), longer.size() + 1, format, again);
    std::cout << longer;
  }
  va_end(again);
}

void watchStandardOutput(const char* program) {
  std::snprintf(programName, sizeof programName, "%s", program);
  if (output) return;
  // What was written before keeps its place.
  std::cout.flush();
  std::fflush(stdout);
  alignas(StandardOutput) static unsigned char storage[sizeof(StandardOutput)];
  output = new (storage) StandardOutput;
  std::cout.rdbuf(output);
  std::atexit(checkAtExit);
}

int checkedStatus(int status) {
  checked = true;
  if (status != 0) return status;
  return lostOutput() ? 1 : 0;
}

}  // namespace kiv::tools
