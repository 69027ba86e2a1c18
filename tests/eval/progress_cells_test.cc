// The progress estimator against its block layouts and derivations, worked
// out here from a weights text with a different value in every cell of
// every block, and its update against a fresh record with those weights.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "cell_check.h"
#include "progress/new_progress.h"

namespace kiv::progress {
namespace {
using state::NumEffectState;
using test::attackers;

// The fifteen blocks of the progress weights file.
constexpr int BLOCK_SIZES[15] = {25, 225, 225, 25, 225, 225, 2025, 2025, 40, 1125, 75, 5625, 10125, 4284, 1};
constexpr int MAX_PROGRESS = 256;

int blockValue(int block, int i) {
  if (block == 15) return MAX_PROGRESS;
  return static_cast<int>((i * 7919u + block * 31337u) % 1999u) - 999;
}
// Value i of block b (1 to 15).
int v(int block, int i) {
  EXPECT_LT(i, BLOCK_SIZES[block - 1]) << block;
  return blockValue(block, i);
}

std::string weightsText() {
  std::string text;
  for (int b = 1; b <= 15; ++b)
    for (int i = 0; i < BLOCK_SIZES[b - 1]; ++i) text += std::to_string(blockValue(b, i)) + (i % 16 == 15 ? "\n" : " ");
  return text;
}

class ProgressCells : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NewProgress::reset();
    std::string error;
    int failed = 0;
    ASSERT_TRUE(NewProgress::setUpFromText(weightsText(), error, failed)) << error;
  }
  static void TearDownTestSuite() {
    NewProgress::reset();
    NewProgress::setUpFromFile(std::string(KIV_DATA_HOME) + "/data/test-progress.txt");
  }
};

int fold(int x) { return x <= 5 ? x : 10 - x; }

// The 24 positions of a record, worked out from the blocks.
std::array<int, 24> progressRecord(const NumEffectState& s) {
  std::array<int, 24> out{};
  for (Player king : {BLACK, WHITE}) {
    const Player opp = alt(king);
    const int ki = king == BLACK ? 0 : 1;
    // Everything for WHITE's king on the board turned by 180 degrees.
    auto real = [&](int x, int y) { return king == BLACK ? Position(x, y) : Position(10 - x, 10 - y); };
    const Position k = s.kingSquare(king);
    const int kx = king == BLACK ? k.x() : 10 - k.x(), ky = king == BLACK ? k.y() : 10 - k.y();
    auto count = [&](Position q, Player p) { return static_cast<int>(attackers(s, q, p).size()); };
    // F1: the 5 x 3 area.
    const int cx = std::clamp(kx, 3, 7), cy = std::clamp(ky, 2, 8), kf = fold(kx);
    for (int sx = cx - 2; sx <= cx + 2; ++sx)
      for (int sy = cy - 1; sy <= cy + 1; ++sy) {
        const int dy = ky - sy + 2, r = std::abs(kx - sx) * 5 + dy, dx = kx <= 5 ? kx - sx : sx - kx;
        const int a = count(real(sx, sy), opp), d = count(real(sx, sy), king);
        const int na = std::min(a, 8), nd = std::min(d, 8);
        const int attackWeight = v(1, r) + v(3, r * 9 + ky - 1) + v(2, ((dx + 4) * 5 + dy) * 5 + kf - 1);
        const int attackValue =
            v(5, na * 25 + r) + v(7, (na * 25 + r) * 9 + ky - 1) + v(8, na * 225 + dy * 45 + (dx + 4) * 5 + kf - 1);
        out[ki] += a * attackWeight + attackValue;
        out[9 - ki] += d * v(4, r) + v(6, nd * 25 + r);
      }
    // F2: the 5 x 5 area.
    std::set<int> near;
    for (int x = kx - 2; x <= kx + 2; ++x)
      for (int y = ky - 2; y <= ky + 2; ++y) {
        if (!test::bruteOnBoard(x, y)) continue;
        const int e = std::clamp(count(real(x, y), opp) - count(real(x, y), king), -2, 2);
        out[6 + ki] += v(11, (y - ky + 2) * 15 + std::abs(x - kx) * 5 + e + 2);
        for (int n : attackers(s, real(x, y), opp)) near.insert(n);
      }
    int rooks = 0, bishops = 0, golds = 0, silvers = 0, promoted = 0;
    for (int n : near) {
      const bool p = isPromoted(s.pieceOf(n).ptype());
      rooks += n >= 38;
      bishops += n == 36 || n == 37;
      golds += n >= 26 && n <= 29;
      silvers += n >= 22 && n <= 25 && !p;
      promoted += n < 36 && p;
    }
    promoted = std::min(promoted, 4);
    const int attacker = 1 - ki;  // positions by attacker, BLACK first
    out[10 + attacker] = rooks, out[12 + attacker] = bishops, out[14 + attacker] = golds;
    out[16 + attacker] = silvers, out[18 + attacker] = promoted;
    // F3: the attacking material.
    const int r = s.countPiecesOnStand(opp, ROOK) + rooks, b = s.countPiecesOnStand(opp, BISHOP) + bishops,
              g = s.countPiecesOnStand(opp, GOLD) + golds, sv = s.countPiecesOnStand(opp, SILVER) + silvers;
    const int m = (((r * 3 + b) * 5 + g) * 5 + sv) * 5 + promoted;
    out[2 + ki] = v(12, m * 5 + fold(k.x()) - 1) + v(10, m) + v(13, m * 9 + ky - 1);
  }
  // F4: the hands, WHITE's at position 4.
  const std::pair<Ptype, int> firsts[7] = {{PAWN, 0}, {KNIGHT, 18}, {SILVER, 22}, {GOLD, 26},
                                           {LANCE, 32}, {BISHOP, 36}, {ROOK, 38}};
  for (Player p : {BLACK, WHITE})
    for (const auto& [t, first] : firsts)
      for (int i = 0; i < s.countPiecesOnStand(p, t); ++i) out[p == WHITE ? 4 : 5] += v(9, first + i);
  // F5: the pieces by both kings.
  for (int n = 0; n < 40; ++n) {
    const Piece q = s.pieceOf(n);
    if (!s.usedMask().test(n) || !q.isOnBoard() || q.ptype() == KING) continue;
    const Player p = q.owner();
    auto turned = [&](Position sq) { return p == BLACK ? sq : Position(10 - sq.x(), 10 - sq.y()); };
    const Position at = turned(q.square()), o = turned(s.kingSquare(alt(p))), own = turned(s.kingSquare(p));
    const int t = q.ptype() - 2, pi = p == BLACK ? 0 : 1;
    out[20 + pi] += v(14, t * 153 + std::abs(at.x() - o.x()) * 17 + o.y() - at.y() + 8);
    out[22 + pi] += v(14, 2142 + t * 153 + std::abs(at.x() - own.x()) * 17 + own.y() - at.y() + 8);
  }
  return out;
}

TEST_F(ProgressCells, EveryPositionOfTheRecordReadsItsBlocks) {
  EXPECT_EQ(NewProgress::maxProgress(), MAX_PROGRESS);
  test::compareOverPositions("NewProgress", progressRecord,
                             [](const NumEffectState& s) { return NewProgress(s).values(); });
}

// With every block set, the update after each move equals a fresh record.
TEST_F(ProgressCells, UpdatesWithEveryBlockSetEqualFreshRecords) { EXPECT_GT(test::checkTerm<test::ProgressRecordProbe>(), 1500); }

}  // namespace
}  // namespace kiv::progress
