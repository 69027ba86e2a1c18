/*
 * Carries file names between the system's bytes and QString without loss, and asks the file system
 * about them. A name is encoded again before each system call and what comes back is decoded the
 * same way, so a name that is not valid UTF-8 still reaches its own entry. Names in which Qt has
 * already replaced such bytes are matched against the folders on disk. The file system queries
 * report failure through error codes, which end up as an empty, false or shortened result or as a
 * reason in words.
 */
#include "record/file_name.h"

#include "misc/text_encoding.h"

#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kavrel::gui {

namespace {

namespace fs = std::filesystem;

// A byte outside valid UTF-8 is kept as this base plus its value, so 0xFF becomes U+DCFF. Such
// bytes are 0x80 or more, and valid UTF-8 holds no lone surrogate, so a kept byte cannot be
// confused with text.
constexpr char16_t KEPT_BYTE = 0xDC00;

fs::path pathOf(const QString& name) { return fs::path(encodeFileName(name)); }

bool endsWithAny(const QString& name, std::initializer_list<const char*> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [&](const char* s) { return name.endsWith(QLatin1String(s), Qt::CaseInsensitive); });
}

// The entries that one name shows, named: the first few of them, in order.
QString alikeEntries(QStringList entries) {
  constexpr qsizetype NAMED = 10;
  entries.sort();
  const qsizetype count = entries.size();
  // The names go in with the last arg, so a "%1" inside a file name is not taken for a
  // placeholder.
  QString text = QStringLiteral("%1 entries are shown alike by that name: %2")
                     .arg(count)
                     .arg(entries.mid(0, NAMED).join(QStringLiteral(", ")));
  if (count > NAMED) text += QStringLiteral(" and %1 more").arg(count - NAMED);
  return text;
}

}  // namespace

// Valid runs are decoded in one go and a bad byte ends the run. For the bytes 61 FF 62, "a" is
// decoded when i is 1, FF becomes U+DCFF, text moves to 2, and the call after the loop adds "b".
QString decodeFileName(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  size_t text = 0;  // where the UTF-8 not yet decoded starts
  auto decodeText = [&](size_t end) { out += QString::fromUtf8(bytes.data() + text, static_cast<qsizetype>(end - text)); };
  for (size_t i = 0; i < bytes.size();) {
    uint32_t code;
    if (const size_t n = kiv::misc::utf8Sequence(bytes, i, code)) {
      i += n;
    } else {
      decodeText(i);
      out += QChar(static_cast<char16_t>(KEPT_BYTE + static_cast<unsigned char>(bytes[i])));
      text = ++i;
    }
  }
  decodeText(bytes.size());
  return out;
}

std::string encodeFileName(const QString& name) {
  std::string out;
  out.reserve(static_cast<size_t>(name.size()));
  qsizetype text = 0;  // where the characters not yet encoded start
  auto encodeText = [&](qsizetype end) { out += name.mid(text, end - text).toStdString(); };
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    // U+10080, for example, is the pair D800 DC80; without this step its second half would be
    // written as the byte 0x80.
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      ++i;  // a character beyond the basic plane, whose low half may look like a kept byte
    } else if (c >= KEPT_BYTE + 0x80 && c <= KEPT_BYTE + 0xFF) {
      encodeText(i);
      out += static_cast<char>(c - KEPT_BYTE);
      text = i + 1;
    }
  }
  encodeText(name.size());
  return out;
}

// Returns the name unchanged when it holds no replacement character or is not reported as missing.
// Otherwise it goes part by part: a missing part is looked up in its folder, a single match
// replaces it, no match leaves it as it is, and several give back the whole original name with the
// reason in *alike.
QString fileNameFromQt(const QString& name, QString* alike) {
  if (alike) alike->clear();
  std::error_code error;
  if (!name.contains(QChar::ReplacementCharacter) || fs::symlink_status(pathOf(name), error).type() != fs::file_type::not_found)
    return name;
  const QStringList parts = name.split(QLatin1Char('/'));
  QString found;  // the parts looked at so far, with their separators
  for (qsizetype k = 0; k < parts.size(); ++k) {
    const QString& part = parts[k];
    const QString before = k == 0 ? QString() : found + QLatin1Char('/');
    QString next = before + part;
    if (part.contains(QChar::ReplacementCharacter) &&
        fs::symlink_status(pathOf(next), error).type() == fs::file_type::not_found) {
      // An absolute name splits into an empty first part, so at k = 1 an empty found means the
      // root; at k = 0 the part belongs to the current folder.
      const fs::path folder = k == 0 ? fs::path(".") : found.isEmpty() ? fs::path("/") : pathOf(found);
      QStringList matches;
      for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().native();
        // Compared by Qt's lossy decoding, to see the entry as Qt shows it, but collected by the
        // lossless one, which can be turned back into the entry's bytes.
        if (QFile::decodeName(QByteArray::fromStdString(entry)) == part) matches.push_back(before + decodeFileName(entry));
      }
      if (matches.size() > 1) {
        if (alike) *alike = alikeEntries(matches);
        return name;
      }
      if (matches.size() == 1) next = matches.front();
    }
    found = next;
  }
  return found;
}

