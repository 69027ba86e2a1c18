/*
 * Estimates progress as a sum of table weights, split over the slots of values_ so that a move
 * need refresh only what it touched. Loading runs from setUpFromFile through setUpFromText and
 * parseValues to derive, which folds the weights read from text into the shared tables. The
 * constructor fills the slots from a position, and update adjusts them from the position after a
 * move. Slots 10 to 19 hold piece counts that feed attackPieces and are left out of the totals.
 * Objects store sums, not weights, so they must be rebuilt after the tables change.
 */
#include "progress/new_progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "core/board_mask.h"
#include "misc/config.h"
#include "misc/data_file.h"
#include "state/num_effect_state.h"

namespace kiv::progress {

// Makes setUpFromFile load once; setUpFromText ignores it and replaces the tables each time.
bool NewProgress::initialized_ = false;
int NewProgress::maxProgress_ = 0;

namespace {
// In the effect tables entry 0 is a weight per effect and entries 1 to 9 a weight for the count
// itself. The 1125 combinations are 3 * 3 * 5 * 5 * 5, and pieceKing is 2 halves * 14 types * 9
// file distances * 17 rank differences.
struct Tables {
  int attackEffect[81][15][10];
  int defenseEffect[81][15][10];
  int stand[40];
  int effectBalance[75];
  int attackPiecesFile[1125][5];
  int attackPiecesRank[1125][9];
  int pieceKing[4284];
};
Tables tables;

// First slot of each kind in the stand table, in the order of STAND_KINDS. Each further piece of a
// kind has its own slot: pawns take 0 to 17, knights 18 to 21.
constexpr int STAND_FIRST[] = {0, 18, 22, 26, 32, 36, 38};
constexpr Ptype STAND_KINDS[] = {PAWN, KNIGHT, SILVER, GOLD, LANCE, BISHOP, ROOK};
// Takes unpromoted kinds only; an unlisted kind returns 0, the same as PAWN.
int standFirst(Ptype basic) {
  for (int i = 0; i < 7; ++i)
    if (STAND_KINDS[i] == basic) return STAND_FIRST[i];
  return 0;
}

// The tables are indexed by king squares, so nothing may be computed unless both kings are on the
// board.
bool bothKings(const state::NumEffectState& s) {
  return s.kingSquare(BLACK).isOnBoard() && s.kingSquare(WHITE).isOnBoard();
}
// A square of the board as `p` sees it (turned for WHITE).
Position seen(Player p, Position sq) { return p == BLACK ? sq : sq.rotate180(); }
// Gives 0 to 80, for example 9 * 4 + 8 = 44 for file 5, rank 9. derive numbers its rows the same
// way.
int kingIndex(Position k) { return 9 * (k.x() - 1) + (k.y() - 1); }
// Files mirrored about the middle share weights: 7 becomes 3.
int foldedFile(int x) { return x <= 5 ? x : 10 - x; }

// The F5 entries of one piece of `owner` with type t on sq.
int pieceKingEntry(const state::NumEffectState& s, Player owner, Ptype t, Position sq, int half) {
  const Position p = seen(owner, sq);
  // half 0 measures against the opponent's king, half 1 against the owner's own.
  const Position k = seen(owner, s.kingSquare(half == 0 ? alt(owner) : owner));
  // With half = 1, t = 3, two files apart and the king's rank 3 higher, the index is 2142 + 153 +
  // 34 + 11 = 2340.
  return tables.pieceKing[half * 2142 + (t - 2) * 153 + std::abs(p.x() - k.x()) * 17 + (k.y() - p.y() + 8)];
}
}  // namespace

// F1 for the king of `King`: its attackEffect and defenseEffect positions.
template <Player King>
void NewProgress::effect5x3(const state::NumEffectState& s) {
  constexpr Player O = alt(King);
  const Position k = seen(King, s.kingSquare(King));
  // The centre is pushed inward so that the area always fits on the board: a king on (1, 9) gets
  // centre (3, 8), files 1 to 5 and ranks 7 to 9.
  const int cx = std::clamp(k.x(), 3, 7), cy = std::clamp(k.y(), 2, 8);
  const auto& attackRow = tables.attackEffect[kingIndex(k)];
  const auto& defenseRow = tables.defenseEffect[kingIndex(k)];
  int attack = 0, defense = 0;
  for (int x = cx - 2; x <= cx + 2; ++x)
    for (int y = cy - 1; y <= cy + 1; ++y) {
      const int c = 3 * (x - (cx - 2)) + (y - (cy - 1));
      const Position real = seen(King, Position(x, y));
      const int a = s.countEffect(O, real), d = s.countEffect(King, real);
      // The linear term uses the full count, while the per-count entry stops at 8: ten effects
      // give 10 * row[0] + row[9].
      attack += a * attackRow[c][0] + attackRow[c][1 + std::min(a, 8)];
      defense += d * defenseRow[c][0] + defenseRow[c][1 + std::min(d, 8)];
    }
  values_[King == BLACK ? 0 : 1] = attack;
  values_[King == BLACK ? 9 : 8] = defense;
}

// Sums the effect balance around the king and stores the attacker counts that attackPieces reads,
// so it must run before attackPieces. Unlike the 5x3 area, this one is cut off at the board edge
// and not shifted.
template <Player King>
void NewProgress::updateKing5x5(const state::NumEffectState& s) {
  constexpr Player O = alt(King);
  const Position k = seen(King, s.kingSquare(King));
  int balance = 0;
  PieceMask attackers;
  for (int x = std::max(1, k.x() - 2); x <= std::min(9, k.x() + 2); ++x)
    for (int y = std::max(1, k.y() - 2); y <= std::min(9, k.y() + 2); ++y) {
      const Position real = seen(King, Position(x, y));
      const int e = std::clamp(s.countEffect(O, real) - s.countEffect(King, real), -2, 2);
      // A square one rank lower in number and two files away, with a balance of 3 clamped to 2,
      // uses entry 1 * 15 + 2 * 5 + 4 = 29.
      balance += tables.effectBalance[(y - k.y() + 2) * 15 + std::abs(x - k.x()) * 5 + e + 2];
      attackers |= s.effectSetAt(real).pieces();
    }
  // The mask held both sides' pieces until here; only the attacker's may be counted.
  attackers &= s.piecesOnBoardOf(O);
  const PieceMask promoted = s.promotedPieceMask();
  auto count = [&](uint64_t bits) { return (attackers & PieceMask(bits)).countBit(); };
  const int o = King == BLACK ? 1 : 0;  // the attacker's slot of each count pair
  values_[King == BLACK ? 6 : 7] = balance;
  values_[10 + o] = count(uint64_t(3) << 38);
  values_[12 + o] = count(uint64_t(3) << 36);
  values_[14 + o] = count(uint64_t(0xf) << 26);
  // Promoted silvers are excluded because the next count takes them; otherwise one piece would
  // count twice.
  values_[16 + o] = (attackers & ~promoted & PieceMask(uint64_t(0xf) << 22)).countBit();
  // Promoted pieces other than rooks and bishops, capped at 4 to fit the last base-5 digit of the
  // combination index.
  values_[18 + o] = std::min(4, (attackers & promoted & PieceMask(0xfffffffffull)).countBit());
}

// F3 for the king of `King`.
template <Player King>
void NewProgress::attackPieces(const state::NumEffectState& s) {
  constexpr Player O = alt(King);
  const int o = King == BLACK ? 1 : 0;
  const int r = s.countPiecesOnStand(O, ROOK) + values_[10 + o];
  const int b = s.countPiecesOnStand(O, BISHOP) + values_[12 + o];
  const int g = s.countPiecesOnStand(O, GOLD) + values_[14 + o];
  const int sv = s.countPiecesOnStand(O, SILVER) + values_[16 + o];
  // Packs the five counts into one index with bases 3, 3, 5, 5, 5. One rook, no bishop, two golds,
  // one silver and no promoted piece give ((3 * 5 + 2) * 5 + 1) * 5 = 430.
  const int m = (((r * 3 + b) * 5 + g) * 5 + sv) * 5 + values_[18 + o];
  const Position k = s.kingSquare(King);
  // The rank is turned for WHITE, but the file needs no turn since folding gives the same result
  // either way.
  const int ry = King == BLACK ? k.y() : 10 - k.y();
  values_[King == BLACK ? 2 : 3] = tables.attackPiecesFile[m][foldedFile(k.x()) - 1] + tables.attackPiecesRank[m][ry - 1];
}

// The n-th piece of a kind adds its own weight, so two pawns give stand[0] + stand[1]. update
// relies on this to add or remove just the last one.
void NewProgress::stand(const state::NumEffectState& s, Player p) {
  int v = 0;
  for (int i = 0; i < 7; ++i)
    for (int n = 0; n < s.countPiecesOnStand(p, STAND_KINDS[i]); ++n) v += tables.stand[STAND_FIRST[i] + n];
  values_[p == BLACK ? 5 : 4] = v;
}

// Full recount over all 40 pieces; kings and pieces in hand have no part in it.
void NewProgress::updatePieceKing(const state::NumEffectState& s) {
  values_[20] = values_[21] = values_[22] = values_[23] = 0;
  for (int num = 0; num < 40; ++num) {
    const Piece q = s.pieceOf(num);
    if (!q.isOnBoard() || q.ptype() == KING) continue;
    const int i = playerToIndex(q.owner());
    values_[20 + i] += pieceKingEntry(s, q.owner(), q.ptype(), q.square(), 0);
    values_[22 + i] += pieceKingEntry(s, q.owner(), q.ptype(), q.square(), 1);
  }
}

NewProgress::NewProgress(const state::NumEffectState& s) {
  if (!bothKings(s)) return;
  effect5x3<BLACK>(s);
  effect5x3<WHITE>(s);
  updateKing5x5<BLACK>(s);
  updateKing5x5<WHITE>(s);
  attackPieces<BLACK>(s);
  attackPieces<WHITE>(s);
  stand(s, BLACK);
  stand(s, WHITE);
  updatePieceKing(s);
}

// P is the player who moved and s the position after the move. A pass, or a missing king, leaves
// the slots as they were.
template <Player P>
void NewProgress::update(const state::NumEffectState& s, Move m) {
  constexpr Player O = alt(P);
  if (m.isPass() || !bothKings(s)) return;
  BoardMask changed = s.changedEffectsOf(BLACK);
  changed.merge(s.changedEffectsOf(WHITE));
  const bool kingMove = m.ptype() == KING;
  auto touched5x5 = [&](Player k) { return changed.intersects(boardMaskTable5x5().mask(s.kingSquare(k))); };
  auto touched5x3 = [&](Player k) { return changed.intersects(boardMaskTable5x3().mask(s.kingSquare(k))); };
  // Even when no effect near O's king changed, a drop or capture alters P's hand, which is part of
  // the attack on that king. P's own king needs no such case, as O's hand stays the same.
  if (touched5x5(O)) {
    updateKing5x5<O>(s);
    attackPieces<O>(s);
  } else if (m.isDrop() || m.isCapture()) {
    attackPieces<O>(s);
  }
  if (kingMove || touched5x5(P)) {
    updateKing5x5<P>(s);
    attackPieces<P>(s);
  }
  if (touched5x3(O)) effect5x3<O>(s);
  if (kingMove || touched5x3(P)) effect5x3<P>(s);
  const int hand = P == BLACK ? 5 : 4;
  if (m.isDrop()) {
    // The count is already one lower, so it points at the slot of the piece that left: going from
    // three pawns to two removes stand[2].
    values_[hand] -= tables.stand[standFirst(m.ptype()) + s.countPiecesOnStand(P, m.ptype())];
  } else if (m.isCapture()) {
    const Ptype b = unpromote(m.capturePtype());
    // Here the count already includes the captured piece, so its slot is count - 1. The piece
    // enters the hand unpromoted.
    values_[hand] += tables.stand[standFirst(b) + s.countPiecesOnStand(P, b) - 1];
  }
  // A king move changes that king's distance to every piece, so adjusting single entries would not
  // do.
  if (kingMove) {
    updatePieceKing(s);
    return;
  }
  const int ip = playerToIndex(P), io = playerToIndex(O);
  // Neither king moved, so entries computed from s equal those added earlier and can be subtracted
  // exactly. The old type goes at the origin, the possibly promoted new type is added at the
  // target, and a captured piece is removed in the form it had on the board.
  for (int half = 0; half < 2; ++half) {
    if (!m.isDrop()) values_[20 + 2 * half + ip] -= pieceKingEntry(s, P, m.oldPtype(), m.from(), half);
    values_[20 + 2 * half + ip] += pieceKingEntry(s, P, m.ptype(), m.to(), half);
    if (m.isCapture()) values_[20 + 2 * half + io] -= pieceKingEntry(s, O, m.capturePtype(), m.to(), half);
  }
}

// The template bodies live in this source file, so these instantiations let other sources link to
// them.
template void NewProgress::update<BLACK>(const state::NumEffectState&, Move);
template void NewProgress::update<WHITE>(const state::NumEffectState&, Move);
template void NewProgress::updateKing5x5<BLACK>(const state::NumEffectState&);
template void NewProgress::updateKing5x5<WHITE>(const state::NumEffectState&);

int NewProgress::total() const {
  int t = 0;
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23}) t += values_[i];
  return t;
}
// The two slot lists are disjoint and together cover those of total(), so both sides add up to it.
int NewProgress::sideTotal(Player p) const {
  int t = 0;
  if (p == BLACK)
    for (int i : {1, 3, 5, 7, 9, 21, 22}) t += values_[i];
  else
    for (int i : {0, 2, 4, 6, 8, 20, 23}) t += values_[i];
  return t;
}
// Splits the same 14 slots in four: groups 0 and 3 add up to sideTotal(BLACK), groups 1 and 2 to
// sideTotal(WHITE).
std::array<int, 4> NewProgress::groups() const {
  const auto& v = values_;
  return {v[1] + v[3] + v[5] + v[7] + v[21], v[8] + v[23], v[0] + v[2] + v[4] + v[6] + v[20], v[9] + v[22]};
}
// Scales the total to 0 to 15. With a maximum of 3200, a total of 1000 is rounded down to 992 and
// 992 / 200 = 4. Clamping to the maximum less 16 keeps the result below 16.
int NewProgress::stage() const {
  if (maxProgress_ < MIN_MAX_PROGRESS) return 0;
  const int m16 = maxProgress_ / 16;
  return (std::clamp(total(), 0, maxProgress_ - 16) / 16 * 16) / m16;
}

