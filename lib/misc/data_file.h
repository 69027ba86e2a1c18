// Reading and writing whole data files with the reason of a failure, for
// every loader and writer of the library's data files and records, and
// telling a text from bytes that are none.
#ifndef KIV_MISC_DATA_FILE_H
#define KIV_MISC_DATA_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::misc {

// Reads at most `limit` bytes of the regular file `path` into `bytes` and its
// whole size into `size`. False, with the reason in `error` ("cannot read
// PATH: No such file or directory", "PATH is a directory", ...), for anything
// but a readable regular file: a pipe or a device would block or never end,
// and is refused without waiting for it.
bool readDataFile(const std::string& path, std::string& bytes, std::string& error,
                  std::uintmax_t limit = UINTMAX_MAX, std::uintmax_t* size = nullptr);

// The same with the reason alone in `reason`: the system's ("No such file
// or directory", "Permission denied", ...), "it is a directory" or "it is
// not a regular file".
bool readFileBytes(const std::string& path, std::string& bytes, std::string& reason,
                   std::uintmax_t limit = UINTMAX_MAX, std::uintmax_t* size = nullptr);

// Why `text` cannot be text: "it is UTF-16 text" or "it is UTF-32 text"
// when it begins with the byte order mark of one, "it is no text: a NUL
// byte at line N" when it holds a NUL; empty when it may be text. Lines end
// at "\n", "\r\n" or a lone "\r", whatever the other lines end with.
std::string whyNoText(std::string_view text);

// The UTF-8 byte order mark, which editors may write at the start of a text.
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xef\xbb\xbf";

// How many bytes of UTF-8 byte order marks `text` begins with, for readers
// that drop them: a mark written twice (by a program that adds one to a
// text that has one) is one mark; 0 for none.
size_t leadingByteOrderMarks(std::string_view text);

// Why `text` cannot be the text of a data file, which is plain ASCII:
// whyNoText, or "it is no plain text: a byte order mark at line N" for a
// UTF-8 one; empty when it may be one.
std::string whyNoDataText(std::string_view text);

// The most bytes read of a data text of `count` numbers: 32 a number, far
// more than any of them takes with the white space around it, and never
// less than 64 KB.
constexpr std::uintmax_t numbersTextLimit(std::uintmax_t count) {
  constexpr std::uintmax_t least = std::uintmax_t(64) << 10;
  return count * 32 > least ? count * 32 : least;
}

// Reads the data file `path`, a text of at most `limit` bytes, into `text`.
// False, with the reason in `error`, for what readDataFile refuses, for a
// larger file ("PATH holds N bytes, more than the LIMIT bytes expected";
// nothing of it is read beyond the limit) and for bytes that are no text
// ("PATH: " and whyNoDataText).
bool readDataText(const std::string& path, std::string& text, std::string& error, std::uintmax_t limit);

// Whether text[i] ends a line: a "\n", or a "\r" with no "\n" after it
// (a "\r\n" ends its line once, at the "\n"). For readers that count lines
// as they go, by the rule of TextLines.
inline bool endsLine(std::string_view text, size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// The lines of a text, each without its line end: a line ends at "\n",
// "\r\n" or a lone "\r", whatever the other lines end with; a last line
// without a line end is a line.
class TextLines {
  std::string_view text;
  size_t at = 0;

 public:
  explicit TextLines(std::string_view t) : text(t) {}
  bool next(std::string_view& line);
  // The bytes of the lines read so far, their line ends included.
  size_t bytesRead() const { return at; }
};

// Why `path` names no regular file, in the words of readFileBytes; empty
// when it names one. For readers that open the file themselves, before they
// open it: opening a pipe would wait for a writer.
std::string whyNotARegularFile(const std::string& path);

// The file that a write of `path` replaces: `path` itself, or the regular
// file at the end of the links it names.
struct ReplaceTarget {
  std::string path;  // where the new file goes
  bool exists = false;
  mode_t mode = 0;   // of the file it replaces, when it exists
  uid_t owner = 0;
  gid_t group = 0;
};

// Where a write of `path` goes. False, with the reason in `reason` ("it is
// a directory", "it is not a regular file", "it is a link to a missing file
// X", "Permission denied", "the link X in the shared folder F belongs to
// another user"), when `path` names anything but a regular file that may be
// written, a link to one or nothing. A link in a sticky folder that
// everybody may write (as /tmp) is followed only when it is the writer's
// or the folder owner's, since anyone else could have planted it there.
bool findReplaceTarget(const std::string& path, ReplaceTarget& target, std::string& reason);

// Writes `bytes` to a new file of a short hidden name no one else uses, in
// the folder of the file it replaces (so that any name the folder takes can
// be written), flushes it to the disk and renames it over that
// file (through links, which stay links), then flushes the folder: a reader
// sees the old file or the new one whole, a crash after success cannot leave
// it empty, and two writers of one path leave one writer's bytes. The new
// file gets the old one's mode (a new one the mode the umask gives). False,
// with "cannot write PATH: reason" in `error`, when anything fails; the old
// file is then as it was and the new one is removed.
bool replaceDataFile(const std::string& path, const std::string& bytes, std::string& error);

// The same with the reason alone in `reason`.
bool replaceFileBytes(const std::string& path, const std::string& bytes, std::string& reason);

// Makes the folder `folder`, and those above it, where they are missing,
// and checks that files may be created in it, so that a program learns
// before its work that it cannot keep the result. False, with "cannot
// create the folder F: reason" ("L is a link to a missing folder T": the
// far end of such a link is not made) or "cannot create a file in the
// folder F: reason" in `error`.
bool makeWritableFolder(const std::string& folder, std::string& error);

// Flushes the folder that holds `file` to the disk, so that a rename into
// it survives a crash; false with the reason otherwise.
bool syncFolderOf(const std::string& file, std::string& reason);

}  // namespace kiv::misc

#endif
