/*
 * Tests small helpers that share no state with each other: aligned allocation, a histogram, the
 * millisecond clock and the Japanese text conversions. The conversions are compared with iconv
 * over the whole double-byte table, then tried on extension characters, broken input and long
 * text. The output encoding chosen from LANG is fixed by the first call in a process, which is why
 * those cases run in child processes.
 */
#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/time.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "misc/align16_new.h"
#include "misc/histogram.h"
#include "misc/milliseconds.h"
#include "misc/text_encoding.h"

namespace kiv::misc {
namespace {

// Sizes of 40 and 3 bytes are no multiples of 16, so alignment cannot come from the object size.
struct Aligned : Align16New {
  char data[40];
};
struct AlignedOdd : Align16New {
  char data[3];
};

TEST(Align16New, ObjectsStartOn16ByteBoundaries) {
  std::vector<Aligned*> a;
  std::vector<AlignedOdd*> b;
  for (int i = 0; i < 64; ++i) {
    a.push_back(new Aligned);
    b.push_back(new AlignedOdd);
    // Small raw allocations in between shift the allocator's addresses.
    delete[] new char[1 + i % 7];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.back()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.back()) % 16, 0u);
    // The byte before an object holds its distance from the start of the raw block. It is at least
    // 1, so there is room for the byte itself: a raw address ending in 8 gives 8, one ending in 0
    // gives 16.
    const unsigned d = static_cast<unsigned char>(reinterpret_cast<char*>(a.back())[-1]);
    EXPECT_GE(d, 1u);
    EXPECT_LE(d, 16u);
    // An aligned raw block puts the object 16 bytes in.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(a.back()) - d) % 16 == 0, d == 16u);
  }
  for (auto* p : a) delete p;
  for (auto* p : b) delete p;
  Aligned* arr = new Aligned[5];
  EXPECT_EQ(reinterpret_cast<uintptr_t>(arr) % 16, 0u);
  delete[] arr;
  // Adding the padding to this size would wrap around to a small number, so the request has to be
  // refused before that.
  EXPECT_THROW(Align16New::operator new(SIZE_MAX - 3), std::bad_alloc);
}

TEST(Histogram, Buckets) {
  // The arguments are bucket width, number of buckets and lowest value. Values outside the range
  // go to the end buckets: -3 joins 0 in the first, 100 joins 7 in the last.
  Histogram h(1, 8, 0);
  for (int v : {-3, 7, 100, 2, 2, 0}) h.add(v);
  EXPECT_EQ(h.frequency(0), 2);
  EXPECT_EQ(h.frequency(2), 2);
  EXPECT_EQ(h.frequency(7), 2);
  std::ostringstream os;
  h.show(os);
  std::istringstream lines(os.str());
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(lines, line);
  EXPECT_EQ(line, "    2 -     3        2");

  // The buckets start at -5, 5 and 15. The first gets -6, -5 and 4, the second 5 and 14, the last
  // 15 and 1000.
  Histogram wide(10, 3, -5);
  for (int v : {-6, -5, 4, 5, 14, 15, 1000}) wide.add(v);
  EXPECT_EQ(wide.frequency(0), 3);
  EXPECT_EQ(wide.frequency(1), 2);
  EXPECT_EQ(wide.frequency(2), 2);
}

TEST(Histogram, DegenerateShapesDoNotFault) {
  // A width of 0 leaves nothing to divide by: values below the minimum go to the first bucket, the
  // others to the last.
  Histogram zeroWidth(0, 4, 10);
  zeroWidth.add(9);
  zeroWidth.add(10);
  zeroWidth.add(1 << 30);
  EXPECT_EQ(zeroWidth.frequency(0), 1);
  EXPECT_EQ(zeroWidth.frequency(3), 2);
  std::ostringstream os;
  zeroWidth.show(os);
  EXPECT_EQ(os.str(), "   10 -    10        1\n   10 -    10        0\n   10 -    10        0\n   10 -    10        2\n");

  // Without buckets a value is dropped and nothing is printed; a negative length counts as 0.
  Histogram empty(1, 0, 0);
  empty.add(5);
  std::ostringstream none;
  empty.show(none);
  empty.showRatio(none, empty);
  EXPECT_EQ(none.str(), "");
  Histogram negative(1, -3, 0);
  negative.add(1);
  EXPECT_EQ(negative.length(), 0u);
}

