#include "record/file_name.h"

#include <QtCore/QFile>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kavrel::gui {

namespace {

namespace fs = std::filesystem;

constexpr char16_t KEPT_BYTE = 0xDC00;

fs::path pathOf(const QString& name) { return fs::path(encodeFileName(name)); }

// The length of the UTF-8 character that starts at `at`, 0 when none does.
size_t utf8Length(std::string_view s, size_t at) {
  auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  auto follows = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) { return byte(i) >= low && byte(i) <= high; };
  const unsigned b = byte(at);
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return follows(at + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    // No overlong form and no surrogate.
    const unsigned low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    return follows(at + 1, low, high) && follows(at + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const unsigned low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    return follows(at + 1, low, high) && follows(at + 2) && follows(at + 3) ? 4 : 0;
  }
  return 0;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool endsWithAny(const QString& name, std::initializer_list<const char*> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [&](const char* s) { return name.endsWith(QLatin1String(s), Qt::CaseInsensitive); });
}

}  // namespace

QString decodeFileName(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  size_t text = 0;  // where the UTF-8 not yet decoded starts
  auto decodeText = [&](size_t end) { out += QString::fromUtf8(bytes.data() + text, static_cast<qsizetype>(end - text)); };
  for (size_t i = 0; i < bytes.size();) {
    if (const size_t n = utf8Length(bytes, i)) {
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
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      appendUtf8(out, QChar::surrogateToUcs4(c, name[i + 1].unicode()));
      ++i;
    } else if (c >= KEPT_BYTE + 0x80 && c <= KEPT_BYTE + 0xFF) {
      out += static_cast<char>(c - KEPT_BYTE);
    } else {
      // Any other lone surrogate is no character: Qt writes it so too.
      appendUtf8(out, QChar::isSurrogate(c) ? char32_t(0xFFFD) : char32_t(c));
    }
  }
  return out;
}

QString fileNameFromQt(const QString& name) {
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
      const fs::path folder = k == 0 ? fs::path(".") : found.isEmpty() ? fs::path("/") : pathOf(found);
      QString match;
      int matches = 0;
      for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().native();
        if (QFile::decodeName(QByteArray::fromStdString(entry)) == part && ++matches == 1)
          match = decodeFileName(entry);
      }
      if (matches == 1) next = before + match;
    }
    found = next;
  }
  return found;
}

bool fileExists(const QString& name) {
  std::error_code error;
  return fs::exists(pathOf(name), error);
}

int64_t modifiedMilliseconds(const QString& name) {
  struct stat st {};
  if (::stat(encodeFileName(name).c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

QString absoluteFolderOf(const QString& name) {
  std::error_code error;
  const fs::path p = fs::absolute(pathOf(name), error).lexically_normal();
  return decodeFileName(p.parent_path().native());
}

QString joinFileName(const QString& folder, const QString& entry) {
  return folder.endsWith(QLatin1Char('/')) ? folder + entry : folder + QLatin1Char('/') + entry;
}

QString currentFolder() {
  std::error_code error;
  return decodeFileName(fs::current_path(error).native());
}

QString canonicalFileName(const QString& name) {
  std::error_code error;
  const fs::path p = fs::canonical(pathOf(name), error);
  return error ? QString() : decodeFileName(p.native());
}

QStringList folderEntries(const QString& folder, std::initializer_list<const char*> suffixes) {
  struct Entry {
    QString name, folded;
  };
  std::vector<Entry> entries;
  std::error_code error;
  for (fs::directory_iterator it(pathOf(folder), error), end; !error && it != end; it.increment(error)) {
    const std::string bytes = it->path().filename().native();
    if (bytes.empty() || bytes[0] == '.') continue;
    std::error_code kind;
    const fs::file_status status = it->status(kind);  // through a link
    if (kind || (status.type() != fs::file_type::regular && status.type() != fs::file_type::directory)) continue;
    const QString name = decodeFileName(bytes);
    if (endsWithAny(name, suffixes)) entries.push_back({name, name.toLower()});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = a.folded.compare(b.folded);
    return c != 0 ? c < 0 : a.name.compare(b.name) < 0;
  });
  QStringList out;
  for (Entry& e : entries) out.push_back(std::move(e.name));
  return out;
}

}  // namespace kavrel::gui
