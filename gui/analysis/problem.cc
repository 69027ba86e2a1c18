#include "analysis/problem.h"

#include "board/move_text.h"
#include "record/file_name.h"
#include "record/kifu_file.h"

#include "core/csa_error.h"
#include "misc/data_file.h"
#include "record/record_file.h"
#include "record/csa_notation.h"
#include "record/csa_record.h"
#include "search/simple_hash_record.h"
#include "state/num_effect_state.h"

#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// Content of a problem file that is no expectation the judge can use.
class ProblemError : public std::runtime_error {
 public:
  explicit ProblemError(const QString& what) : std::runtime_error(what.toStdString()), text(what) {}
  // The message as it was written: what() is UTF-8, not the library's EUC-JP.
  QString text;
};

std::string latin1(const QString& text) { return text.toLatin1().toStdString(); }

// Why m is no move of the problem: the special words are taken as the
// notation defines them; every other move must be one the position's side
// to move can play.
std::string whyNotPlayable(kiv::Move m, const kiv::state::SimpleState& position) {
  if (m == kiv::MOVE_INVALID || m == kiv::MOVE_DECLARE_WIN || m.isPass()) return "";
  return kiv::record::whyIllegal(position, m);
}

// The first <move> under `moves` (in the order of the file) beyond the
// moves a record may hold; null when there is none. Walked without
// recursion, however deep the sets and lists nest.
QDomElement moveBeyondTheBound(const QDomNode& moves) {
  int count = 0;
  for (QDomNode n = moves.firstChild(); !n.isNull();) {
    if (n.isElement() && n.toElement().tagName() == QLatin1String("move") && ++count > kiv::record::MAX_RECORD_MOVES)
      return n.toElement();
    if (n.hasChildNodes()) {
      n = n.firstChild();
      continue;
    }
    while (!n.isNull() && n.nextSibling().isNull()) {
      n = n.parentNode();
      if (n == moves) n.clear();
    }
    if (!n.isNull()) n = n.nextSibling();
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------- loading
std::unique_ptr<BaseMove> BaseMove::create(const QDomNode& node, const kiv::state::SimpleState& position) {
  if (!node.isElement()) {
    if (node.isNull()) throw ProblemError(QStringLiteral("an element without the expected move"));
    throw ProblemError(QStringLiteral("text or comment where an expected move belongs: \"%1\"")
                           .arg(node.nodeValue().trimmed()));
  }
  const QString tag = node.toElement().tagName();
  std::unique_ptr<BaseMove> made;
  if (tag == QLatin1String("move"))
    made = std::make_unique<ProblemMove>();
  else if (tag == QLatin1String("moveSet"))
    made = std::make_unique<ProblemMoveSet>();
  else if (tag == QLatin1String("moveList"))
    made = std::make_unique<ProblemMoveList>();
  else
    throw ProblemError(QStringLiteral("unknown element <%1> where an expected move belongs").arg(tag));
  made->load(node, position);
  return made;
}

BaseMove* ProblemMove::load(const QDomNode& node, const kiv::state::SimpleState& position) {
  const QDomElement e = node.toElement();
  if (e.hasAttribute(QStringLiteral("good_move")))
    type_ = GOOD_MOVE;
  else if (e.hasAttribute(QStringLiteral("bad_move")))
    type_ = BAD_MOVE;
  const QString text = e.text();
  // Read as a record's move line is: what is wrong with the text is said
  // before the notation's reader would complain on standard error.
  namespace csa = kiv::record::csa;
  const std::string why =
      csa::whyNoMove(text.toUtf8().toStdString(), position, kiv::record::encoding::UTF_8);
  if (!why.empty())
    throw ProblemError(QStringLiteral("unreadable move \"%1\": %2").arg(text, KifuFile::describeReason(why)));
  move_ = csa::strToMove(latin1(text), position);
  if (const std::string illegal = whyNotPlayable(move_, position); !illegal.empty())
    throw ProblemError(
        QStringLiteral("move \"%1\" is not legal in its position: %2").arg(text, KifuFile::describeReason(illegal)));
  return this;
}

BaseMove* ProblemMoveSet::load(const QDomNode& node, const kiv::state::SimpleState& position) {
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
    moves.push_back(create(child, position));
  return this;
}

BaseMove* ProblemMoveList::load(const QDomNode& node, const kiv::state::SimpleState& position) {
  kiv::state::SimpleState working(position);
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
    moves.push_back(create(child, working));
    const kiv::Move m = moves.back()->move();
    // Checked legal by the move's own load; a set or a list plays nothing.
    if (m != kiv::MOVE_INVALID && m != kiv::MOVE_DECLARE_WIN) working.makeMove(m);
  }
  return this;
}

void Problem::load(const QDomNode& first) {
  for (QDomNode node = first; !node.isNull(); node = node.nextSibling()) {
    if (!node.isElement() || node.toElement().tagName() != QLatin1String("problem")) continue;
    try {
      for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement()) continue;
        const QDomElement e = child.toElement();
        const QString tag = e.tagName();
        if (tag == QLatin1String("state") && !e.text().isEmpty()) {
          const kiv::record::csa::CsaText csa(latin1(e.text()));
          state = csa.initialEffectState().simpleState();
        } else if (tag == QLatin1String("moves")) {
          if (const QDomElement beyond = moveBeyondTheBound(e); !beyond.isNull())
            throw ProblemError(KifuFile::describeReason(kiv::record::tooManyMoves(
                beyond.lineNumber(), kiv::record::encoding::toEucJp(beyond.text().toStdString(),
                                                                    kiv::record::encoding::UTF_8))));
          moves = BaseMove::create(e.firstChild(), state);
        }
        if (tag == QLatin1String("comment")) comment = e.text().trimmed();
      }
      if (!moves) error = QStringLiteral("no <moves> element: nothing to judge");
    } catch (const ProblemError& x) {
      moves.reset();
      error = kavrel::gui::visibleText(x.text);
    } catch (const std::exception& x) {
      moves.reset();
      error = KifuFile::describeError(x);
    }
    return;
  }
  std::cerr << "<problem> not found\n";
  error = QStringLiteral("no <problem> element");
}

