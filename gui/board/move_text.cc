#include "board/move_text.h"

#include "core/piece_value_table.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <limits>

namespace kavrel::gui {

namespace {

const char* const kanjiNumerals[10] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

const char* const ptypeKanjiTable[kiv::PTYPE_SIZE] = {
    "", "", "と", "杏", "圭", "全", "馬", "竜", "玉", "金", "歩", "香", "桂", "銀", "角", "飛"};

// A rank or file outside 0 to 9 cannot come from a real move; write its
// number rather than read outside the table.
QString rankText(int rank) {
  if (rank < 0 || rank > 9) return QString::number(rank);
  return QString::fromUtf8(kanjiNumerals[rank]);
}

int orderValue(kiv::Move m) {
  const kiv::Ptype t = m.ptype();
  return kiv::eval::pieceValue(t) + kiv::eval::pieceValue(kiv::unpromote(t));
}

}  // namespace

QString ptypeKanji(kiv::Ptype ptype) {
  return QString::fromUtf8(ptypeKanjiTable[static_cast<unsigned>(ptype) & 15]);
}

QString moveText(kiv::Move move) {
  const kiv::Position from = move.from(), to = move.to();
  if (from.isPieceStand() && to.isPieceStand()) return QStringLiteral("PASS");
  if (move == kiv::MOVE_INVALID || move == kiv::MOVE_DECLARE_WIN) return QStringLiteral("INVALID");
  const char* mark = move.player() == kiv::BLACK ? "▲" : "△";
  QString text = QString::fromUtf8(mark) +
                 QStringLiteral("%1%2%3").arg(to.x()).arg(rankText(to.y())).arg(ptypeKanji(move.ptype()));
  if (!from.isPieceStand()) text += QStringLiteral(" (%1%2)").arg(from.x()).arg(rankText(from.y()));
  return text;
}

int compareMoves(kiv::Move a, kiv::Move b) {
  const kiv::Position ta = a.to(), tb = b.to();
  if (ta.isPieceStand()) return tb.isPieceStand() ? 0 : -1;
  if (tb.isPieceStand()) return 1;
  if (ta.x() != tb.x()) return ta.x() < tb.x() ? -1 : 1;
  if (ta.y() != tb.y()) return ta.y() < tb.y() ? -1 : 1;
  const int va = orderValue(a), vb = orderValue(b);
  if (va != vb) return va < vb ? -1 : 1;
  return 0;
}

namespace {

// The joiners of composed characters.
bool joiner(char32_t c) { return c == 0x200c || c == 0x200d; }

bool hidden(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:  // a lone one: a byte of a file name that is no text
      return true;
    default:
      return false;
  }
}

// A mark drawn over or under the letter before it, not beside it.
bool stacked(char32_t c) {
  const QChar::Category kind = QChar::category(c);
  return kind == QChar::Mark_NonSpacing || kind == QChar::Mark_Enclosing;
}

QString escape(char32_t c) {
  switch (c) {
    case 0:
      return QStringLiteral("\\0");
    case '\t':
      return QStringLiteral("\\t");
    case '\n':
      return QStringLiteral("\\n");
    case '\r':
      return QStringLiteral("\\r");
    default:
      if (c < 0x80) return QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0'));
      // The byte that a file name holds in its place (decodeFileName).
      if (c >= 0xdc80 && c <= 0xdcff)
        return QStringLiteral("\\x%1").arg(static_cast<uint>(c - 0xdc00), 2, 16, QLatin1Char('0'));
      if (c < 0x10000) return QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
      return QStringLiteral("\\U%1").arg(static_cast<uint>(c), 8, 16, QLatin1Char('0'));
  }
}

}  // namespace

namespace {

// visibleText of the text's start, stopped before the character whose shown
// form would take the result past `limit` characters; `end` gets the index
// of that character (the text's size when all of it fits). With
// `lineFeeds`, a line feed stays one.
QString visibleStart(const QString& text, qsizetype limit, qsizetype& end, bool lineFeeds = false) {
  QString out;
  qsizetype copied = 0;  // text before this index is in out, or needs no change
  qsizetype length = 0;  // characters of the result so far
  int marks = 0;         // marks drawn on the last letter so far
  qsizetype i = 0;
  for (; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    const qsizetype at = i;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    bool shownAsItIs = true;
    if (stacked(c))
      shownAsItIs = ++marks <= MAX_MARKS_PER_LETTER;
    else if (!joiner(c)) {
      marks = 0;
      shownAsItIs = !hidden(c) || (lineFeeds && c == '\n');
    }
    const QString written = shownAsItIs ? QString() : escape(c);
    const qsizetype width = shownAsItIs ? i + 1 - at : written.size();
    if (length + width > limit) {
      i = at;
      break;
    }
    length += width;
    if (shownAsItIs) continue;
    out += QStringView(text).mid(copied, at - copied);
    out += written;
    copied = i + 1;
  }
  end = i;
  if (copied == 0) return end == text.size() ? text : text.left(end);
  out += QStringView(text).mid(copied, end - copied);
  return out;
}

QString leftOut(qsizetype count) {
  return QCoreApplication::translate("kavrel::gui", " [... %1 more characters not shown]").arg(count);
}

// The shown start of a text, and the note of what is left out.
QString shownStart(const QString& text, qsizetype limit, bool lineFeeds) {
  qsizetype end = 0;
  QString shown = visibleStart(text, limit, end, lineFeeds);
  if (end < text.size()) shown += leftOut(text.size() - end);
  return shown;
}

}  // namespace

QString escapedCharacter(char32_t c) { return escape(c); }

QString visibleText(const QString& text) {
  qsizetype end = 0;
  return visibleStart(text, std::numeric_limits<qsizetype>::max(), end);
}

QString shownText(const QString& text, qsizetype limit) { return shownStart(text, limit, false); }

QString shownLines(const QString& text, qsizetype limit) { return shownStart(text, limit, true); }

QString cutText(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype kept = std::max<qsizetype>(limit, 0);
  if (kept > 0 && text[kept - 1].isHighSurrogate()) --kept;
  return text.left(kept) + leftOut(text.size() - kept);
}

}  // namespace kavrel::gui