TEST(Histogram, Ratio) {
  Histogram a(1, 2, 0), b(1, 2, 0), other(2, 2, 0);
  a.add(0), a.add(0), a.add(1);
  b.add(0), b.add(1), b.add(1), b.add(1);
  std::ostringstream os;
  // Histograms of different shape, here widths 1 and 2, have no comparable buckets and print
  // nothing.
  a.showRatio(os, other);
  EXPECT_EQ(os.str(), "");
  a.showRatio(os, b);
  // Each row shows the argument's count, the histogram's own count and their quotient: 1 / 2 =
  // 0.5, then 3 / 1 = 3. The last row has no upper bound because its bucket also takes larger
  // values.
  EXPECT_EQ(os.str(), "    0 -     1       1       2     0.5\n    1 -             3       1       3\n");
}

TEST(Histogram, ShowsOnDestructionWhenAsked) {
  // The inner block destroys the histogram before the captured output is read.
  testing::internal::CaptureStderr();
  { Histogram h(5, 1, 0, true); }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "    0 -     5        0\n");
}

TEST(Milliseconds, FollowsTheWallClock) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  // Cut down to whole milliseconds, so a reading within the same millisecond is not taken for an
  // earlier one.
  const int64_t before = int64_t(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
  const int64_t now = nowMilliseconds();
  EXPECT_GE(now, before);
  EXPECT_LT(now - before, 1000);
  EXPECT_GT(now, int64_t(1) << 40);  // past 2004: no 32-bit overflow
}

// Takes int so that byte values above 0x7F can be listed without a cast for each.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// Every JIS X 0208 code in EUC-JP (rows and cells 0xA1-0xFE) that iconv accepts.
std::vector<std::string> allEucJpDoubleByteCodes() {
  std::vector<std::string> codes;
  iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  for (int r = 0xA1; r <= 0xFE; ++r)
    for (int c = 0xA1; c <= 0xFE; ++c) {
      std::string code = bytes({r, c});
      char out[16];
      char* in = code.data();
      size_t inLeft = 2, outLeft = sizeof out;
      char* o = out;
      // Resets the conversion state, so that a rejected pair cannot affect the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0) codes.push_back(code);
    }
  iconv_close(cd);
  return codes;
}

// Converts one short text with iconv directly, as an oracle for the helpers. Output beyond 64
// bytes, invalid input and input left over all give an empty string.
std::string iconvOrEmpty(const char* from, const char* to, const std::string& s) {
  iconv_t cd = iconv_open(to, from);
  std::string text = s;
  char out[64];
  char* in = text.data();
  size_t inLeft = text.size(), outLeft = sizeof out;
  char* o = out;
  const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft) return "";
  return std::string(out, sizeof out - outLeft);
}

TEST(ShiftJisToEucJp, AgreesWithIconvOverJisX0208) {
  const std::vector<std::string> codes = allEucJpDoubleByteCodes();
  // JIS X 0208 has 6,879 characters; the bound keeps the loop from passing on a nearly empty list.
  ASSERT_GT(codes.size(), 6800u);
  int checked = 0;
  for (const std::string& euc : codes) {
    const std::string sjis = iconvOrEmpty("EUC-JP", "SHIFT_JIS", euc);
    if (sjis.size() != 2) continue;  // characters Shift_JIS has elsewhere or not at all
    ASSERT_EQ(shiftJisToEucJp(sjis), euc) << std::hex << (int)(unsigned char)euc[0] << " " << (int)(unsigned char)euc[1];
    ++checked;
  }
  EXPECT_GT(checked, 6800);
}

// One Shift_JIS lead byte covers two EUC-JP rows, and a trail byte from 0x9F up means the second:
// 0x88 0x9F becomes row 0xB0, cell 0xA1. Lead bytes jump from 0x9F to 0xE0, so 0xE0 0x40 opens row
// 0xDF.
TEST(ShiftJisToEucJp, Cases) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"abc\n", "abc\n"},
      {bytes({0x88, 0x9F}), bytes({0xB0, 0xA1})},
      {bytes({0xE0, 0x40}), bytes({0xDF, 0xA1})},
      {bytes({0x41, 0xB1, 0x42}), bytes({0x41, 0x42})},  // half-width katakana dropped
      {bytes({0x82}), ""},                               // lone lead byte
      {bytes({0x41, 0x82}), "A"},
      {bytes({0x82, 0xA0}), bytes({0xA4, 0xA2})},
      {bytes({0x82, 0xA0, 0x82, 0xA2, 0x31}), bytes({0xA4, 0xA2, 0xA4, 0xA4, 0x31})},
  };
  for (const Case& c : cases) EXPECT_EQ(shiftJisToEucJp(c.in), c.out);
}