Problem Problem::fromFile(const QString& path) {
  Problem problem;
  // Far more than a problem's position, moves and comment; a pipe or a
  // device is refused without waiting on it.
  constexpr std::uintmax_t MAX_BYTES = 4 << 20;
  std::string bytes, reason;
  std::uintmax_t size = 0;
  if (!kiv::misc::readFileBytes(kavrel::gui::encodeFileName(path), bytes, reason, MAX_BYTES + 1, &size)) {
    std::cerr << "<problem> not found\n";
    problem.error = QStringLiteral("cannot open the file: %1").arg(kavrel::gui::decodeFileName(reason));
    return problem;
  }
  if (size > MAX_BYTES) {
    std::cerr << "<problem> not found\n";
    problem.error = QStringLiteral("the file holds more than %1 bytes, more than any problem").arg(MAX_BYTES);
    return problem;
  }
  QDomDocument document;
  QString message;
  int line = 0;
  int column = 0;
  if (!document.setContent(QByteArray::fromStdString(bytes), &message, &line, &column)) {
    // Half a document could drop alternatives of a set and change the verdict.
    problem.error = QStringLiteral("not well-formed XML (line %1, column %2): %3").arg(line).arg(column).arg(message);
    return problem;
  }
  problem.load(document.firstChild());
  return problem;
}

// ---------------------------------------------------------------- judging
ProblemRow* ProblemMove::judge(ProblemRows& rows, const SearchAnswer* answer, bool& success) const {
  switch (type_) {
    case GOOD_MOVE:
      success = !answer || (answer->stored && answer->best == move_);
      break;
    case BAD_MOVE:
      success = !answer || (answer->stored && answer->best != move_);
      break;
    default:
      success = true;
  }
  rows.push_back({move_, type_, success, {}});
  return &rows.back();
}

ProblemRow* ProblemMoveSet::judge(ProblemRows& rows, const SearchAnswer* answer, bool& success) const {
  bool others = true;
  bool anyGood = false;
  bool goodFound = false;
  for (const auto& m : moves) {
    bool ok = false;
    m->judge(rows, answer, ok);
    const auto* single = dynamic_cast<const ProblemMove*>(m.get());
    if (single && single->type() == ProblemMove::GOOD_MOVE) {
      anyGood = true;
      goodFound = goodFound || ok;
    } else {
      others = others && ok;
    }
  }
  success = others && (!anyGood || goodFound);
  return nullptr;
}

// Only the first element is compared with the search: the later ones stand
// in positions after it, which the search's record of the problem's
// position does not answer. They are shown as the line that follows.
ProblemRow* ProblemMoveList::judge(ProblemRows& rows, const SearchAnswer* answer, bool& success) const {
  success = true;
  ProblemRows* where = &rows;
  for (size_t i = 0; i < moves.size(); ++i) {
    bool ok = false;
    ProblemRow* row = moves[i]->judge(*where, i == 0 ? answer : nullptr, ok);
    success = success && ok;
    // An element after a nested set or list goes beside the set's rows.
    if (row) where = &row->children;
  }
  return nullptr;
}

bool Problem::judge(ProblemRows& rows, const kiv::search::SimpleHashRecord* record) const {
  if (hasError() || !moves) return false;
  SearchAnswer answer{record != nullptr, kiv::MOVE_INVALID};
  if (record) answer.best = record->bestMove().move;
  bool success = false;
  moves->judge(rows, &answer, success);
  return success;
}
