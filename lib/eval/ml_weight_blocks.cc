/*
 * Defines how one flat sequence of 16-bit weights is divided into numbered blocks and which term's
 * setter receives each block. The row tables are flattened once into a block list with running
 * offsets, and everything else here works from that list. Loading reads the text, parses and
 * checks every number, and only then passes slices to the setters in block order. The same list
 * drives the generation of artificial weights, which can be written back as text that the parser
 * accepts.
 */
#include "eval/ml_weight_blocks.h"

#include <cassert>
#include <charconv>
#include <iostream>
#include <random>

#include "eval/ml_attacked.h"
#include "eval/ml_king25.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_major_pieces.h"
#include "eval/ml_piece_pair.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_terms.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_pin_mobility.h"
#include "eval/ml_progress_terms.h"
#include "core/piece_value_table.h"
#include "misc/config.h"
#include "misc/data_file.h"

namespace kiv::eval::ml {

namespace {
// Gives a setter without a stage the common receiver signature. The setter is a template argument,
// so the result is a plain function pointer with nothing captured.
template <void (*F)(const Weights&)>
void single(const Weights& w, int) {
  F(w);
}
template <void (*F)(const Weights&, int)>
void staged(const Weights& w, int stage) {
  F(w, stage);
}
// The stage is a template argument of this setter, so the run-time value has to be mapped to one
// of three instantiations; anything but 0 and 1 goes to 2.
void king25EffectEach(const Weights& w, int stage) {
  if (stage == 0) King25EffectEach::setUp<0>(w);
  else if (stage == 1) King25EffectEach::setUp<1>(w);
  else King25EffectEach::setUp<2>(w);
}

// One block before it gets a number and an offset. A null unread means that no cell is marked as
// ignored by the term; otherwise it takes an index within the block, not within the whole
// sequence.
struct Row {
  unsigned size;
  WeightBlock::Receiver receiver;
  bool (*unread)(unsigned);
  const char* name;
};
// The stringised F becomes the block's name, so renaming a setter changes that name as well.
#define KIV_SINGLE(size, F) Row{size, &single<&F>, nullptr, #F}
#define KIV_STAGED(size, F) Row{size, &staged<&F>, nullptr, #F}

// Row order is the order of the numbers in the file. Moving, adding or resizing a row shifts the
// offset of every block after it, here and in the tables below.
const Row singlesBefore[] = {
    KIV_SINGLE(16, LearnedPieceValues::setUp),
    KIV_SINGLE(13296, PiecePair::setUp),
    KIV_SINGLE(2176, King25Effect::setUp),
    KIV_SINGLE(19584, King25Effect::setUpY),
    Row{256, &single<&ProgressPair::setUp>, &ProgressPair::unread, "ProgressPair::setUp"},
    KIV_SINGLE(256, ProgressGroupPair::setUp),
    Row{65536, &single<&ProgressGroupAll::setUp>, &ProgressGroupAll::unread, "ProgressGroupAll::setUp"},
    Row{PiecePairKing::SIZE, &single<&PiecePairKing::setUp>, &PiecePairKing::unread, "PiecePairKing::setUp"},
};

// These 25 rows are laid out three times, once per stage, and each copy is a block of its own:
// blocks 9 to 33, 34 to 58 and 59 to 83. The sizes are therefore for one stage.
const Row stageGroup[] = {
    Row{40, &staged<&PieceStandValue::setUp>, &PieceStandValue::unread, "PieceStandValue::setUp"},
    Row{360, &king25EffectEach, nullptr, "King25EffectEach::setUp"},
    KIV_STAGED(18, PawnDrop::setUp),
    KIV_STAGED(1, NoPawnOnStand::setUp),
    KIV_STAGED(9, GoldRetreat::setUp),
    KIV_STAGED(9, SilverRetreat::setUp),
    KIV_STAGED(9, KnightBlocked::setUp),
    KIV_STAGED(1, AllMajor::setUp),
    KIV_STAGED(10, KingXBlocked::setUp),
    KIV_STAGED(90, KingXBlockedY::setUp),
    KIV_STAGED(1, AllGold::setUp),
    KIV_STAGED(80, PtypeX::setUp),
    KIV_STAGED(144, PtypeY::setUp),
    Row{4, &staged<&AnagumaEmpty::setUp>, &AnagumaEmpty::unread, "AnagumaEmpty::setUp"},
    KIV_STAGED(21, StandExceptPawn::setUp),
    KIV_STAGED(2176, King25Effect::setUpDefense),
    KIV_STAGED(19584, King25Effect::setUpDefenseY),
    KIV_STAGED(36, RookMobility::setUp),
    KIV_STAGED(36, BishopMobility::setUp),
    KIV_STAGED(9, LanceMobility::setUp),
    KIV_STAGED(1224, RookEffect::setUpStage),
    KIV_STAGED(1224, BishopEffect::setUpStage),
    KIV_STAGED(9, PawnAdvance::setUp),
    KIV_STAGED(162, PawnDrop::setUp2),
    KIV_STAGED(1, KnightCheck::setUp),
};

// Kept apart from stageGroup because its three stage blocks lie next to each other, as blocks 84
// to 86, after all three copies of the group.
const Row kingTable = KIV_STAGED(4284, KingTableValue::setUp);

// Blocks from 87 on, as 8 + 3 * 25 + 3 blocks come first; the numbers at the right are block
// numbers. A row that serves all stages holds them in one block: RookMobility::setUpSum takes 102
// values for a table of 34 entries in three stages.
const Row singlesAfter[] = {
    Row{132, &single<&PieceStandTurn::setUp>, &PieceStandTurn::unread, "PieceStandTurn::setUp"},  // 87
    KIV_SINGLE(18720, King25EffectEach::setUp2),
    KIV_SINGLE(540, RookPawn::setUp2),
    KIV_SINGLE(96, RookEffect::setUp2),                       // 90
    KIV_SINGLE(96, BishopEffect::setUp2),
    Row{2160, &single<&PieceStandY::setUp>, &PieceStandY::unread, "PieceStandY::setUp"},
    KIV_SINGLE(117504, RookEffect::setUp),
    KIV_SINGLE(117504, BishopEffect::setUp),
    KIV_SINGLE(9720, RookPawn::setUp),                        // 95
    KIV_SINGLE(3072, PawnPtypeO::setUp),
    KIV_SINGLE(27, PromotedMinorPiece::setUp2),
    KIV_SINGLE(12852, NoSupport::setUp),
    KIV_SINGLE(192, NonPawnAttacked::setUp2),
    KIV_SINGLE(7776, PtypeYY::setUp),                          // 100
    KIV_SINGLE(27648, PawnPtypeO::setUp2),
    KIV_SINGLE(270, PawnDrop::setUp3),
    KIV_SINGLE(9216, King3Pieces::setUp),
    KIV_SINGLE(129024, King3Pieces::setUp2),
    KIV_SINGLE(81000, King25EffectEach::setUp3),               // 105
    KIV_SINGLE(96, BishopHead::setUp3),
    Row{14688, &single<&BishopHead::setUp>, &BishopHead::unread, "BishopHead::setUp"},
    KIV_SINGLE(27, KnightCheck::setUp2),
    KIV_SINGLE(27, KnightHead::setUp2),
    KIV_SINGLE(768, RookPromoteDefense::setUp),               // 110
    KIV_SINGLE(54, PawnDrop::setUp4),
    KIV_SINGLE(270, PawnDrop::setUp5),
    KIV_SINGLE(486, PawnDrop::setUp6),
    KIV_SINGLE(42432, King25Effect::setUp2),
    KIV_SINGLE(381888, King25Effect::setUp2Y),                 // 115
    KIV_SINGLE(432, KnightHead::setUp),
    KIV_SINGLE(15, KingXBothBlocked::setUp),
    KIV_SINGLE(135, KingXBothBlocked::setUp2),
    KIV_SINGLE(1123632, KingRookBishop::setUp),
    KIV_SINGLE(486, PromotedMinorPiece::setUp),               // 120
    KIV_SINGLE(867, King25Effect::setUp3),
    KIV_SINGLE(7803, King25Effect::setUp3Y),
    KIV_SINGLE(58752, NonPawnAttacked::setUp),
    KIV_SINGLE(3072, NonPawnAttackedPtype::setUp),
    KIV_SINGLE(480, PtypeCountValue::setUp3),                 // 125
    KIV_SINGLE(240, KingXBlockedSide::setUp),
    KIV_SINGLE(2160, KingXBlockedSide::setUp2),
    KIV_SINGLE(6720, PtypeCountValue::setUp),
    KIV_SINGLE(6720, PtypeCountValue::setUp2),
    KIV_SINGLE(29376, LanceEffectPiece::setUp),               // 130
    KIV_SINGLE(9720, KingMobilityWithRookBishop::setUp),
    Row{8775, &single<&KingMobility::setUp>, &KingMobility::unread, "KingMobility::setUp"},
    KIV_SINGLE(4320, PtypeYPawnY::setUp),
    KIV_SINGLE(3645, GoldSilverNearKing::setUp),
    KIV_SINGLE(24576, PtypeCombination::setUp),               // 135
    Row{49152, &single<&PieceStandCombinationBoth::setUp>, &PieceStandCombinationBoth::unread,
        "PieceStandCombinationBoth::setUp"},
    KIV_SINGLE(24576, King25EffectFilePair::setUp),
    KIV_SINGLE(122880, King25EffectFilePair::setUp2),
    KIV_SINGLE(221184, King25EffectFilePair::setUp3),
    Row{29160, &single<&GoldSilverNearKing::setUp2>, &GoldSilverNearKing::unread2, "GoldSilverNearKing::setUp2"},            // 140
    KIV_SINGLE(9720, KingMobilityWithRookBishop::setUp2),
    KIV_SINGLE(9720, KingMobilityWithRookBishop::setUp3),
    KIV_SINGLE(27, BishopAndKing::setUp),
    KIV_SINGLE(27, BishopAndKing::setUp2),
    KIV_SINGLE(27, BishopAndKing::setUp3),                    // 145
    KIV_SINGLE(7200, King25PieceEffect::setUp),
    KIV_SINGLE(459, SilverRetreat::setUp2),
    KIV_SINGLE(459, GoldRetreat::setUp2),
    KIV_SINGLE(102, RookMobility::setUpSum),
    Row{540, &single<&RookMobility::setUpX>, &RookMobility::unreadX, "RookMobility::setUpX"},  // 150
    Row{972, &single<&RookMobility::setUpY>, &RookMobility::unreadY, "RookMobility::setUpY"},
    KIV_SINGLE(240, LongPieceToKing::setUp),
    KIV_SINGLE(1680, LongPieceToKing::setUp2),
    KIV_SINGLE(54, BishopMobility::setUp2),
    KIV_SINGLE(192, BishopBishop::setUp),                     // 155
    KIV_SINGLE(16875, PieceStandCombination::setUp),
    KIV_SINGLE(16875, PieceStandCombination::setUp2),
    KIV_SINGLE(64800, King25PieceEffect::setUp2),
    KIV_SINGLE(2400, RookRookY::setUp),
    KIV_SINGLE(384, RookRook::setUp),                         // 160
    KIV_SINGLE(144, LongPieceToKing::setUp3),
    KIV_SINGLE(12288, King25EffectCountCombination::setUp),
    KIV_SINGLE(61440, King25EffectCountCombination::setUp2),
    KIV_SINGLE(110592, King25EffectCountCombination::setUp3),
    KIV_SINGLE(300, King25PieceCount::setUp),                  // 165
    KIV_SINGLE(42, PieceRetreatBlockedTable::setUp),
    KIV_SINGLE(2700, King25PieceCount::setUp2),
    KIV_SINGLE(432, RookPromoteDefense::setUp2),
    KIV_SINGLE(480, BishopHead::setUp2),
    KIV_SINGLE(30, PawnDrop::setUp7),                         // 170
    KIV_SINGLE(108, PawnDrop::setUp8),
};
#undef KIV_SINGLE
#undef KIV_STAGED

// Flattens the rows into file order. Block numbers start at 1 and each offset is the sum of the
// sizes before it, so block 2 starts at 16 and block 3 at 16 + 13296 = 13312.
std::vector<WeightBlock> buildBlocks() {
  std::vector<WeightBlock> blocks;
  unsigned offset = 0;
  auto add = [&](const Row& r, int stage) {
    blocks.push_back({static_cast<int>(blocks.size()) + 1, r.size, stage, offset, r.receiver, r.unread, r.name});
    offset += r.size;
  };
  // Stage -1 marks a block that is not tied to one stage; its receiver ignores the argument.
  for (const Row& r : singlesBefore) add(r, -1);
  for (int s = 0; s < 3; ++s)
    for (const Row& r : stageGroup) add(r, s);
  for (int s = 0; s < 3; ++s) add(kingTable, s);
  for (const Row& r : singlesAfter) add(r, -1);
  // A changed row size or a missing row shows up here, since both totals must agree with the
  // constants.
  assert(blocks.size() == WEIGHT_BLOCK_COUNT && offset == WEIGHT_VALUE_COUNT);
  return blocks;
}

// Never destroyed, as threads may still read the weights while the process
// ends.
const std::vector<WeightBlock>& blockTable() {
  // Built on the first call; initialisation of a local static runs once even when several threads
  // arrive together.
  static const std::vector<WeightBlock>& blocks = *new std::vector<WeightBlock>(buildBlocks());
  return blocks;
}

// Spelled out so that the result depends neither on the locale nor on the sign of char, as
// std::isspace would.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Offsets ascend, so the first block ending beyond the index contains it. An index past the end
// falls back to the last block.
const WeightBlock& blockOfValue(unsigned index) {
  for (const WeightBlock& b : blockTable())
    if (index < b.offset + b.size) return b;
  return blockTable().back();
}

// Counts from 1 for the reader of the message: index 16 becomes "number 17 (block 2, value 1)",
// because block 1 holds 16 values.
std::string where(unsigned index) {
  const WeightBlock& b = blockOfValue(index);
  return "number " + std::to_string(index + 1) + " (block " + std::to_string(b.number) + ", value " +
         std::to_string(index - b.offset + 1) + ")";
}
}  // namespace

std::span<const WeightBlock> weightBlocks() { return blockTable(); }
// Numbers start at 1; 0 or a number past the last block makes at() throw std::out_of_range.
const WeightBlock& weightBlock(int number) { return blockTable().at(number - 1); }

std::string weightsFilePath() { return Config::home() + "/data/test-eval.txt"; }

// Accepts whitespace-separated decimal integers with an optional sign. On failure, values still
// has its full size, with the numbers parsed so far followed by zeros, so callers must go by the
// return value. On success failedIndex ends up as WEIGHT_VALUE_COUNT.
bool parseWeights(std::string_view text, std::vector<int16_t>& values, std::string& error, unsigned* failedIndex,
                  bool* restIgnored) {
  values.assign(WEIGHT_VALUE_COUNT, 0);
  // Stands in when the caller passes no failedIndex, so the code below can write without testing
  // for null.
  unsigned ignored;
  unsigned& failed = failedIndex ? *failedIndex : ignored;
  if (restIgnored) *restIgnored = false;
  const char* p = text.data();
  const char* const end = p + text.size();
  unsigned count = 0;
  for (;;) {
    while (p != end && isSpace(*p)) ++p;
    // Tested before the count, so trailing whitespace after the last number does not set
    // restIgnored.
    if (p == end) break;
    // Recorded before the token is parsed, so that an early return leaves the index of the
    // offending number.
    failed = count;
    if (count == WEIGHT_VALUE_COUNT) {
      // The blocks are complete: what follows is never read.
      if (restIgnored) *restIgnored = true;
      break;
    }
    const char* token = p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* digits = p;
    long value = 0;
    while (p != end && *p >= '0' && *p <= '9') {
      // Digits stop accumulating once the value passes 100000. It can reach at most 1000009, which
      // fits a 32-bit long and still fails the range check, however long the token is.
      if (value <= 100000) value = value * 10 + (*p - '0');
      ++p;
    }
    // Catches a lone sign, a doubled sign, and digits with something attached, such as "12a" or
    // "3.5".
    if (p == digits || (p != end && !isSpace(*p))) {
      // The message quotes at most 20 characters, since a file of another kind may have no
      // whitespace for a long stretch.
      const char* tokenEnd = token;
      while (tokenEnd != end && !isSpace(*tokenEnd) && tokenEnd - token < 20) ++tokenEnd;
      error = where(count) + " is not an integer: \"" + std::string(token, tokenEnd) + "\"";
      return false;
    }
    // The sign is applied before the range check because the range is lopsided: -32768 is
    // accepted, 32768 is not.
    if (negative) value = -value;
    if (value < -32768 || value > 32767) {
      error = where(count) + " is out of range: " + std::string(token, p);
      return false;
    }
    values[count++] = static_cast<int16_t>(value);
  }
  // A short or empty text gets here too; the index then equals the count of numbers found.
  failed = count;
  if (count != WEIGHT_VALUE_COUNT) {
    error = "only " + std::to_string(count) + " of " + std::to_string(WEIGHT_VALUE_COUNT) + " numbers";
    return false;
  }
  return true;
}

bool readWeightsFile(const std::string& path, std::vector<int16_t>& values, std::string& error,
                     unsigned* failedIndex, bool* restIgnored) {
  // A file that cannot be read never reaches parseWeights, so the index is given a defined value
  // first.
  if (failedIndex) *failedIndex = 0;
  std::string text;
  if (!misc::readDataText(path, text, error, misc::numbersTextLimit(WEIGHT_VALUE_COUNT))) return false;
  if (!parseWeights(text, values, error, failedIndex, restIgnored)) {
    // Only parse errors get the path added here; the message from readDataText is passed on as it
    // is.
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Expects exactly WEIGHT_VALUE_COUNT values, as the slices are cut by offset without a further
// check. The receivers overwrite static tables shared by all evaluations, so this must not overlap
// with evaluating.
void applyWeights(const std::vector<int16_t>& values) {
  assert(values.size() == WEIGHT_VALUE_COUNT);
  for (const WeightBlock& b : blockTable()) {
    if (!b.receiver) continue;
    Weights w(b.size);
    // Each setter sees its block indexed from 0, whatever its place in the whole sequence.
    for (unsigned i = 0; i < b.size; ++i) w.setValue(i, values[b.offset + i]);
    assert(w.dimension() == b.size);
    b.receiver(w, b.stage);
  }
}

// The tables are touched only after the whole file has parsed, so a failed load leaves the
// previous weights in place. Surplus text after the last number brings only a warning.
bool loadWeights(const std::string& path) {
  std::vector<int16_t> values;
  std::string error;
  unsigned failedIndex = 0;
  bool restIgnored = false;
  if (!readWeightsFile(path, values, error, &failedIndex, &restIgnored)) {
    std::cerr << error << '\n' << "Failed to load OpenMidEndingEval data " << failedIndex << '\n';
    return false;
  }
  if (restIgnored)
    std::cerr << "warning: " << path << ": ignoring what follows number " << WEIGHT_VALUE_COUNT << '\n';
  applyWeights(values);
  return true;
}

// Cells reported as unread stay 0 and value is not called for them. In the ProgressPair block,
// index 17 is row 1, column 1 and is skipped, while index 16 is row 1, column 0 and is filled.
// Results are narrowed to 16 bits, so value should stay within that range.
std::vector<int16_t> makeWeights(const WeightValueFunction& value) {
  std::vector<int16_t> values(WEIGHT_VALUE_COUNT, 0);
  for (const WeightBlock& b : blockTable())
    for (unsigned i = 0; i < b.size; ++i)
      if (!b.unread || !b.unread(i)) values[b.offset + i] = static_cast<int16_t>(value(b, i));
  return values;
}

std::vector<int16_t> makeWeights(WeightsMode mode, uint32_t seed) {
  switch (mode) {
    case WeightsMode::Zero:
      return std::vector<int16_t>(WEIGHT_VALUE_COUNT, 0);
    case WeightsMode::Material: {
      std::vector<int16_t> values(WEIGHT_VALUE_COUNT, 0);
      // Indexing by ptype works because the LearnedPieceValues block comes first, at offset 0,
      // with 16 entries.
      for (int t = PTYPE_PIECE_MIN; t < PTYPE_SIZE; ++t) values[t] = static_cast<int16_t>(pieceValue(Ptype(t)));
      return values;
    }
    case WeightsMode::Random: {
      std::mt19937 engine(seed);
      std::uniform_int_distribution<int> draw(-32768, 32767);
      // Only cells that are read consume a draw, so a change to an unread predicate or to the
      // block order alters the later values for the same seed. The distribution's algorithm is
      // left to the standard library, so a seed need not give the same weights on every platform.
      return makeWeights([&](const WeightBlock&, unsigned) { return draw(engine); });
    }
  }
  return {};
}

// Writes 16 numbers per line, separated by whitespace as parseWeights expects. An empty vector
// gives an empty text.
std::string formatWeights(const std::vector<int16_t>& values) {
  std::string text;
  // The longest number, -32768, takes six characters and the separator one more, so the text never
  // has to grow.
  text.reserve(values.size() * 7);
  char buffer[16];
  for (size_t i = 0; i < values.size(); ++i) {
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, values[i]);
    text.append(buffer, r.ptr);
    // The last number is followed by a newline even when its line is not full.
    text.push_back(i % 16 == 15 || i + 1 == values.size() ? '\n' : ' ');
  }
  return text;
}

}  // namespace kiv::eval::ml