// ------------------------------------------------------------------ loading
std::string NewProgress::filePath() { return Config::home() + "/data/test-progress.txt"; }
bool NewProgress::setUp() { return setUpFromFile(filePath()); }

namespace {
// Block lengths in file order, 26275 numbers in all; the last block is the progress maximum.
// VALUE_COUNT has to cover this sum, because derive finds its blocks by adding up these lengths.
constexpr int BLOCK_SIZES[15] = {25, 225, 225, 25, 225, 225, 2025, 2025, 40, 1125, 75, 5625, 10125, 4284, 1};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Exactly the values of the format (more are ignored), each a 32-bit
// decimal integer; failedIndex is the index of the first one missing or bad.
bool parseValues(const std::string& text, std::vector<int>& out, std::string& error, int& failedIndex) {
  out.assign(NewProgress::VALUE_COUNT, 0);
  const char* p = text.data();
  const char* const end = p + text.size();
  for (int i = 0; i < NewProgress::VALUE_COUNT; ++i) {
    while (p != end && isSpace(*p)) ++p;
    failedIndex = i;
    if (p == end) {
      error = "only " + std::to_string(i) + " of " + std::to_string(NewProgress::VALUE_COUNT) + " numbers";
      return false;
    }
    const char* token = p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    long long v = 0;
    while (p != end && *p >= '0' && *p <= '9') {
      // Stops growing past 2^32 so that a long run of digits cannot overflow; the value is by then
      // already out of the 32-bit range and is rejected below. 99999999999 stays at 9999999999.
      if (v <= (1ll << 32)) v = v * 10 + (*p - '0');
      ++p;
    }
    // Finds the text to quote in an error, at most 20 characters.
    const char* tokenEnd = token;
    while (tokenEnd != end && !isSpace(*tokenEnd) && tokenEnd - token < 20) ++tokenEnd;
    // Catches a lone sign as well as digits run together with something else, such as 12a or 1.5.
    if (p == digits || (p != end && !isSpace(*p))) {
      error = "number " + std::to_string(i + 1) + " is not an integer: \"" + std::string(token, tokenEnd) + "\"";
      return false;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) {
      error = "number " + std::to_string(i + 1) + " is out of range: " + std::string(token, tokenEnd);
      return false;
    }
    out[i] = static_cast<int>(v);
  }
  return true;
}

// Adds up the weights that depend only on king and square, so that effect5x3 needs two table reads
// per square and side. Square number c must follow the same order as there.
void derive(const std::vector<int>& v, Tables& t, int& maxProgress) {
  const int* block[15];
  int offset = 0;
  for (int b = 0; b < 15; ++b) {
    block[b] = v.data() + offset;
    offset += BLOCK_SIZES[b];
  }
  for (int kx = 1; kx <= 9; ++kx)
    for (int ky = 1; ky <= 9; ++ky) {
      const int k = 9 * (kx - 1) + (ky - 1);
      const int cx = std::clamp(kx, 3, 7), cy = std::clamp(ky, 2, 8);
      const int kf = foldedFile(kx);
      for (int sx = cx - 2; sx <= cx + 2; ++sx)
        for (int sy = cy - 1; sy <= cy + 1; ++sy) {
          const int c = 3 * (sx - (cx - 2)) + (sy - (cy - 1));
          const int dy = ky - sy + 2, r = std::abs(kx - sx) * 5 + dy;
          // Offsets are mirrored for kings beyond file 5: king (9, 9) with square (7, 8) gives dx
          // = -2, dy = 3 and kf = 1, just like king (1, 9) with square (3, 8).
          const int dx = kx <= 5 ? kx - sx : sx - kx;
          t.attackEffect[k][c][0] = block[0][r] + block[2][r * 9 + ky - 1] + block[1][((dx + 4) * 5 + dy) * 5 + kf - 1];
          t.defenseEffect[k][c][0] = block[3][r];
          for (int n = 0; n < 9; ++n) {
            t.attackEffect[k][c][1 + n] = block[4][n * 25 + r] + block[6][(n * 25 + r) * 9 + ky - 1] +
                                          block[7][n * 225 + dy * 45 + (dx + 4) * 5 + kf - 1];
            t.defenseEffect[k][c][1 + n] = block[5][n * 25 + r];
          }
        }
    }
  std::copy_n(block[8], 40, t.stand);
  std::copy_n(block[10], 75, t.effectBalance);
  for (int m = 0; m < 1125; ++m) {
    // The weight of the combination itself goes into the file table alone, since attackPieces adds
    // one entry from each table and must count it once.
    for (int f = 0; f < 5; ++f) t.attackPiecesFile[m][f] = block[11][m * 5 + f] + block[9][m];
    for (int y = 0; y < 9; ++y) t.attackPiecesRank[m][y] = block[12][m * 9 + y];
  }
  std::copy_n(block[13], 4284, t.pieceKing);
  maxProgress = block[14][0];
}
}  // namespace

