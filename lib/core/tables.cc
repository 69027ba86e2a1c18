/*
 * Fills the constant tables for directions, piece numbers, square differences, piece types and
 * block centres, and runs the builders of the start-up steps. Builders are stored by step id;
 * setUpStaticTables() adds the ones defined here and then calls those registered in ascending id
 * order, so a builder may read just the tables of lower ids. A static object with an early init
 * priority triggers the run before ordinary static objects are constructed. Nothing here writes
 * the tables after that run.
 */
#include "core/tables.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "core/startup.h"

namespace kiv {

int directionOffsets[DIRECTION_SIZE];
Ptype PieceNumberPtypeTable[40];
RelativeTables relativeTables;
PtypeInfoTable ptypeTable;
Position Centering3x3[Position::SIZE];
Position Centering5x3[Position::SIZE];

// The text goes to stderr before the throw, because an exception that leaves a static initialiser
// ends in std::terminate and its message may never be shown.
void checkPoolAllocatorOption(int value) {
  if (value == 0) return;
  std::cerr << "compile option error! USE_GPL_POOL_ALLOCATOR inconsistency" << "\n"
            << value << " != " << 0 << "\n";
  throw std::logic_error("compile option error! USE_GPL_POOL_ALLOCATOR inconsistency");
}

namespace {

void buildDirectionTable() {
  for (int d = 0; d < DIRECTION_SIZE; ++d)
    directionOffsets[d] = blackDirectionOffset(static_cast<Direction>(d));
}

// The bounds must match the PieceNumber limits that PtypeInfoTable::build() stores. Number 31, for
// example, fails i < 30, passes i < 32 and becomes KING.
void buildPieceNumberTable() {
  for (int i = 0; i < 40; ++i) {
    Ptype t;
    if (i < 18) t = PAWN;
    else if (i < 22) t = KNIGHT;
    else if (i < 26) t = SILVER;
    else if (i < 30) t = GOLD;
    else if (i < 32) t = KING;
    else if (i < 36) t = LANCE;
    else if (i < 38) t = BISHOP;
    else t = ROOK;
    PieceNumberPtypeTable[i] = t;
  }
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Keeping the centre within 2-8 keeps the whole block on the board: square (1, 9) gets centre (2,
// 8).
void buildCentering3x3() {
  for (auto& p : Centering3x3) p = Position();
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) Centering3x3[Position(x, y).index()] = Position(clamp(x, 2, 8), clamp(y, 2, 8));
}

// A block five files wide needs a centre file of 3-7, so (1, 9) maps to (3, 8).
void buildCentering5x3() {
  for (auto& p : Centering5x3) p = Position();
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y) Centering5x3[Position(x, y).index()] = Position(clamp(x, 3, 7), clamp(y, 2, 8));
}

}  // namespace

void RelativeTables::build() {
  // Zero is the answer for squares that share no line, so entries not written below must be
  // cleared first.
  std::memset(this, 0, sizeof(*this));
  for (int l = LONG_DIRECTION_MIN; l <= LONG_DIRECTION_MAX; ++l) {
    const Direction d = static_cast<Direction>(l);
    const int dx = directionDx(d), dy = directionDy(d);
    const int u = blackDirectionOffset(d);
    for (int n = 1; n <= 8; ++n) {
      const int index = relativeIndex(n * dx, n * dy);
      longDirection[index] = l;
      shortStep[index] = u;
      unitStep[index] = u;
    }
  }
  // Knight jumps go into shortStep alone; unitStep and longDirection stay 0 for them. An offset is
  // 16 * dx + dy: (1, -2) gives 14 and (-1, 2) gives -14.
  shortStep[relativeIndex(1, -2)] = 14;
  shortStep[relativeIndex(-1, -2)] = -18;
  shortStep[relativeIndex(1, 2)] = 18;
  shortStep[relativeIndex(-1, 2)] = -14;
}

void PtypeInfoTable::build() {
  std::memset(this, 0, sizeof(*this));
  static const char* const names[16] = {"PTYPE_EMPTY", "PTYPE_EDGE", "PPAWN", "PLANCE", "PKNIGHT", "PSILVER",
                                        "PBISHOP",     "PROOK",      "KING",  "GOLD",   "PAWN",    "LANCE",
                                        "KNIGHT",      "SILVER",     "BISHOP", "ROOK"};
  static const char* const csa[16] = {"..", "XX", "TO", "NY", "NK", "NG", "UM", "RY",
                                      "OU", "KI", "FU", "KY", "KE", "GI", "KA", "HI"};
  static const uint32_t directions[16] = {0,     0,     0x5F,  0x5F, 0x5F, 0x5F,    0x2945A, 0x168A5,
                                          0xFF,  0x5F,  0x2,   0x800, 0x300, 0xA7, 0x29400, 0x16800};
  for (int t = 0; t < 16; ++t) {
    name[t] = names[t];
    csaName[t] = csa[t];
    moveDirections[t] = directions[t];
  }
  using N = PieceNumber;
  struct Kind { Ptype t; uint32_t bits; uint32_t index; int begin, end, minRank, maxRank; };
  // Word index 1 holds the piece numbers from 32 up. The rank limits are symmetric so that one
  // range serves both players: a knight on rank 2 has no move for BLACK and one on rank 8 none for
  // WHITE, hence 3-7.
  const Kind kinds[] = {
      {PAWN, N::PAWN_BITS, 0, N::PAWN_MIN, N::PAWN_MAX + 1, 2, 8},
      {KNIGHT, N::KNIGHT_BITS, 0, N::KNIGHT_MIN, N::KNIGHT_MAX + 1, 3, 7},
      {SILVER, N::SILVER_BITS, 0, N::SILVER_MIN, N::SILVER_MAX + 1, 1, 9},
      {GOLD, N::GOLD_BITS, 0, N::GOLD_MIN, N::GOLD_MAX + 1, 1, 9},
      {KING, N::KING_BITS, 0, N::BLACK_KING, N::WHITE_KING + 1, 1, 9},
      {LANCE, N::LANCE_BITS, 1, N::LANCE_MIN, N::LANCE_MAX + 1, 2, 8},
      {BISHOP, N::BISHOP_BITS, 1, N::BISHOP_MIN, N::BISHOP_MAX + 1, 1, 9},
      {ROOK, N::ROOK_BITS, 1, N::ROOK_MIN, N::ROOK_MAX + 1, 1, 9},
  };
  for (const Kind& k : kinds) {
    maskBits[k.t] = k.bits;
    maskIndex[k.t] = k.index;
    numberBegin[k.t] = k.begin;
    numberEnd[k.t] = k.end;
    minRank[k.t] = k.minRank;
    maxRank[k.t] = k.maxRank;
    // A promoted piece keeps its number, so it shares the mask of its basic type. The number range
    // is stored for the basic type only; begin() and end() reach it through t | 8.
    if (canPromote(k.t)) {
      maskBits[promote(k.t)] = k.bits;
      maskIndex[promote(k.t)] = k.index;
    }
  }
  for (Ptype t : {PAWN, BISHOP, ROOK, PPAWN, PBISHOP, PROOK}) betterToPromote[t] = 1;

  // An effect value is 1 for a single step, 2 * u + 1 for the first square of a long move and 2 *
  // u for the squares beyond it, u being the step. Bit 0 thus means that no square in between has
  // to be empty, and half of an even value is the step to walk. For BLACK with u = -1 the line
  // reads -1, then -2. WHITE gets the mirrored squares with the negated step.
  for (int k = 0; k < 16; ++k) {
    for (int l = 0; l < DIRECTION_SIZE; ++l) {
      if (!((moveDirections[k] >> l) & 1)) continue;
      const Direction d = static_cast<Direction>(l);
      const int dx = directionDx(d), dy = directionDy(d);
      const int u = blackDirectionOffset(d);
      int* blackRow = effect[k + 16];
      int* whiteRow = effect[k];
      if (l <= SHORT_DIRECTION_MAX) {
        blackRow[relativeIndex(dx, dy)] = 1;
        whiteRow[relativeIndex(-dx, -dy)] = 1;
      } else {
        blackRow[relativeIndex(dx, dy)] = 2 * u + 1;
        whiteRow[relativeIndex(-dx, -dy)] = -2 * u + 1;
        for (int n = 2; n <= 8; ++n) {
          blackRow[relativeIndex(n * dx, n * dy)] = 2 * u;
          whiteRow[relativeIndex(-n * dx, -n * dy)] = -2 * u;
        }
      }
    }
  }
}

bool PtypeInfoTable::hasDirectEffect(PtypeO o, int dx, int dy) const {
  if (std::abs(dx) > 8 || std::abs(dy) > 8) return false;
  return (getEffect(o, relativeIndex(dx, dy)) & 1) != 0;
}
// The first square of a long move holds 2 * u + 1, which is not 1 for a non-zero step, so the
// comparison picks out plain steps.
bool PtypeInfoTable::hasShortEffectOnly(PtypeO o, int dx, int dy) const {
  if (std::abs(dx) > 8 || std::abs(dy) > 8) return false;
  return getEffect(o, relativeIndex(dx, dy)) == 1;
}
bool PtypeInfoTable::hasEffect(PtypeO o, int dx, int dy) const {
  if (std::abs(dx) > 8 || std::abs(dy) > 8) return false;
  return getEffect(o, relativeIndex(dx, dy)) != 0;
}

// Unlike the Centering3x3 table, this clamps whatever coordinates it is given, so a position off
// the board yields a board square and not 0.
Position centering3x3(Position p) { return Position(clamp(p.x(), 2, 8), clamp(p.y(), 2, 8)); }

namespace startup {
namespace {
// Constant-initialised, so registrations made before the initialiser runs
// are kept.
Builder builders[STEP_COUNT];
}  // namespace

// Id 0 is not a valid step. A second builder for a step aborts instead of replacing the first,
// which would leave a table unbuilt.
void registerStep(Step step, Builder f) {
  if (step <= 0 || step >= STEP_COUNT || builders[step] != nullptr) {
    std::cerr << "start-up step " << static_cast<int>(step) << " registered twice or out of range" << std::endl;
    std::abort();
  }
  builders[step] = f;
}
}  // namespace startup

void setUpStaticTables() {
  static bool done = false;
  if (done) return;
  // Set before the builders run, so a call from inside one returns at once. A second pass would
  // abort in registerStep(), whose slots stay filled.
  done = true;
  using namespace startup;
  registerStep(POOL_ALLOCATOR_CHECK, [] { checkPoolAllocatorOption(USE_GPL_POOL_ALLOCATOR); });
  registerStep(DIRECTION_TABLE, buildDirectionTable);
  registerStep(PIECE_NUMBER_TABLE, buildPieceNumberTable);
  registerStep(RELATIVE_TABLES, [] { relativeTables.build(); });
  registerStep(PTYPE_TABLE, [] { ptypeTable.build(); });
  registerStep(CENTERING_3X3, buildCentering3x3);
  registerStep(CENTERING_5X3, buildCentering5x3);
  for (int step = 1; step < STEP_COUNT; ++step)
    if (builders[step] != nullptr) builders[step]();
}

namespace {
// Runs before the default-priority initialisers of every other source file,
// so that their static objects may already read the tables.
struct StaticTablesInitializer {
  StaticTablesInitializer() { setUpStaticTables(); }
} staticTablesInitializer __attribute__((init_priority(200)));
}  // namespace

}  // namespace kiv
