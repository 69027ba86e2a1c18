#include "record/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "misc/text_encoding.h"

namespace kiv::record::encoding {
namespace {

std::string lowerLetters(std::string_view name) {
  std::string r;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
bool inRange(unsigned c, unsigned low, unsigned high) { return c >= low && c <= high; }
bool isEucByte(unsigned c) { return inRange(c, 0xa1, 0xfe); }
bool isShiftJisLead(unsigned b) { return inRange(b, 0x81, 0x9f) || inRange(b, 0xe0, 0xfc); }
bool isShiftJisTrail(unsigned c) { return inRange(c, 0x40, 0x7e) || inRange(c, 0x80, 0xfc); }

// The code point of "｡", the first half-width katakana (0xa1 in Shift_JIS).
constexpr uint32_t HALF_WIDTH_FIRST = 0xff61;

// The two- and three-byte characters of Shift_JIS (as Windows writes it)
// and of EUC-JP (with the forms Windows' EUC-JP adds), by their bytes: the
// code point, 0 for bytes of that shape that are no character. Built once
// from iconv's tables and never freed, as threads may still judge texts
// while the process ends.
class Characters {
  uint32_t shiftJis[0xfc - 0x81 + 1][0xfc - 0x40 + 1] = {};
  uint32_t eucJp[94][94] = {};
  uint32_t eucJp3[94][94] = {};  // after 0x8f
  uint64_t held[0x10000 / 64] = {};  // the code points below 0x10000 of either table
  void hold(uint32_t code) {
    if (code < 0x10000) held[code / 64] |= uint64_t(1) << (code % 64);
  }

 public:
  static const Characters& get() {
    static const Characters& all = *[] {
      Characters* const t = new Characters();
      misc::CharacterDecoder cp932("CP932"), sjis("SHIFT_JIS"), euc("EUC-JP"), eucMs("EUC-JP-MS");
      for (unsigned b = 0x81; b <= 0xfc; ++b)
        for (unsigned c = 0x40; c <= 0xfc; ++c) {
          if (!isShiftJisLead(b) || !isShiftJisTrail(c)) continue;
          const char pair[2] = {static_cast<char>(b), static_cast<char>(c)};
          const std::string_view bytes(pair, 2);
          const uint32_t code = cp932(bytes);
          t->shiftJis[b - 0x81][c - 0x40] = code != 0 ? code : sjis(bytes);
          t->hold(t->shiftJis[b - 0x81][c - 0x40]);
        }
      for (unsigned b = 0xa1; b <= 0xfe; ++b)
        for (unsigned c = 0xa1; c <= 0xfe; ++c) {
          const char bytes[3] = {'\x8f', static_cast<char>(b), static_cast<char>(c)};
          const std::string_view pair(bytes + 1, 2), triple(bytes, 3);
          const uint32_t two = euc(pair), three = euc(triple);
          t->eucJp[b - 0xa1][c - 0xa1] = two != 0 ? two : eucMs(pair);
          t->eucJp3[b - 0xa1][c - 0xa1] = three != 0 ? three : eucMs(triple);
          t->hold(t->eucJp[b - 0xa1][c - 0xa1]);
          t->hold(t->eucJp3[b - 0xa1][c - 0xa1]);
        }
      return t;
    }();
    return all;
  }
  uint32_t ofShiftJis(unsigned b, unsigned c) const { return shiftJis[b - 0x81][c - 0x40]; }
  uint32_t ofEucJp(unsigned b, unsigned c) const { return eucJp[b - 0xa1][c - 0xa1]; }
  uint32_t ofEucJp3(unsigned b, unsigned c) const { return eucJp3[b - 0xa1][c - 0xa1]; }
  // Whether a record read in EUC-JP can hold the character (JIS X 0208,
  // JIS X 0212 or a vendor form of either encoding).
  bool holds(uint32_t code) const { return code < 0x10000 && (held[code / 64] >> (code % 64) & 1) != 0; }
};

// What each kanji of JIS X 0208 costs a reading, by how often Japanese
// text holds it (its newspaper frequency, else whether it is a joyo or
// jinmeiyo kanji, else its level), rows 16 to 84.
constexpr const char* KANJI_COST_TEXT[69] = {
#include "record/kanji_costs.inc"
};
constexpr int hexDigit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
struct KanjiCosts {
  uint8_t cost[69][94] = {};
  constexpr KanjiCosts() {
    for (int row = 0; row < 69; ++row)
      for (int cell = 0; cell < 94; ++cell)
        cost[row][cell] = static_cast<uint8_t>(hexDigit(KANJI_COST_TEXT[row][2 * cell]) * 16 +
                                               hexDigit(KANJI_COST_TEXT[row][2 * cell + 1]));
  }
};
constexpr KanjiCosts KANJI_COSTS;

// A row that JIS X 0208 fills (signs, letters and kana, box drawing,
// kanji), else 0.
int jisRow(int row) { return (row >= 1 && row <= 8) || (row >= 16 && row <= 84) ? row : 0; }

// What the bytes at one place of a text are in an encoding.
struct Char {
  enum Kind : uint8_t { ASCII_BYTE, CHARACTER, NO_CHARACTER, CUT_SHORT };
  Kind kind = ASCII_BYTE;
  uint8_t length = 1;
  uint8_t row = 0;    // of JIS X 0208 for a character of its rows (not for UTF-8 below U+0800), else 0
  uint8_t cell = 0;   // of that row
  uint32_t code = 0;  // the code point of ASCII and of a character
  bool isText() const { return kind == ASCII_BYTE || kind == CHARACTER; }
};

// Whether s from i on is a UTF-8 character that the end of s cuts short.
bool cutShortUtf8(std::string_view s, size_t i) {
  const unsigned b = byteAt(s, i);
  const size_t n = inRange(b, 0xc2, 0xdf) ? 2 : inRange(b, 0xe0, 0xef) ? 3 : inRange(b, 0xf0, 0xf4) ? 4 : 0;
  if (n == 0 || s.size() - i >= n) return false;
  for (size_t k = i + 1; k < s.size(); ++k) {
    const unsigned c = byteAt(s, k);
    if ((c & 0xc0) != 0x80) return false;
    if (k == i + 1 && ((b == 0xe0 && c < 0xa0) || (b == 0xed && c > 0x9f) || (b == 0xf0 && c < 0x90) ||
                       (b == 0xf4 && c > 0x8f)))
      return false;
  }
  return true;
}

Char decode(std::string_view s, size_t i, Encoding e, const Characters& table) {
  Char ch;
  const unsigned b = byteAt(s, i);
  if (b < 0x80) {
    ch.code = b;
    return ch;
  }
  const size_t left = s.size() - i;
  const auto character = [&ch](uint32_t code, size_t length, int row, int cell = 0) {
    ch.kind = code != 0 ? Char::CHARACTER : Char::NO_CHARACTER;
    ch.code = code;
    ch.length = static_cast<uint8_t>(length);
    ch.row = code != 0 ? static_cast<uint8_t>(row) : 0;
    ch.cell = ch.row != 0 ? static_cast<uint8_t>(cell) : 0;
    return ch;
  };
  const auto none = [&ch] {
    ch.kind = Char::NO_CHARACTER;
    return ch;
  };
  const auto cutShort = [&ch, left] {
    ch.kind = Char::CUT_SHORT;
    ch.length = static_cast<uint8_t>(left);
    return ch;
  };
  switch (e) {
    case UTF_8: {
      uint32_t code;
      if (const size_t n = misc::utf8Sequence(s, i, code)) {
        const uint16_t euc = code >= 0x800 ? misc::jisX0208EucJp(code) : 0;
        return character(code, n, euc != 0 ? jisRow((euc >> 8) - 0xa0) : 0, (euc & 0xff) - 0xa0);
      }
      return cutShortUtf8(s, i) ? cutShort() : none();
    }
    case SHIFT_JIS: {
      if (inRange(b, 0xa1, 0xdf)) return character(HALF_WIDTH_FIRST + (b - 0xa1), 1, 0);
      if (!isShiftJisLead(b)) return none();
      if (left < 2) return cutShort();
      const unsigned c = byteAt(s, i + 1);
      if (!isShiftJisTrail(c)) return none();
      const int row = (b <= 0x9f ? (b - 0x81) * 2 + 1 : (b - 0xc1) * 2 + 1) + (c >= 0x9f ? 1 : 0);
      const int cell = c >= 0x9f ? c - 0x9e : c - (c >= 0x80 ? 0x40 : 0x3f);
      return character(table.ofShiftJis(b, c), 2, jisRow(row), cell);
    }
    case EUC_JP: {
      if (b == 0x8e) {  // half-width katakana
        if (left < 2) return cutShort();
        const unsigned c = byteAt(s, i + 1);
        return inRange(c, 0xa1, 0xdf) ? character(HALF_WIDTH_FIRST + (c - 0xa1), 2, 0) : none();
      }
      if (b == 0x8f) {  // JIS X 0212, Windows' extension kanji
        size_t n = 1;
        while (n < 3 && n < left && isEucByte(byteAt(s, i + n))) ++n;
        if (n == 3) return character(table.ofEucJp3(byteAt(s, i + 1), byteAt(s, i + 2)), 3, 0);
        return n == left ? cutShort() : none();
      }
      if (!isEucByte(b)) return none();
      if (left < 2) return cutShort();
      const unsigned c = byteAt(s, i + 1);
      if (!isEucByte(c)) return none();
      return character(table.ofEucJp(b, c), 2, jisRow(static_cast<int>(b) - 0xa0), static_cast<int>(c) - 0xa0);
    }
    default:
      return none();
  }
}

// What a character costs a reading, by how seldom a Japanese game record
// holds it: ASCII nothing; the kana, the full-width signs and letters and
// the kanji by how often Japanese text holds them (KANJI_COSTS: the most
// frequent ones far less than a kana, the rarest of level 2 most); the
// kanji outside JIS X 0208 (the vendor forms of Windows, JIS X 0212) as the
// rarest of it; Greek,
// Cyrillic, the signs of Latin-1, box drawing and other signs more; and
// characters that no record holds where they stand (a control, an accented
// letter alone, a voiced mark after nothing it voices, a half-width kana
// alone between full-width characters, a character of one's own
// definition) most. A character cut short at the end of a line costs as
// much as a byte of no character, so that a whole reading of a short text
// wins over it.
constexpr int COMMON = 40, RARE_KANJI = 64, SIGN = 60, GREEK = 80, RARE = 80, LONE_GREEK = 120, IN_WORD = 20,
              GLUED = 60, CUT = 120, NO_TEXT = 120, UNLIKELY = 160;
// A likely character that costs this much or more is one records seldom
// hold (Reading::rare).
constexpr int RARE_FROM = 56;
// What a likely UTF-8 character of three bytes or more counts for UTF-8
// in a judge of the whole text, unless ASCII is glued to it as the second
// byte of a Shift_JIS character would be.
constexpr int WIDE = 120;

bool isAsciiLetter(uint32_t c) { return inRange(c | 0x20, 'a', 'z'); }
bool isAsciiAlnum(uint32_t c) { return isAsciiLetter(c) || inRange(c, '0', '9'); }
bool isBlank(uint32_t c) { return c == ' ' || c == '\t'; }

// The letters written in words with plain Latin letters, or of their own.
enum Script { NO_SCRIPT, LATIN, MARK, GREEK_LETTER, CYRILLIC };
Script scriptOf(uint32_t c) {
  if ((inRange(c, 0xc0, 0x24f) && c != 0xd7 && c != 0xf7) || inRange(c, 0x1e00, 0x1eff)) return LATIN;
  if (inRange(c, 0x300, 0x36f)) return MARK;
  if (inRange(c, 0x370, 0x3ff)) return GREEK_LETTER;
  if (inRange(c, 0x400, 0x4ff)) return CYRILLIC;
  return NO_SCRIPT;
}

bool isHalfWidth(uint32_t c) { return inRange(c, HALF_WIDTH_FIRST, 0xff9f); }
// A character of full width: no ASCII, no half-width katakana, no letter
// of the Latin, Greek or Cyrillic alphabets.
bool isWide(uint32_t c) { return c >= 0x2000 && !isHalfWidth(c); }

// A character of JIS X 0208 by its row and cell.
int rowCost(int row, int cell) {
  if (row >= 16) return KANJI_COSTS.cost[row - 16][cell - 1];
  if (row >= 6) return SIGN;  // Greek and Cyrillic letters, box drawing
  return COMMON;
}

// The cost of a character outside JIS X 0208 that needs no neighbours.
int ownCost(uint32_t c, const Characters& table) {
  if (inRange(c, 0x4e00, 0x9fff) || inRange(c, 0xf900, 0xfaff) || inRange(c, 0x3400, 0x4dbf) ||
      inRange(c, 0x20000, 0x3ffff))
    return table.holds(c) ? RARE_KANJI : RARE;  // what EUC-JP lacks shows as "?"
  if (inRange(c, 0xac00, 0xd7a3) || inRange(c, 0x2150, 0x218f)) return RARE;  // Hangul, Roman numerals
  if (inRange(c, 0x2000, 0x27bf) || inRange(c, 0x2900, 0x2bff) || inRange(c, 0x3000, 0x33ff) ||
      inRange(c, 0xfe30, 0xfe4f) || inRange(c, 0xff00, 0xffef) || inRange(c, 0x1f000, 0x1faff))
    return SIGN;
  return UNLIKELY;  // controls, private use, scripts no record is written in
}

bool isHalfWidthLetter(uint32_t c) { return inRange(c, 0xff66, 0xff9f); }  // "ｦ" to "ﾟ"

// Half-width katakana: a word of them at all (few records hold one), then
// each kana, voiced mark ("ｳﾞ" seldom), small kana (those of foreign
// sounds more) or long vowel where a word has them; a word that starts
// right after a full-width character (a kanji, say) costs more, as such
// text seldom changes width, and so does a word of one or two of them,
// which is more often a piece of full-width text read wrong than a word.
// Each kana costs more than half of an everyday kanji, so that long runs
// of them lose to the kanji of the same bytes; the word and its marks
// weigh against that, as fitted to real names in EUC-JP and real katakana
// words in Shift_JIS.
constexpr int HALF_WORD = 27, HALF_KANA = 23, HALF_MARK = 1, HALF_VU = 22, HALF_SMALL = 12, HALF_FOREIGN = 18,
              HALF_LONG = 6, HALF_WO = 48, HALF_PUNCTUATION = 120, HALF_AFTER_WIDE = 48, HALF_ONE = 33,
              HALF_TWO = 9;

// Whether the small kana c is written after the kana `prev` (or a voiced
// mark): "ｬ", "ｭ", "ｮ" after the i-row and "ﾃ", "ﾌ"; "ｧ" to "ｫ" after the
// kana of foreign sounds ("ｲｪ", "ｽｨ", ...); "ｯ" after any kana but itself.
bool smallKanaFollows(uint32_t prev, uint32_t c) {
  if (c == 0xff6f) return isHalfWidthLetter(prev) && prev != 0xff6f;
  if (prev == 0xff9e || prev == 0xff9f) return true;
  static constexpr char16_t yRow[] = u"ｷｼﾁﾆﾋﾐﾘﾃﾌ", foreign[] = u"ｲｳｸｼｽﾁﾂﾃﾄﾌﾍ";
  for (const char16_t k : c >= 0xff6c ? std::u16string_view(yRow) : std::u16string_view(foreign))
    if (prev == k) return true;
  return false;
}

// A half-width katakana after `prev`.
int halfWidthCost(uint32_t prev, uint32_t c, bool bracketOpen) {
  const int start = isWide(prev) ? HALF_AFTER_WIDE : 0;
  if (c == 0xff63) return bracketOpen ? HALF_PUNCTUATION : UNLIKELY;  // "｣"
  if (c <= 0xff65) return HALF_PUNCTUATION + start;        // "｡", "｢", "､", "･"
  if (c == 0xff66) return isHalfWidthLetter(prev) ? HALF_WO : RARE;  // "ｦ", seldom in a word
  if (c <= 0xff6f) return smallKanaFollows(prev, c) ? (c <= 0xff6b ? HALF_FOREIGN : HALF_SMALL) : UNLIKELY;
  if (c == 0xff70) return prev == 0xff70 ? RARE : isHalfWidthLetter(prev) ? HALF_LONG : UNLIKELY;  // "ｰ", not "ｰｰ"
  if (c == 0xff9d) return isHalfWidthLetter(prev) ? HALF_SMALL : RARE;      // "ﾝ"
  if (c == 0xff9e)  // "ﾞ" after "ｳ", "ｶ" to "ﾄ", "ﾊ" to "ﾎ"
    return prev == 0xff73 ? HALF_VU : inRange(prev, 0xff76, 0xff84) || inRange(prev, 0xff8a, 0xff8e) ? HALF_MARK : UNLIKELY;
  if (c == 0xff9f) return inRange(prev, 0xff8a, 0xff8e) ? HALF_MARK : UNLIKELY;  // "ﾟ"
  return HALF_KANA + start;
}

// The reading of one line, a character at a time. Letters of the Latin,
// Greek and Cyrillic alphabets beyond ASCII are judged by their word (a
// run of letters) and the words beside it, signs of Latin-1 by the
// characters beside them, half-width katakana by the one before and by
// their word, and ASCII by the character before it.
class LineCost {
  struct Word {
    int ascii = 0, latin = 0, greek = 0, cyrillic = 0;  // marks count as Latin
    int farLatin = 0;  // of the Latin ones, those beyond Latin-1 and Latin Extended-A (U+0180 on)
    int others() const { return latin + greek + cyrillic; }
  };
  Reading& r;
  const Characters& table;
  uint32_t prev = 0;             // the character before, 0 at the start or after no text
  bool afterAsciiWord = false;   // the last that was no blank is a word with ASCII letters
  bool inWord = false;
  bool wordAfterAsciiWord = false;
  Word word, waiting;            // waiting: a word that the next word decides
  bool signWaiting = false;      // a sign that the next character decides
  bool bracketOpen = false;
  // Half-width katakana read and not yet charged: how many, their cost,
  // whether all are likely, and whether a full-width character stands
  // before them.
  int halfWidth = 0;
  bool wideWaiting = false;  // a likely UTF-8 character of three bytes or more, before what follows it
  long long halfWidthCostSum = 0;
  bool halfWidthLikely = true, halfWidthAfterWide = false;

  // n characters of a cost; an unlikely one counts as one at UNLIKELY
  // besides (Reading::doubt).
  void charge(long long cost, bool likely, int n = 1) {
    r.cost += cost * n;
    if (likely) {
      if (cost >= RARE_FROM) r.rare += n;
      return;
    }
    r.unlikely += n;
    r.doubt += std::max<long long>(UNLIKELY - cost, 0) * n;
  }
  void charge(int cost) { charge(cost, cost < UNLIKELY); }
  void chargeWord(const Word& w, bool likely) {
    charge(likely ? IN_WORD : UNLIKELY, likely, w.latin - w.farLatin);
    charge(likely ? RARE : UNLIKELY, likely, w.farLatin);
    // A Greek or Cyrillic letter alone, as in a formula, is rarer still,
    // and no sign of UTF-8: it may be the bytes of a kanji.
    charge(likely ? GREEK : LONE_GREEK, likely, w.greek + w.cyrillic);
  }
  void endWord() {
    inWord = false;
    if (word.others() > 0) {
      const bool ownScript = word.latin == 0 && (word.greek == 0 || word.cyrillic == 0) && word.others() >= 2;
      if (word.ascii > 0 || wordAfterAsciiWord || ownScript)
        chargeWord(word, true);
      else
        waiting = word;
    }
    afterAsciiWord = word.ascii > 0;
    word = Word();
  }
  void decideWaiting(bool likely) {
    if (waiting.others() == 0) return;
    chargeWord(waiting, likely);
    waiting = Word();
  }
  // The word of half-width katakana ends before `next` (0 at the end).
  void endHalfWidth(uint32_t next) {
    if (halfWidth == 0) return;
    const bool besideWide = halfWidthAfterWide || isWide(next);
    if (halfWidth == 1 && besideWide) {
      charge(UNLIKELY, false);
    } else {
      // Rare or not by what each of them costs.
      const int piece = HALF_WORD + (halfWidth == 1 ? HALF_ONE : halfWidth == 2 ? HALF_TWO : 0);
      const long long sum = halfWidthCostSum + piece;
      charge(sum, halfWidthLikely);
      if (halfWidthLikely && sum >= RARE_FROM && sum < RARE_FROM * halfWidth) --r.rare;
      if (halfWidthLikely && sum >= RARE_FROM * halfWidth) ++r.rareHalfWidth;
    }
    halfWidth = 0;
    halfWidthCostSum = 0;
    halfWidthLikely = true;
  }

 public:
  LineCost(Reading& reading, const Characters& characters) : r(reading), table(characters) {}

  void add(const Char& ch) {
    const uint32_t c = ch.isText() ? ch.code : 0;
    // ASCII that may be the second byte of a two-byte character read wrong;
    // a digit never is.
    const bool mayBeSecondByte = ch.kind == Char::ASCII_BYTE && c > ' ' && !inRange(c, '0', '9');
    if (!isHalfWidth(c)) endHalfWidth(c);
    const bool wasWide = wideWaiting;
    wideWaiting = false;
    if (signWaiting) {
      const bool likely = isAsciiAlnum(c) || isBlank(c);
      charge(RARE, likely);
      signWaiting = false;
    }
    const Script script = ch.kind == Char::CHARACTER && ch.row == 0 ? scriptOf(c) : NO_SCRIPT;
    const bool letter = (ch.kind == Char::ASCII_BYTE && isAsciiLetter(c)) || script != NO_SCRIPT;
    if (!letter && inWord) endWord();
    if (!isBlank(c) && !inWord) decideWaiting(letter && isAsciiLetter(c));
    if (letter) {
      if (!inWord) {
        inWord = true;
        wordAfterAsciiWord = afterAsciiWord;
      }
      ++(script == NO_SCRIPT ? word.ascii : script == GREEK_LETTER ? word.greek : script == CYRILLIC ? word.cyrillic : word.latin);
      if ((script == LATIN || script == MARK) && c >= 0x180) ++word.farLatin;
    } else if (!isBlank(c)) {
      afterAsciiWord = false;
    }
    switch (ch.kind) {
      case Char::ASCII_BYTE:
        // Right after a full-width character it most often is, of a
        // Shift_JIS character.
        if (mayBeSecondByte && (isWide(prev) || isHalfWidth(prev))) charge(GLUED);
        break;
      case Char::NO_CHARACTER:
        ++r.noText;
        r.cost += NO_TEXT;
        break;
      case Char::CUT_SHORT:
        ++r.cutShort;
        r.cost += CUT;
        break;
      case Char::CHARACTER:
        ++r.characters;
        if (letter) break;
        if (ch.row == 0 && (inRange(c, 0xa0, 0xbf) || c == 0xd7 || c == 0xf7)) {
          if (isAsciiAlnum(prev) || isBlank(prev))
            charge(RARE);
          else
            signWaiting = true;
          break;
        }
        if (isHalfWidth(c)) {
          const int cost = halfWidthCost(prev, c, bracketOpen);
          if (halfWidth++ == 0) halfWidthAfterWide = isWide(prev);
          halfWidthCostSum += cost;
          halfWidthLikely = halfWidthLikely && cost < UNLIKELY;
          if (c == 0xff62) bracketOpen = true;
          break;
        }
        {
          const int cost = ch.row != 0 ? rowCost(ch.row, ch.cell) : ownCost(c, table);
          charge(cost);
          wideWaiting = ch.length >= 3 && c >= 0x800 && cost < UNLIKELY;
        }
        break;
    }
    if (wasWide && !mayBeSecondByte) ++r.wide;
    prev = c;
  }

  void end() {
    if (wideWaiting) ++r.wide;
    wideWaiting = false;
    endHalfWidth(0);
    if (signWaiting) charge(RARE, false);
    if (inWord) endWord();
    decideWaiting(false);
  }
};

constexpr Encoding JUDGED[3] = {UTF_8, SHIFT_JIS, EUC_JP};

}  // namespace

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

Encoding fromName(std::string_view name) {
  const std::string n = lowerLetters(name);
  if (n == "utf8") return UTF_8;
  if (n == "shiftjis" || n == "sjis" || n == "cp932" || n == "windows31j" || n == "mskanji") return SHIFT_JIS;
  if (n == "eucjp") return EUC_JP;
  if (n == "ascii" || n == "usascii") return ASCII;
  return UNKNOWN_ENCODING;
}

const char* nameOf(Encoding e) {
  switch (e) {
    case UTF_8:
      return "UTF-8";
    case SHIFT_JIS:
      return "Shift_JIS";
    case EUC_JP:
      return "EUC-JP";
    case ASCII:
      return "ASCII";
    default:
      return "an unknown encoding";
  }
}

Reading& Reading::operator+=(const Reading& other) {
  cost += other.cost;
  noText += other.noText;
  cutShort += other.cutShort;
  unlikely += other.unlikely;
  doubt += other.doubt;
  characters += other.characters;
  rare += other.rare;
  rareHalfWidth += other.rareHalfWidth;
  wide += other.wide;
  return *this;
}

namespace {
// The reading of a line; with `stopAtNoText`, only as far as its first byte
// that is no text (the reading is then invalid and its cost partial).
Reading readingOf(std::string_view line, Encoding e, bool stopAtNoText = false) {
  Reading r;
  if (isAscii(line)) return r;
  const Characters& table = Characters::get();
  LineCost cost(r, table);
  for (size_t i = 0; i < line.size();) {
    const Char ch = decode(line, i, e, table);
    cost.add(ch);
    if (stopAtNoText && !ch.isText()) return r;
    i += ch.length;
  }
  cost.end();
  return r;
}
}  // namespace

void EncodingJudge::add(std::string_view line) {
  if (isAscii(line)) return;
  ++lines;
  bytes += line.size();
  for (int k = 0; k < 3; ++k) readings[k] += readingOf(line, JUDGED[k]);
}

Encoding EncodingJudge::verdict() const {
  if (lines == 0) return ASCII;
  // Shift_JIS, the kanji formats' own, then EUC-JP at equal costs. UTF-8
  // characters of three bytes, which other text seldom reads as, count
  // for UTF-8.
  // Of the readings that read the text whole in characters records hold,
  // when one does, so that the one chosen reads it; else of all.
  const bool anyLikely = readings[0].plausible() || readings[1].plausible() || readings[2].plausible();
  const Reading& utf8 = readings[0];
  const long long costs[3] = {utf8.cost - (utf8.valid() ? WIDE * utf8.wide : 0), readings[1].cost, readings[2].cost};
  int best = -1;
  for (const int k : {1, 2, 0})
    if ((!anyLikely || readings[k].plausible()) && (best < 0 || costs[k] < costs[best])) best = k;
  return JUDGED[best];
}

Encoding plainlyOther(std::string_view text, Encoding e, bool kanjiRecord) {
  if (isAscii(text) || (e != UTF_8 && e != SHIFT_JIS && e != EUC_JP)) return UNKNOWN_ENCODING;
  Reading own;
  bool ownRead = false;
  Encoding other = UNKNOWN_ENCODING;
  long long cost = 0;
  for (Encoding k : JUDGED) {
    if (k == e) continue;
    // Most texts are no text at all in the other encodings.
    const Reading r = readingOf(text, k, true);
    if (!r.plausible()) continue;
    if (!ownRead) {
      own = readingOf(text, e);
      ownRead = true;
      if (kanjiRecord) own.rare -= own.rareHalfWidth;
      // A text that reads as records are written is the record's.
      if (own.unlikely == 0 && own.rare == 0) return UNKNOWN_ENCODING;
    }
    // Two likely readings leave the record's own; one of characters
    // records seldom hold gives way only to one of none such. The other
    // must cost plainly less as well.
    if (own.unlikely == 0 && r.rare > 0) continue;
    if (3 * r.cost > 2 * (own.cost + own.doubt)) continue;
    if (other == UNKNOWN_ENCODING || r.cost < cost) {
      other = k;
      cost = r.cost;
    }
  }
  return other;
}

size_t kanjiLabelEnd(std::string_view line, Encoding e) {
  if (!line.empty() && (line[0] == '*' || line[0] == '#')) return 1;
  // A header word is a few characters, none of them a blank.
  const Characters& table = Characters::get();
  for (size_t i = 0, n = 0; i < line.size() && n < 16; ++n) {
    const Char ch = decode(line, i, e, table);
    if (!ch.isText() || isBlank(ch.code)) return 0;
    i += ch.length;
    if (ch.code == 0xff1a) return i;  // "："
  }
  return 0;
}

size_t firstInvalidByte(std::string_view s, Encoding e) {
  const Characters& table = Characters::get();
  for (size_t i = 0; i < s.size();) {
    const Char ch = decode(s, i, e, table);
    if (!ch.isText()) return i;
    i += ch.length;
  }
  return std::string_view::npos;
}

std::string toEucJp(const std::string& s, Encoding e) {
  switch (e) {
    case UTF_8:
      return isAscii(s) ? s : kiv::misc::utf8ToEucJp(s);
    case SHIFT_JIS: {
      // The arithmetic conversion drops half-width katakana: a record keeps
      // them, in EUC-JP's form.
      std::string out, run;
      for (size_t i = 0; i < s.size();) {
        const unsigned b = byteAt(s, i);
        if (inRange(b, 0xa1, 0xdf)) {
          out += kiv::misc::shiftJisToEucJp(run);
          run.clear();
          out += '\x8e';
          out += static_cast<char>(b);
          ++i;
          continue;
        }
        const size_t n = b < 0x80 || i + 1 == s.size() ? 1 : 2;
        run.append(s, i, n);
        i += n;
      }
      return out + kiv::misc::shiftJisToEucJp(run);
    }
    default:
      return s;
  }
}

std::string readable(std::string_view s, Encoding e, size_t at, size_t limit) {
  // Where the text shown starts: a character boundary far enough before
  // byte `at` that the bytes after it fit.
  const Characters& table = Characters::get();
  size_t from = 0;
  const size_t keep = limit / 3;
  if (at > keep && s.size() > limit) {
    for (size_t i = 0; i < s.size() && i + keep <= at;) {
      from = i;
      const Char ch = decode(s, i, e, table);
      i += ch.isText() ? ch.length : 1;
    }
  }
  std::string out = from > 0 ? "..." : "";
  std::string run;  // valid text not yet converted
  for (size_t i = from; i < s.size();) {
    const Char ch = decode(s, i, e, table);
    if (ch.isText()) {
      run.append(s, i, ch.length);
      i += ch.length;
      continue;
    }
    out += toEucJp(run, e);
    run.clear();
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byteAt(s, i));
    out += escaped;
    ++i;
  }
  out += toEucJp(run, e);
  return excerpt(out, limit);
}

std::string excerpt(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  for (;;) {
    const unsigned char b = static_cast<unsigned char>(text[end]);
    const size_t width = b < 0x80 ? 1 : b == 0x8f ? 3 : 2;
    if (end + width > limit) break;
    end += width;
  }
  return text.substr(0, end) + "...";
}

}  // namespace kiv::record::encoding