// Names with the extension kanji Windows programs write (髙 and 﨑 are IBM
// extensions, ① a NEC one) survive Shift_JIS -> EUC-JP -> UTF-8 and
// UTF-8 -> EUC-JP -> UTF-8, and the EUC-JP form is one.
TEST(ExtensionCharacters, SurviveEveryConversion) {
  const std::string names[] = {"髙見", "山﨑", "①番", "德永", "髙橋 ⅱ 神"};
  for (const std::string& utf8 : names) {
    SCOPED_TRACE(utf8);
    const std::string cp932 = convertEncoding("UTF-8", "CP932", utf8);
    ASSERT_FALSE(cp932.empty());
    const std::string fromShiftJis = shiftJisToEucJp(cp932);
    const std::string fromUtf8 = utf8ToEucJp(utf8);
    // Both routes must give the same bytes, or one name read from two sources would not compare
    // equal.
    EXPECT_EQ(fromShiftJis, fromUtf8);
    EXPECT_EQ(eucJpToUtf8(fromShiftJis), utf8);
    EXPECT_EQ(fromShiftJis.find('?'), std::string::npos);
  }
  EXPECT_EQ(eucJpMsCharacterToCp932(utf8ToEucJp("髙")), convertEncoding("UTF-8", "CP932", "髙"));
  // A lead byte without its trail byte is no character and gives an empty result.
  EXPECT_EQ(cp932CharacterToEucJpMs("\xFB"), "");
  // A Shift_JIS code that names no character at all.
  EXPECT_EQ(shiftJisToEucJp(bytes({0x41, 0xFC, 0xFC, 0x42})), "A?B");
}

// The part after the dot has to match a known spelling: UTF-8 is recognised, utf8 is not. Anything
// unknown gives an empty name.
TEST(LangToEncoding, Names) {
  struct Case {
    const char *lang, *encoding;
  };
  const Case cases[] = {{"", ""},
                        {"ja_JP.eucJP", "EUC-JP"},
                        {"ja_JP.EUC-JP", "EUC-JP"},
                        {"en_US.euc", ""},
                        {"ja_JP.SJIS", "SHIFT_JIS"},
                        {"ja_JP.UTF-8", "UTF-8"},
                        {"en_US.UTF-8", "UTF-8"},
                        {"ja_JP.utf8", ""},
                        {"C", ""}};
  for (const Case& c : cases) EXPECT_EQ(langToEncoding(c.lang), c.encoding) << c.lang;
}

TEST(ConvertEncoding, LongTextAndErrors) {
  // "shogi" in EUC-JP, repeated well past one output buffer.
  const std::string word = bytes({0xBE, 0xAD, 0xB4, 0xFD});
  const std::string wordUtf8 = "\xE5\xB0\x86\xE6\xA3\x8B";
  std::string euc, utf8;
  // This makes 6,000 bytes of EUC-JP and 9,000 of UTF-8.
  for (int i = 0; i < 1500; ++i) euc += word, utf8 += wordUtf8;
  EXPECT_EQ(convertEncoding("EUC-JP", "UTF-8", euc), utf8);
  EXPECT_EQ(convertEncoding("UTF-8", "EUC-JP", utf8), euc);
  // With equal encoding names the text comes back as it is, even when it is invalid.
  EXPECT_EQ(convertEncoding("EUC-JP", "EUC-JP", "\xFF"), "\xFF");
  // One bad byte at the end discards the whole result, including the part already converted.
  EXPECT_EQ(convertEncoding("EUC-JP", "UTF-8", euc + "\xFF"), "");
  EXPECT_EQ(convertEncoding("EUC-JP", "UTF-8", euc + "\xBE"), "");  // cut off
  EXPECT_EQ(convertEncoding("NO-SUCH-ENCODING", "UTF-8", "abc"), "");
  // This is the handle iconv_open returns on failure.
  EXPECT_EQ(convertWithIconv(reinterpret_cast<iconv_t>(-1), "abc"), "");
}

