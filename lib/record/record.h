// A loaded game: the initial position, a tree of moves with times,
// comments and search notes, the players' names, version, header and result.
#ifndef KIV_RECORD_RECORD_H
#define KIV_RECORD_RECORD_H

#include <exception>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/basic_type.h"
#include "core/csa_error.h"
#include "state/simple_state.h"

namespace kiv::state {
class NumEffectState;
}

namespace kiv::record {

struct AnalysisInfo {
  int value = 0;
  std::vector<Move> moves;  // from the position after the move
  bool operator==(const AnalysisInfo&) const = default;
};

class RecordNode {
 public:
  std::vector<int> children;  // move-record indices; the first is the main line
  std::string comment;

  void addChild(int moveIndex) { children.push_back(moveIndex); }
};

class MoveRecord {
  Move move;
  int32_t nodeIndex;
  int32_t time;

 public:
  std::string comment;
  AnalysisInfo analysis;

  MoveRecord(Move m, int node) : move(m), nodeIndex(node), time(0) {}
  Move getMove() const { return move; }
  int getNodeIndex() const { return nodeIndex; }
  int getTime() const { return time; }
  void setTime(int t) { time = t; }
};

// alignas: heap records start on a 16-byte boundary like the library's
// other large objects.
class alignas(16) Record {
 public:
  enum GameResult { UNKNOWN = 0, BLACK_WIN = 1, WHITE_WIN = 2, SENNICHITE = 3, JISHOGI = 4 };

 private:
  state::SimpleState initialState;
  std::string version;
  std::string playerNames[2];
  std::vector<RecordNode> nodes;
  std::vector<MoveRecord> moves;

 public:
  std::string header;  // header lines joined by "\n"
  int result = UNKNOWN;

  Record();

  const state::SimpleState& getInitialState() const { return initialState; }
  // Copies the position and recounts its hands and pawn files; throws
  // CsaIOError("2FU!") on two unpromoted pawns of one side on one file.
  void setInitialState(const state::SimpleState& s);
  // Throws CsaIOError("Record: bad initial state") when the initial
  // position is not consistent.
  state::NumEffectState initialEffectState() const;

  const std::string& getVersion() const { return version; }
  void setVersion(const std::string& v) { version = v; }
  const std::string& playerName(Player p) const { return playerNames[playerToIndex(p)]; }
  void setPlayerName(Player p, const std::string& name) { playerNames[playerToIndex(p)] = name; }

  int nodeCount() const { return static_cast<int>(nodes.size()); }
  int moveRecordCount() const { return static_cast<int>(moves.size()); }
  RecordNode* nodeAt(int index);
  const RecordNode* nodeAt(int index) const;
  // Null when index is outside the move records.
  MoveRecord* moveRecord(int index);
  const MoveRecord* moveRecord(int index) const;

  int addNode();
  int addMoveRecord(const MoveRecord& m);

  void collectMainLine(std::vector<Move>& outMoves, std::vector<int>& outTimes,
                       std::vector<std::string>& outComments, std::vector<AnalysisInfo>& outAnalyses) const;
  void collectMainLineMoves(std::vector<Move>& outMoves, std::vector<int>& outTimes) const;
  std::vector<Move> mainLineMoves() const;
};

class RecordVisitor;

class RecordVisitorObserver {
 public:
  virtual ~RecordVisitorObserver();
  virtual void update(RecordVisitor* visitor) = 0;
};

// The cursor through which readers append moves: it links each move under
// the current node and keeps the position in step with the appended moves.
class RecordVisitor {
 public:
  Record* record = nullptr;
  state::SimpleState* state = nullptr;
  int32_t lastMoveIndex = 0;
  int32_t currentNode = 0;
  std::vector<std::unique_ptr<RecordVisitorObserver>> observers;

  RecordVisitor() = default;
  RecordVisitor(const RecordVisitor&) = delete;
  RecordVisitor& operator=(const RecordVisitor&) = delete;
  ~RecordVisitor();

  // The move is not tested; readers test it against *state first.
  void appendMove(Move m);
  void addObserver(RecordVisitorObserver* observer) { observers.emplace_back(observer); }
};

// Advances s by m as the visitor does: a pass only flips the side to move.
void applyRecordMove(state::SimpleState& s, Move m);

// Plays a move of a record or of the user on a shown position (SimpleState
// or NumEffectState): the special words (resignation, win declaration) stand
// for no board move and change nothing; a pass flips the side to move.
// Returns false, with s unchanged, when the move does not fit the position.
template <class State>
bool playRecordMove(State& s, Move m) noexcept {
  if (m.isSpecial()) return true;
  try {
    s.makeMove(m);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

class IRecordStream {
 public:
  virtual void readRecord(Record* record) = 0;
  virtual ~IRecordStream();
};

class ORecordStream {
 public:
  virtual void writeRecord(Record* record) = 0;
  virtual ~ORecordStream();
};

// Four bytes, most significant first.
void writeInt(std::ostream& os, int value);
int readInt(std::istream& is);

std::ostream& operator<<(std::ostream& os, const Record& r);
std::ostream& operator<<(std::ostream& os, const MoveRecord& mr);

}  // namespace kiv::record

#endif
