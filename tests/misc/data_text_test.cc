// Reading a data file as text: the lines whatever their ends, what is no
// text and where, and a file far larger than it may be.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "misc/data_file.h"
#include "support/temp_folder.h"

namespace kiv::misc {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  TextLines reader(text);
  for (std::string_view line; reader.next(line);) lines.emplace_back(line);
  return lines;
}

TEST(TextLines, EndAtLineFeedsCarriageReturnsOrBothInAnyMix) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(linesOf(""), Lines());
  EXPECT_EQ(linesOf("a"), Lines{"a"});
  EXPECT_EQ(linesOf("a\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(linesOf("a\rb\r"), (Lines{"a", "b"}));
  EXPECT_EQ(linesOf("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(linesOf("a\nb\rc\r\nd"), (Lines{"a", "b", "c", "d"}));
  // A carriage return before a line feed ends one line; in the other order two.
  EXPECT_EQ(linesOf("\r\n\n\r"), (Lines{"", "", ""}));
  EXPECT_EQ(linesOf("\n\r\r\n"), (Lines{"", "", ""}));
  TextLines reader("ab\r\ncd");
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(reader.bytesRead(), 4u);
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(reader.bytesRead(), 6u);
  EXPECT_FALSE(reader.next(line));
}

// The line of a NUL or a byte order mark is the line TextLines reads it on.
TEST(DataText, SaysWhyBytesAreNoTextAndOnWhichLine) {
  using namespace std::string_literals;
  const struct {
    std::string text, record, data;  // the reasons of whyNoText and whyNoDataText
  } cases[] = {
      {"1 2\n3\n", "", ""},
      {"\xff\xfe" "1\0 \0"s, "it is UTF-16 text", "it is UTF-16 text"},
      {"\xfe\xff\0" "1"s, "it is UTF-16 text", "it is UTF-16 text"},
      {"\xff\xfe\0\0" "1\0\0\0"s, "it is UTF-32 text", "it is UTF-32 text"},
      {"\0\0\xfe\xff\0\0\0" "1"s, "it is UTF-32 text", "it is UTF-32 text"},
      {"\0"s, "it is no text: a NUL byte at line 1", "it is no text: a NUL byte at line 1"},
      {"1\n2\r3\r\n4\0"s, "it is no text: a NUL byte at line 4", "it is no text: a NUL byte at line 4"},
      {"1\r\0"s, "it is no text: a NUL byte at line 2", "it is no text: a NUL byte at line 2"},
      {"1 2\n\r\n\xef\xbb\xbf" "3\n", "", "it is no plain text: a byte order mark at line 3"},
      {"\xef\xbb\xbf" "1\0"s, "it is no text: a NUL byte at line 1", "it is no text: a NUL byte at line 1"},
      // Text in other encodings is text: the data readers refuse its numbers.
      {"\x82\xa0 \xe3\x81\x82\n", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whyNoText(c.text), c.record) << c.text;
    EXPECT_EQ(whyNoDataText(c.text), c.data) << c.text;
  }
}

TEST(DataText, ReadsATextFileOfItsSizeAndRefusesOneLargerOrNoText) {
  const test::TempFolder folder;
  const std::string path = folder.write("numbers.txt", "1 2 3\n");
  std::string text, error;
  EXPECT_TRUE(readDataText(path, text, error, 6)) << error;
  EXPECT_EQ(text, "1 2 3\n");
  EXPECT_FALSE(readDataText(path, text, error, 5));
  EXPECT_EQ(error, path + " holds 6 bytes, more than the 5 bytes expected");
  EXPECT_EQ(text, "");
  // Only the bytes up to the limit are read of a huge file.
  fs::resize_file(path, std::uintmax_t(6) << 30);
  EXPECT_FALSE(readDataText(path, text, error, 1000));
  EXPECT_EQ(error, path + " holds 6442450944 bytes, more than the 1000 bytes expected");
  const std::string marked = folder.write("marked.txt", "\xef\xbb\xbf" "1 2 3\n");
  EXPECT_FALSE(readDataText(marked, text, error, 1000));
  EXPECT_EQ(error, marked + ": it is no plain text: a byte order mark at line 1");
  // What is no regular file, in the words of readDataFile, without waiting.
  const std::string pipe = (folder / "pipe").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_FALSE(readDataText(pipe, text, error, 1000));
  EXPECT_EQ(error, pipe + " is not a regular file");
  EXPECT_FALSE(readDataText("/dev/zero", text, error, 1000));
  EXPECT_EQ(error, "/dev/zero is not a regular file");
}

}  // namespace
}  // namespace kiv::misc
