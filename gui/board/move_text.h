// Short move texts for lists, labels and trees, and the order of sorted
// move lists.
#ifndef KAVREL_GUI_BOARD_MOVE_TEXT_H
#define KAVREL_GUI_BOARD_MOVE_TEXT_H

#include "core/basic_type.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <string>

namespace kiv::state { class NumEffectState; }

namespace kavrel::gui {

// "▲7六歩 (7七)": side mark, destination, piece after the move, origin.
QString moveText(kiv::Move move);
// One-kanji name of a piece type; empty for PTYPE_EMPTY and PTYPE_EDGE.
QString ptypeKanji(kiv::Ptype ptype);
// The KI2 notation of a move in its position, padded with ideographic
// spaces to at least 14 bytes of EUC-JP.
QString ki2MoveText(kiv::Move move, const kiv::state::NumEffectState& state, kiv::Move previous);
// -1 when a comes first, 1 when b does, 0 when the order does not decide.
int compareMoves(kiv::Move a, kiv::Move b);

// EUC-JP bytes from the library as text; invalid bytes become U+FFFD.
QString fromEucJp(const std::string& bytes);

// Marks drawn on one letter that visibleText leaves as they are: enough for
// the writing that stacks them (Vietnamese, Thai), while more would draw
// up into the line above.
constexpr int MAX_MARKS_PER_LETTER = 2;

// Text from outside the program made fit to be shown on one line: every
// control character, line or paragraph separator and invisible format
// character (direction overrides and the like) is written as an escape
// ("\0", "\r", "\x1b", "\u2028"), a byte of a file name that is no text
// as that byte ("\xff", decodeFileName), and so is every mark past the first
// MAX_MARKS_PER_LETTER on one letter ("\u0301"); the joiners of composed
// characters stay.
QString visibleText(const QString& text);
// The escape visibleText writes for a character it does not show ("\u202e").
QString escapedCharacter(char32_t c);

// The most characters of one text from outside that a widget is given.
constexpr qsizetype MAX_SHOWN_CHARS = 1000;

// How every text from outside (a server's words, names, list rows) is
// given to a widget: visibleText of its start, at most `limit` characters
// once escaped (an escape is never split), followed by
// " [... N more characters not shown]" when N characters were left out.
// Only the shown start is looked at, however long the text.
QString shownText(const QString& text, qsizetype limit = MAX_SHOWN_CHARS);
// The most characters of a text of several lines from outside (a comment)
// that a widget is given: a page or two of a book, drawn at once however
// the text runs.
constexpr qsizetype MAX_SHOWN_TEXT_CHARS = 10000;
// shownText for a text of several lines (a record's or a problem's
// comment): its line feeds stay line feeds, and count one character each.
QString shownLines(const QString& text, qsizetype limit = MAX_SHOWN_TEXT_CHARS);
// The first `limit` characters of a text already fit to be shown (a pair of
// surrogates is never split), with the same note when some were left out.
QString cutText(const QString& text, qsizetype limit);

}  // namespace kavrel::gui

#endif
