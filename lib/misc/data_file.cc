#include "misc/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace kiv::misc {
namespace {

std::string reasonOf(int error) { return std::strerror(error); }

// The folder of a path as written, "." for a bare name.
std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// A hidden name in the folder of `path` that nobody has used, short enough
// for any folder that takes `path`'s own name: the caller creates it with
// O_EXCL and asks again when it exists.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned long long x = static_cast<unsigned long long>(
                             std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (static_cast<unsigned long long>(getpid()) << 32) ^
                         (static_cast<unsigned long long>(counter.fetch_add(1)) * 0x9e3779b97f4a7c15ull);
  std::string name = ".";
  for (int i = 0; i < 12; ++i) {
    x ^= x >> 29;
    x *= 0xbf58476d1ce4e5b9ull;
    name += letters[x % (sizeof letters - 1)];
  }
  return (std::filesystem::path(path).parent_path() / (name + ".part")).string();
}

// Links in a folder that everybody may write and only owners may clean
// (sticky and world-writable, as /tmp) are followed only when they are the
// writer's or the folder owner's, as the kernel's protected-links rule has
// it: anyone else may have planted the link to make the writer overwrite a
// file of its own. Empty when `link` (whose lstat is `st`) may be
// followed, else why not.
std::string whyNotToFollow(const std::string& link, const struct stat& st) {
  const std::string folder = folderOf(link);
  struct stat f;
  if (::stat(folder.c_str(), &f) != 0) return "cannot look at the folder " + folder + ": " + reasonOf(errno);
  const bool shared = (f.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  if (!shared || st.st_uid == ::geteuid() || st.st_uid == f.st_uid) return "";
  return "the link " + link + " in the shared folder " + folder + " belongs to another user";
}

bool writeAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, size_t(1) << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += static_cast<size_t>(n);
  }
  return true;
}

// Why a file could not be read: what it is, or the system's error.
struct ReadFault {
  enum Kind { NONE, SYSTEM, DIRECTORY, NOT_REGULAR } kind = NONE;
  int error = 0;
};

ReadFault faultOf(const struct stat& st) {
  return {S_ISDIR(st.st_mode) ? ReadFault::DIRECTORY : ReadFault::NOT_REGULAR, 0};
}

std::string reasonOf(const ReadFault& f) {
  switch (f.kind) {
    case ReadFault::DIRECTORY:
      return "it is a directory";
    case ReadFault::NOT_REGULAR:
      return "it is not a regular file";
    case ReadFault::SYSTEM:
      return reasonOf(f.error);
    default:
      return "";
  }
}

ReadFault readRegularFile(const std::string& path, std::string& bytes, std::uintmax_t limit, std::uintmax_t* size) {
  bytes.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {ReadFault::SYSTEM, errno};
  if (!S_ISREG(st.st_mode)) return faultOf(st);
  // Not blocking, in case a pipe took the file's place since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {ReadFault::SYSTEM, errno};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = errno;
    ::close(fd);
    return S_ISREG(st.st_mode) ? ReadFault{ReadFault::SYSTEM, why} : faultOf(st);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Room for the whole file at once: a copy on each growth would double
  // what a large file takes while it is read.
  bytes.reserve(static_cast<size_t>(std::min<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), limit)));
  char buffer[1 << 16];
  int readError = 0;
  while (bytes.size() < limit) {
    const ssize_t n =
        ::read(fd, buffer, static_cast<size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - bytes.size())));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (readError != 0) return {ReadFault::SYSTEM, readError};
  if (size) *size = std::max<std::uintmax_t>(static_cast<std::uintmax_t>(st.st_size), bytes.size());
  return {};
}

// The length of the line end that begins at text[i]: 1 or 2, or 0 when
// none does.
size_t lineEndAt(std::string_view text, size_t i) {
  if (text[i] == '\n') return 1;
  if (text[i] != '\r') return 0;
  return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
}

// The line, from 1, of the byte at `offset`.
size_t lineOf(std::string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset; ++i) line += endsLine(text, i) ? 1 : 0;
  return line;
}

}  // namespace

bool readDataFile(const std::string& path, std::string& bytes, std::string& error, std::uintmax_t limit,
                  std::uintmax_t* size) {
  const ReadFault f = readRegularFile(path, bytes, limit, size);
  switch (f.kind) {
    case ReadFault::NONE:
      return true;
    case ReadFault::DIRECTORY:
      error = path + " is a directory";
      break;
    case ReadFault::NOT_REGULAR:
      error = path + " is not a regular file";
      break;
    case ReadFault::SYSTEM:
      error = "cannot read " + path + ": " + reasonOf(f);
      break;
  }
  return false;
}

bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason, std::uintmax_t limit,
                   std::uintmax_t* size) {
  const ReadFault f = readRegularFile(path, bytes, limit, size);
  reason = reasonOf(f);
  return f.kind == ReadFault::NONE;
}

std::string whyNoText(std::string_view text) {
  const auto starts = [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; };
  if (starts(std::string_view("\xff\xfe\0\0", 4)) || starts(std::string_view("\0\0\xfe\xff", 4)))
    return "it is UTF-32 text";
  if (starts("\xff\xfe") || starts("\xfe\xff")) return "it is UTF-16 text";
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return "";
  return "it is no text: a NUL byte at line " + std::to_string(lineOf(text, nul));
}

