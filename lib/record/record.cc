/*
 * Keeps a game as two arrays that refer to each other by index: a node lists the move records that
 * leave it, and a move record names the node it leads to. Node 0 exists from construction and is
 * the root. appendMove grows the tree at the visitor's cursor, and collectMainLine walks it back
 * out along first children. Pointers from nodeAt and moveRecord point into the arrays, so adding a
 * node or move record can leave them dangling.
 */
#include "record/record.h"

#include <iostream>
#include <stdexcept>

#include "state/num_effect_state.h"

namespace kiv::record {

Record::Record() : initialState(state::HIRATE), nodes(1) {}

void Record::setInitialState(const state::SimpleState& s) {
  initialState = s;
  initialState.recountHandsAndPawnFiles();
}

state::NumEffectState Record::initialEffectState() const {
  if (!initialState.checkConsistency(true)) {
    std::cerr << "Record: bad initial state " << __FILE__ << " " << __LINE__ << std::endl;
    throw csa::CsaIOError("Record: bad initial state");
  }
  return state::NumEffectState(initialState);
}

RecordNode* Record::nodeAt(int index) {
  return index >= 0 && index < nodeCount() ? &nodes[index] : nullptr;
}
const RecordNode* Record::nodeAt(int index) const {
  return index >= 0 && index < nodeCount() ? &nodes[index] : nullptr;
}

MoveRecord* Record::moveRecord(int index) {
  return index >= 0 && index < moveRecordCount() ? &moves[index] : nullptr;
}
const MoveRecord* Record::moveRecord(int index) const {
  return index >= 0 && index < moveRecordCount() ? &moves[index] : nullptr;
}

int Record::addNode() {
  nodes.emplace_back();
  return nodeCount() - 1;
}

int Record::addMoveRecord(const MoveRecord& m) {
  moves.push_back(m);
  return moveRecordCount() - 1;
}

// Appends to the four lists without clearing them, one entry per move in each, so lists that start
// empty stay parallel. The walk ends at a node without children; an index outside the arrays
// throws std::out_of_range.
void Record::collectMainLine(std::vector<Move>& outMoves, std::vector<int>& outTimes,
                             std::vector<std::string>& outComments, std::vector<AnalysisInfo>& outAnalyses) const {
  const RecordNode* node = &nodes.at(0);
  while (!node->children.empty()) {
    const MoveRecord& m = moves.at(node->children.front());
    outMoves.push_back(m.getMove());
    outTimes.push_back(m.getTime());
    outComments.push_back(m.comment);
    outAnalyses.push_back(m.analysis);
    node = &nodes.at(m.getNodeIndex());
  }
}

void Record::collectMainLineMoves(std::vector<Move>& outMoves, std::vector<int>& outTimes) const {
  std::vector<std::string> comments;
  std::vector<AnalysisInfo> analyses;
  collectMainLine(outMoves, outTimes, comments, analyses);
}

std::vector<Move> Record::mainLineMoves() const {
  std::vector<Move> result;
  std::vector<int> times;
  collectMainLineMoves(result, times);
  return result;
}

RecordVisitorObserver::~RecordVisitorObserver() = default;
RecordVisitor::~RecordVisitor() = default;
IRecordStream::~IRecordStream() = default;
ORecordStream::~ORecordStream() = default;

void applyRecordMove(state::SimpleState& s, Move m) {
  // makeMove flips only the turn for a pass and refuses the special words
  // and squares that do not hold what the move needs.
  s.makeMove(m);
}

void RecordVisitor::appendMove(Move m) {
  if (m.isSpecial()) throw csa::CsaIOError("RecordVisitor: not a playable move");
  // The position is advanced first so that a move the position refuses
  // leaves the record as it was.
  if (state) applyRecordMove(*state, m);
  // The node is added before the parent is looked up, because addNode may move the array under an
  // earlier pointer. On a fresh record the first move gets n = 1 and k = 0, and the root gains
  // child 0.
  const int n = record->addNode();
  const int k = record->addMoveRecord(MoveRecord(m, n));
  RecordNode* parent = record->nodeAt(currentNode);
  if (!parent) throw std::out_of_range("RecordVisitor::appendMove: no current node");
  parent->addChild(k);
  currentNode = n;
  lastMoveIndex = k;
  // Observers run last, when the cursor, lastMoveIndex and the position, if there is one, already
  // include the move.
  for (auto& o : observers) o->update(this);
}

void writeInt(std::ostream& os, int value) {
  // Shifting is done unsigned so that a negative value gives its two's complement bytes; 258 is
  // written as 0, 0, 1, 2.
  const unsigned v = static_cast<unsigned>(value);
  for (int shift = 24; shift >= 0; shift -= 8) os.put(static_cast<char>((v >> shift) & 0xff));
}

int readInt(std::istream& is) {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = is.get();
    // The end of the stream counts as a zero byte: with just 0, 1 left the result is 65536, so a
    // short read shows in the stream's state, not in the value.
    v = (v << 8) | static_cast<unsigned>(c == std::char_traits<char>::eof() ? 0 : (c & 0xff));
  }
  return static_cast<int>(v);
}

std::ostream& operator<<(std::ostream& os, const Record& r) {
  os << "Record(" << "version=" << r.getVersion() << ",BLACK=" << r.playerName(BLACK)
     << ",WHITE=" << r.playerName(WHITE) << ",initial=" << std::endl;
  const state::NumEffectState initial = r.initialEffectState();
  os << static_cast<const state::SimpleState&>(initial) << std::endl;
  state::SimpleState current = r.getInitialState();
  std::vector<Move> moves;
  std::vector<int> times;
  std::vector<std::string> comments;
  std::vector<AnalysisInfo> analyses;
  r.collectMainLine(moves, times, comments, analyses);
  for (size_t i = 0; i < moves.size(); ++i) {
    applyRecordMove(current, moves[i]);
    os << moves[i] << "," << times[i] << "," << comments[i] << std::endl;
  }
  os << current << r.getInitialState() << ")";
  return os;
}

std::ostream& operator<<(std::ostream& os, const MoveRecord& mr) {
  return os << "MoveRecord(" << mr.getNodeIndex() << ")";
}

}  // namespace kiv::record