TEST(EucJpUtf8, RoundTripOverJisX0208) {
  const std::vector<std::string> codes = allEucJpDoubleByteCodes();
  std::string all;
  for (const std::string& euc : codes) {
    const std::string u = eucJpToUtf8(euc);
    ASSERT_EQ(u, iconvOrEmpty("EUC-JP", "UTF-8", euc));
    ASSERT_EQ(utf8ToEucJp(u), euc);
    all += euc;
  }
  // Converting all codes as one text also covers characters that meet the end of a buffer, which
  // single codes cannot.
  EXPECT_EQ(utf8ToEucJp(eucJpToUtf8(all)), all);
}

// The shogi pieces and other signs that EUC-JP lacks but JIS X 0213 puts
// at empty cells of its rows of signs are kept there, in both directions;
// a character of none of the forms stays '?'.
TEST(EucJpUtf8, SignsOfJisX0213AreKept) {
  for (const std::string utf8 : {"☗７六歩", "☖同　銀", "♤⇄"}) {
    SCOPED_TRACE(utf8);
    const std::string euc = utf8ToEucJp(utf8);
    EXPECT_EQ(euc.find('?'), std::string::npos);
    EXPECT_EQ(eucJpToUtf8(euc), utf8);
    // Lead bytes 0xA1 to 0xA8 are rows 1 to 8, the rows of signs.
    EXPECT_GE(static_cast<unsigned char>(euc[0]), 0xA1);
    EXPECT_LE(static_cast<unsigned char>(euc[0]), 0xA8);
  }
  EXPECT_EQ(utf8ToEucJp("☗"), bytes({0xA6, 0xE5}));
  EXPECT_EQ(utf8ToEucJp("한"), "?");
  EXPECT_EQ(utf8ToEucJp("㋐"), "?");  // JIS X 0213 holds it in row 12
}

TEST(EucJpUtf8, InvalidBytesAreReplaced) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(eucJpToUtf8(""), "");
  EXPECT_EQ(eucJpToUtf8("a\xFF" "b"), "a" + fffd + "b");
  EXPECT_EQ(eucJpToUtf8("a" + bytes({0xBE})), "a" + fffd);
  // Only the lead byte is replaced when its trail byte is invalid; the 0x41 is read again as a
  // letter and the next character stays in step.
  EXPECT_EQ(eucJpToUtf8(bytes({0xBE, 0x41, 0xBE, 0xAD})), fffd + "A" + "\xE5\xB0\x86");
  EXPECT_EQ(utf8ToEucJp("a\xFF" "b"), "a?b");
  EXPECT_EQ(utf8ToEucJp("\xE5\xB0"), "?");  // cut off
  EXPECT_EQ(utf8ToEucJp("x\xF0\x9F\x98\x80y"), "x?y");  // no such character in EUC-JP
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "\xFF";
  // Each bad byte grows to the three bytes of U+FFFD, so the output is three times the input.
  EXPECT_EQ(eucJpToUtf8(many).size(), 2000u * 3);
}

}  // namespace
}  // namespace kiv::misc

namespace kiv::misc {
namespace {

// LANG is read once per process, so every case runs in a child of its own.
void expectEucToLang(const char* lang, const std::string& text, const std::string& expected) {
  // The comparison happens in the child, and only its exit code reaches the parent. Had the second
  // setenv taken effect, the second call would return the EUC-JP bytes unchanged.
  EXPECT_EXIT(
      {
        if (lang) setenv("LANG", lang, 1);
        else unsetenv("LANG");
        const bool ok = eucToLang(text) == expected;
        setenv("LANG", "ja_JP.eucJP", 1);  // later changes are not seen
        std::exit(ok && eucToLang(text) == expected ? 0 : 1);
      },
      testing::ExitedWithCode(0), "")
      << (lang ? lang : "(unset)");
}

TEST(EucToLang, FollowsLangOfTheFirstCall) {
  // This style runs the test binary afresh for each child instead of only forking, so a child does
  // not inherit a LANG value that the parent has already read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string euc = "\xBE\xAD\xB4\xFD";
  expectEucToLang(nullptr, euc, "");
  expectEucToLang("ja_JP.eucJP", euc, euc);
  expectEucToLang("ja_JP.UTF-8", euc, "\xE5\xB0\x86\xE6\xA3\x8B");
  expectEucToLang("ja_JP.SJIS", euc, "\x8F\xAB\x8A\xFB");
  expectEucToLang("ja_JP.utf8", euc, "");
  expectEucToLang("C", euc, "");
  expectEucToLang("ja_JP.UTF-8", "\xFF", "");
}

}  // namespace
}  // namespace kiv::misc