size_t leadingByteOrderMarks(std::string_view text) {
  size_t at = 0;
  while (text.substr(at, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK) at += UTF8_BYTE_ORDER_MARK.size();
  return at;
}

std::string whyNoDataText(std::string_view text) {
  if (std::string why = whyNoText(text); !why.empty()) return why;
  const size_t mark = text.find(UTF8_BYTE_ORDER_MARK);
  if (mark == std::string_view::npos) return "";
  return "it is no plain text: a byte order mark at line " + std::to_string(lineOf(text, mark));
}

bool readDataText(const std::string& path, std::string& text, std::string& error, std::uintmax_t limit) {
  std::uintmax_t size = 0;
  if (!readDataFile(path, text, error, limit == UINTMAX_MAX ? limit : limit + 1, &size)) return false;
  if (size > limit) {
    text.clear();
    error = path + " holds " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
            " bytes expected";
    return false;
  }
  if (const std::string why = whyNoDataText(text); !why.empty()) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

bool TextLines::next(std::string_view& line) {
  if (at >= text.size()) return false;
  const size_t begin = at;
  for (; at < text.size(); ++at)
    if (const size_t n = lineEndAt(text, at)) {
      line = text.substr(begin, at - begin);
      at += n;
      return true;
    }
  line = text.substr(begin);
  return true;
}

std::string whyNotARegularFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return reasonOf(errno);
  return S_ISREG(st.st_mode) ? "" : reasonOf(faultOf(st));
}

bool findReplaceTarget(const std::string& path, ReplaceTarget& target, std::string& reason) {
  target = ReplaceTarget();
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        reason = reasonOf(errno);
        return false;
      }
      // A link that leads nowhere would create a file wherever it points.
      if (links > 0) {
        reason = "it is a link to a missing file " + at;
        return false;
      }
      target.path = at;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (links >= 40) {
        reason = reasonOf(ELOOP);
        return false;
      }
      if (reason = whyNotToFollow(at, st); !reason.empty()) return false;
      std::error_code ec;
      const std::filesystem::path to = std::filesystem::read_symlink(at, ec);
      if (ec) {
        reason = ec.message();
        return false;
      }
      at = to.is_absolute() ? to.string() : (std::filesystem::path(at).parent_path() / to).string();
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      reason = "it is a directory";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      reason = "it is not a regular file";
      return false;
    }
    // A file made read-only is not replaced behind its owner's back.
    if (::faccessat(AT_FDCWD, at.c_str(), W_OK, AT_EACCESS) != 0) {
      reason = reasonOf(errno);
      return false;
    }
    target.path = at;
    target.exists = true;
    target.mode = st.st_mode & 07777;
    target.owner = st.st_uid;
    target.group = st.st_gid;
    return true;
  }
}

bool syncFolderOf(const std::string& file, std::string& reason) {
  const std::string folder = folderOf(file);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    reason = "cannot open the folder " + folder + ": " + reasonOf(errno);
    return false;
  }
  // Some file systems cannot flush a folder; their renames are as durable
  // as they get.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int syncError = errno;
  ::close(fd);
  if (!synced) reason = "cannot flush the folder " + folder + ": " + reasonOf(syncError);
  return synced;
}

bool replaceFileBytes(const std::string& path, const std::string& bytes, std::string& reason) {
  ReplaceTarget target;
  if (!findReplaceTarget(path, target, reason)) return false;

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryName(target.path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = "cannot create a file in the folder " + folderOf(target.path) + ": " + reasonOf(errno);
    return false;
  }
  const auto discard = [&](int why) {
    ::close(fd);
    ::unlink(temporary.c_str());
    reason = reasonOf(why);
    return false;
  };
  if (target.exists) {
    // The owner may only be kept by root; the mode always is.
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_uid != target.owner || st.st_gid != target.group) &&
        ::fchown(fd, target.owner, target.group) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), target.group);
    if (::fchmod(fd, target.mode) != 0) return discard(errno);
  }
  if (!writeAll(fd, bytes) || ::fsync(fd) != 0) return discard(errno);
  if (::close(fd) != 0) {
    const int why = errno;
    ::unlink(temporary.c_str());
    reason = reasonOf(why);
    return false;
  }
  // The target could have been swapped for something else meanwhile.
  ReplaceTarget again;
  const bool stillFound = findReplaceTarget(target.path, again, reason);
  if (!stillFound || again.path != target.path) {
    ::unlink(temporary.c_str());
    if (stillFound) reason = "it became a link while it was written";
    return false;
  }
  if (std::rename(temporary.c_str(), target.path.c_str()) != 0) {
    const int why = errno;
    ::unlink(temporary.c_str());
    reason = "cannot rename " + temporary + " over it: " + reasonOf(why);
    return false;
  }
  return syncFolderOf(target.path, reason);
}

bool replaceDataFile(const std::string& path, const std::string& bytes, std::string& error) {
  std::string reason;
  if (replaceFileBytes(path, bytes, reason)) return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

bool makeWritableFolder(const std::string& folder, std::string& error) {
  const auto fail = [&](const std::string& reason) {
    error = "cannot create the folder " + folder + ": " + reason;
    return false;
  };
  // The nearest part of the path that exists: a link to nothing there would
  // have its far end made.
  for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0) {
      if (S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) != 0 && errno == ENOENT) {
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
        return fail(p.string() + " is a link to a missing folder " +
                    (to.is_absolute() ? to : p.parent_path() / to).string());
      }
      break;
    }
    if (p == p.parent_path()) break;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return fail(ec ? ec.message() : reasonOf(errno));
  if (!S_ISDIR(st.st_mode)) return fail("it is not a directory");
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = "cannot create a file in the folder " + folder + ": " + reasonOf(errno);
    return false;
  }
  return true;
}

}  // namespace kiv::misc