// The largest total of the estimate, in weights: an effect count is at most
// 63, a derived table entry the sum of three weights, a 5x3 area 15 squares,
// a 5x5 area 25, a side's pieces in hand or on the board besides its king at
// most 38.
constexpr int64_t MAX_EFFECT_COUNT = 63;
// Comes to 5760 + 1920 + 284 = 7964 weights. Any new term in the estimate must be added here, or
// the check below no longer rules out int overflow.
constexpr int64_t WEIGHTS_IN_TOTAL = 2 * 15 * (MAX_EFFECT_COUNT * 3 + 3)  // attack effects
                                     + 2 * 15 * (MAX_EFFECT_COUNT + 1)    // defence effects
                                     + 2 * 3 + 2 * 38 + 2 * 25 + 4 * 38;  // material, hands, balance, pieces
static_assert(WEIGHTS_IN_TOTAL * NewProgress::MAX_WEIGHT < INT32_MAX);

// All checks come before the tables are touched, so a rejected text leaves the previous weights in
// force.
bool NewProgress::setUpFromText(const std::string& text, std::string& error, int& failedIndex) {
  std::vector<int> values;
  if (!parseValues(text, values, error, failedIndex)) return false;
  // Leaves out the last number, which is the progress maximum and has its own range.
  for (int i = 0; i + 1 < VALUE_COUNT; ++i)
    if (values[i] < -MAX_WEIGHT || values[i] > MAX_WEIGHT) {
      failedIndex = i;
      error = "number " + std::to_string(i + 1) + " is outside " + std::to_string(-MAX_WEIGHT) + " to " +
              std::to_string(MAX_WEIGHT) + ": " + std::to_string(values[i]);
      return false;
    }
  const int maximum = values.back();
  if (maximum < MIN_MAX_PROGRESS || maximum > MAX_MAX_PROGRESS) {
    failedIndex = VALUE_COUNT - 1;
    error = "the progress maximum " + std::to_string(maximum) + " is outside " + std::to_string(MIN_MAX_PROGRESS) +
            " to " + std::to_string(MAX_MAX_PROGRESS);
    return false;
  }
  // Held on the heap because the tables come to over 44,000 ints.
  auto staged = std::make_unique<Tables>();
  int maxProgress = 0;
  derive(values, *staged, maxProgress);
  tables = *staged;
  maxProgress_ = maxProgress;
  initialized_ = true;
  return true;
}

// Once weights are loaded this returns true without looking at the path; reset() must come first
// to load another file.
bool NewProgress::setUpFromFile(const std::string& path) {
  if (initialized_) return true;
  std::string text, error;
  int failedIndex = 0;
  bool ok = misc::readDataText(path, text, error, misc::numbersTextLimit(VALUE_COUNT));
  if (ok) {
    ok = setUpFromText(text, error, failedIndex);
    // Only errors in the numbers get the path put in front here; a reading error is printed as
    // readDataText gave it, with failedIndex still 0.
    if (!ok) error = path + ": " + error;
  }
  if (!ok) std::cerr << error << '\n' << "Failed to load NewProgress data " << failedIndex << '\n';
  return ok;
}

void NewProgress::reset() {
  std::memset(&tables, 0, sizeof tables);
  maxProgress_ = 0;
  initialized_ = false;
}

}  // namespace kiv::progress