bool fileExists(const QString& name) {
  std::error_code error;
  return fs::exists(pathOf(name), error);
}

// An empty result means that the file could be opened for reading just now.
QString whyNotReadable(const QString& name) {
  const std::string path = encodeFileName(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Copied because the calls below set errno again.
    const int error = errno;
    if (error == ENOENT) return QStringLiteral("no such file");
    if (error == EACCES || error == ENOTDIR) {
      // The first folder on the way that keeps the name from its file.
      std::error_code ec;
      fs::path at;
      // For /a/b/c.csa this tests /, /a and /a/b in turn.
      for (const fs::path& part : fs::absolute(pathOf(name), ec).parent_path()) {
        at /= part;
        const std::string folder = at.native();
        if (::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
          return QStringLiteral("%1 is no folder").arg(decodeFileName(folder));
        // AT_EACCESS checks with the effective user and group, as opening a file does, and not
        // with the real ones.
        if (error == EACCES && ::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES)
          return QStringLiteral("no permission to enter the folder %1").arg(decodeFileName(folder));
      }
    }
    return decodeFileName(std::strerror(error));
  }
  if (S_ISDIR(st.st_mode)) return QStringLiteral("it is a directory");
  if (!S_ISREG(st.st_mode)) return QStringLiteral("it is not a regular file");
  // Not blocking, in case a pipe took the file's place since.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES) return QStringLiteral("no permission to read it");
    return error == ENOENT ? QStringLiteral("no such file") : decodeFileName(std::strerror(error));
  }
  ::close(fd);
  return QString();
}

// Gives 0 when the file cannot be examined. Nanoseconds are cut, not rounded: 5 s and 250999999 ns
// give 5250.
int64_t modifiedMilliseconds(const QString& name) {
  struct stat st {};
  if (::stat(encodeFileName(name).c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// The normalising works on the text alone, without following links: in /home, "x/../a.csa" gives
// /home.
QString absoluteFolderOf(const QString& name) {
  std::error_code error;
  const fs::path p = fs::absolute(pathOf(name), error).lexically_normal();
  return decodeFileName(p.parent_path().native());
}

// The root "/" and "a" give "/a", not "//a"; an empty folder gives "/a" too.
QString joinFileName(const QString& folder, const QString& entry) {
  return folder.endsWith(QLatin1Char('/')) ? folder + entry : folder + QLatin1Char('/') + entry;
}

// A name without a slash comes back whole, one ending in a slash gives an empty string.
QString entryName(const QString& name) { return name.section(QLatin1Char('/'), -1); }

QString currentFolder() {
  std::error_code error;
  return decodeFileName(fs::current_path(error).native());
}

// Resolves links and needs the file to exist; otherwise the result is empty.
QString canonicalFileName(const QString& name) {
  std::error_code error;
  const fs::path p = fs::canonical(pathOf(name), error);
  return error ? QString() : decodeFileName(p.native());
}

// Folders must match a suffix just as files do, and an empty suffix list matches nothing.
QStringList folderEntries(const QString& folder, std::initializer_list<const char*> suffixes) {
  struct Entry {
    QString name, folded;
  };
  std::vector<Entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(pathOf(folder), error), end; !error && it != end; it.increment(error)) {
    const std::string bytes = it->path().filename().native();
    if (bytes.empty() || bytes[0] == '.') continue;
    // Kept apart from error, which the loop tests: one entry that cannot be examined is skipped
    // without ending the listing.
    std::error_code kind;
    const fs::file_status status = it->status(kind);  // through a link
    if (kind || (status.type() != fs::file_type::regular && status.type() != fs::file_type::directory)) continue;
    const QString name = decodeFileName(bytes);
    if (endsWithAny(name, suffixes)) entries.push_back({name, name.toLower()});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Names that differ only in case fall back to the exact comparison, so "A.csa" comes before
    // "a.csa" whatever order the folder gives.
    const int c = a.folded.compare(b.folded);
    return c != 0 ? c < 0 : a.name.compare(b.name) < 0;
  });
  QStringList out;
  for (Entry& e : entries) out.push_back(std::move(e.name));
  return out;
}

}  // namespace kavrel::gui
