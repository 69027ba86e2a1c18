// Problems: a position with the moves the engine is expected to choose or
// to avoid in it, read from an XML file of its own, and the judgement of a
// search's best move against them. No widgets here: the judgement fills
// plain rows that the problem tab turns into tree items.
//
// The file: a root element "problem" holding "state" (CSA position text),
// "moves" (one "move", "moveSet" or "moveList") and "comment". A "move"
// holds one CSA move; its attribute "good_move" (the search must choose
// it) or "bad_move" (it must not) decides its type. A "moveSet" holds
// expectations at one position (its good moves are alternatives); a
// "moveList" is a line of play, each element read in the position after
// the moves before it.
#ifndef KAVREL_GUI_ANALYSIS_PROBLEM_H
#define KAVREL_GUI_ANALYSIS_PROBLEM_H

#include "core/basic_type.h"
#include "state/simple_state.h"

#include <QtCore/QString>
#include <QtXml/QDomNode>

#include <list>
#include <memory>
#include <vector>

namespace kiv::search {
class SimpleHashRecord;
}

// One judged expected move; a line's later moves hang below its first.
struct ProblemRow {
  kiv::Move move;
  int type;
  bool success;
  std::list<ProblemRow> children;  // a list: rows keep their address as it grows
};
using ProblemRows = std::list<ProblemRow>;

// What a search answered for the position an expected move is read in.
struct SearchAnswer {
  bool stored;      // the table held a record of the position
  kiv::Move best;   // its best move
};

class BaseMove {
 public:
  virtual ~BaseMove() = default;
  // Reads the element's moves in position; throws ProblemError or the CSA
  // reader's error on anything that is not a readable, legal expectation.
  virtual BaseMove* load(const QDomNode& node, const kiv::state::SimpleState& position) = 0;
  virtual kiv::Move move() const { return kiv::MOVE_INVALID; }
  // Adds the rows of this expectation to rows and writes its verdict.
  // answer is null for a move that the search did not answer: the later
  // moves of a line, in positions the search of the problem never reached
  // as its root; those are shown but not compared. Returns the row made,
  // or null for a set or list.
  virtual ProblemRow* judge(ProblemRows& rows, const SearchAnswer* answer, bool& success) const = 0;

  // The expectation for the node's element, loaded; owned by the caller.
  static std::unique_ptr<BaseMove> create(const QDomNode& node, const kiv::state::SimpleState& position);
};

class ProblemMove : public BaseMove {
 public:
  enum Type { NORMAL_MOVE = 0, GOOD_MOVE = 1, BAD_MOVE = 2 };

  BaseMove* load(const QDomNode& node, const kiv::state::SimpleState& position) override;
  kiv::Move move() const override { return move_; }
  int type() const { return type_; }
  ProblemRow* judge(ProblemRows& rows, const SearchAnswer* answer, bool& success) const override;

 private:
  kiv::Move move_ = kiv::MOVE_INVALID;
  int type_ = NORMAL_MOVE;
};

// The elements of a set or a list, owned, in the file's order.
class ProblemMoveGroup : public BaseMove {
 public:
  const std::vector<std::unique_ptr<BaseMove>>& elements() const { return moves; }

 protected:
  std::vector<std::unique_ptr<BaseMove>> moves;
};

class ProblemMoveSet : public ProblemMoveGroup {
 public:
  BaseMove* load(const QDomNode& node, const kiv::state::SimpleState& position) override;
  ProblemRow* judge(ProblemRows& rows, const SearchAnswer* answer, bool& success) const override;
};

class ProblemMoveList : public ProblemMoveGroup {
 public:
  BaseMove* load(const QDomNode& node, const kiv::state::SimpleState& position) override;
  ProblemRow* judge(ProblemRows& rows, const SearchAnswer* answer, bool& success) const override;
};

class Problem {
 public:
  kiv::state::SimpleState state{kiv::state::HIRATE};
  std::unique_ptr<BaseMove> moves;
  QString comment;
  // Why the problem cannot be judged; empty for a readable problem.
  QString error;

  bool hasError() const { return !error.isEmpty(); }

  // Fills the problem from the document's top-level nodes, starting at
  // first. Unreadable content leaves an error and no expected moves.
  void load(const QDomNode& first);
  // The verdict for the search's record of the problem's position (null
  // when the table holds none); the rows go to rows. A problem with an
  // error fails and adds no row.
  bool judge(ProblemRows& rows, const kiv::search::SimpleHashRecord* record) const;

  // The problem of an XML file; a file that cannot be opened or is not
  // well-formed XML gives a problem with an error.
  static Problem fromFile(const QString& path);
};

#endif
