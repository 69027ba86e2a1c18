// Every group of the standard set against an index worked out here from the
// group's own rules, for every legal move of many positions: recorded games,
// random positions (drops and moves next to every edge), both sides to move
// and every progress bucket. Effects, pins behind attackers and line scans
// are counted on the board by brute force, not through the state's effect
// records or the library's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "checkmate/capture_checkmate.h"
#include "checkmate/one_move_mate.h"
#include "eval/see.h"
#include "rating_test_util.h"
#include "support/brute_force.h"

namespace kiv::rating {
namespace {
using state::NumEffectState;
using test::RatedPosition;

// ------------------------------------------------------------ board helpers
int sgn(int v) { return (v > 0) - (v < 0); }
bool onBoard(int x, int y) { return x >= 1 && x <= 9 && y >= 1 && y <= 9; }
bool onBoard(Position p) { return p.index() != 0 && onBoard(p.x(), p.y()) && p.index() < 172; }
// The board word of any index; everything off the 81 squares is the edge.
Piece word(const NumEffectState& s, Position p) { return onBoard(p) ? s.pieceAt(p) : PIECE_EDGE; }
// A square moved by (dx, dy) in raw square numbers, on or off the board.
Position shifted(Position p, int dx, int dy) {
  return Position::makeDirect(static_cast<unsigned>(static_cast<int>(p.index()) + dx * 16 + dy));
}
bool inZone(Player p, Position q) { return onBoard(q) && (p == BLACK ? q.y() <= 3 : q.y() >= 7); }
int forward(Player p) { return p == BLACK ? -1 : 1; }

// Whether a piece of kind o on a would have an effect on b (a line must be
// empty strictly between; what stands on b does not matter).
bool effectFrom(const NumEffectState& s, PtypeO o, Position a, Position b) {
  test::Step steps[8];
  const int n = test::brutePtypeSteps(getPtype(o), steps);
  const int f = getOwner(o) == BLACK ? 1 : -1;
  for (int i = 0; i < n; ++i) {
    const int dx = f * steps[i].dx, dy = f * steps[i].dy;
    for (int x = a.x() + dx, y = a.y() + dy; onBoard(x, y); x += dx, y += dy) {
      if (x == b.x() && y == b.y()) return true;
      if (!steps[i].slide || !s.pieceAt(Position(x, y)).isEmpty()) break;
    }
  }
  return false;
}

// The numbers of p's pieces on the board with an effect on sq.
std::vector<int> attackers(const NumEffectState& s, Position sq, Player p) {
  std::vector<int> out;
  if (!onBoard(sq)) return out;
  for (int n = 0; n < 40; ++n) {
    const Piece q = s.pieceOf(n);
    if (q.isOnBoard() && q.owner() == p && effectFrom(s, q.ptypeO(), q.square(), sq)) out.push_back(n);
  }
  return out;
}
bool attacked(const NumEffectState& s, Position sq, Player by) { return !attackers(s, sq, by).empty(); }

// Whether a piece of kind o slides in the unit direction (dx, dy).
bool slidesTowards(PtypeO o, int dx, int dy) {
  test::Step steps[8];
  const int n = test::brutePtypeSteps(getPtype(o), steps);
  const int f = getOwner(o) == BLACK ? 1 : -1;
  for (int i = 0; i < n; ++i)
    if (steps[i].slide && f * steps[i].dx == dx && f * steps[i].dy == dy) return true;
  return false;
}

// One of p's attackers of sq, on a line to it, has p's long piece right
// behind it sliding through it towards sq.
bool backed(const NumEffectState& s, Position sq, Player p) {
  for (int n : attackers(s, sq, p)) {
    const Position a = s.pieceOf(n).square();
    const int dx = a.x() - sq.x(), dy = a.y() - sq.y();
    if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) continue;
    const int ux = sgn(dx), uy = sgn(dy);
    int x = a.x() + ux, y = a.y() + uy;
    while (onBoard(x, y) && s.pieceAt(Position(x, y)).isEmpty()) x += ux, y += uy;
    if (!onBoard(x, y)) continue;
    const Piece behind = s.pieceAt(Position(x, y));
    if (behind.owner() == p && slidesTowards(behind.ptypeO(), -ux, -uy)) return true;
  }
  return false;
}

// Effect classes (side to move, opponent) of a square.
std::pair<int, int> effectClasses(const NumEffectState& s, Position sq, const RatingContext& c) {
  if (!onBoard(sq)) return {0, 0};
  auto one = [&](Player p, PieceMask pins) {
    int n = 0;
    for (int a : attackers(s, sq, p)) n += !pins.test(a);
    int cls = std::min(n, 2);
    if (cls == 1 && backed(s, sq, p)) cls = 2;
    return cls;
  };
  return {one(s.turn(), c.myPins), one(alt(s.turn()), c.opponentPins)};
}
int effectIndex(const NumEffectState& s, Position sq, const RatingContext& c) {
  const auto [my, opp] = effectClasses(s, sq, c);
  return my * 3 + opp;
}

int bucket(const RatingContext& c) { return c.progress / 2; }
bool isOther(Piece w, Player mover) { return w.owner() != mover; }

// The offsets of the short directions seen from BLACK, as (dx, dy).
std::pair<int, int> stepOf(Direction d) {
  switch (d) {
    case UL: return {1, -1};
    case U: return {0, -1};
    case UR: return {-1, -1};
    case L: return {1, 0};
    case R: return {-1, 0};
    case DL: return {1, 1};
    case D: return {0, 1};
    case DR: return {-1, 1};
    case UUL: return {1, -2};
    case UUR: return {-1, -2};
    default: ADD_FAILURE() << d; return {0, 0};
  }
}
Position stepped(Position p, Direction d, Player mover) {
  const auto [dx, dy] = stepOf(d);
  const int f = mover == BLACK ? 1 : -1;
  return shifted(p, f * dx, f * dy);
}

// The cheapest piece of a set of numbers, in the order of the exchange
// evaluations' attacker choice.
Piece cheapest(const NumEffectState& s, const std::vector<int>& numbers) {
  auto rank = [&](int n) {
    const Piece q = s.pieceOf(n);
    if (n < 18) return std::make_pair(q.isPromoted() ? 1 : 0, n);
    if (n >= 32 && n < 36) return std::make_pair(q.isPromoted() ? 3 : 2, n);
    if (n < 30) return std::make_pair(4, n);
    if (n >= 36) return std::make_pair(5, n);
    return std::make_pair(6, n);  // kings
  };
  if (numbers.empty()) return PIECE_EMPTY;
  return s.pieceOf(*std::min_element(numbers.begin(), numbers.end(),
                                     [&](int a, int b) { return rank(a) < rank(b); }));
}

Move lastMove(const RatingContext& c, int back = 1) { return c.history.lastMove(static_cast<size_t>(back)); }
int historyMoves(const RatingContext& c) { return static_cast<int>(c.history.size()) - 2; }

// ------------------------------------------------------------ the oracles
using Oracle = std::function<int(const NumEffectState&, Move, const RatingContext&)>;

// ---- effect, attacked-piece and escape features
int fromEffect(const NumEffectState& s, Move m, const RatingContext& c) {
  if (m.isDrop()) return -1;
  return effectIndex(s, m.from(), c) * 8 + bucket(c);
}

int ptypeAttacked(const NumEffectState& s, Move m, const RatingContext& c) {
  if (m.isDrop()) return -1;
  const Ptype before = m.isPromotion() ? unpromote(m.ptype()) : m.ptype();
  const Piece a = cheapest(s, attackers(s, m.from(), alt(s.turn())));
  const int attacker = a.isPiece() ? a.ptype() : PTYPE_EMPTY;
  return ((before - 2) * 16 + attacker) * 8 + bucket(c);
}

int immediateEscape(const NumEffectState& s, Move m, const RatingContext& c) {
  const Move last = lastMove(c);
  if (m.isDrop() || last.to().index() == 0) return -1;
  if (!effectFrom(s, last.ptypeO(), last.to(), m.from())) return -1;
  return ((m.ptype() - 2) * 14 + (last.ptype() - 2)) * 8 + bucket(c);
}

int kingEscape(const NumEffectState& s, Move m, const RatingContext&) {
  return attacked(s, s.kingSquare(s.turn()), alt(s.turn())) ? m.ptype() - 2 : -1;
}

// ---- pattern features
int patternSquare(const NumEffectState& s, Move m, const RatingContext& c, Direction d, Direction d2) {
  const Player mover = m.player();
  Position t = stepped(m.to(), d, mover);
  if (d2 != LONG_UL && onBoard(t)) t = stepped(t, d2, mover);
  const Piece w = !m.isDrop() && t == m.from() ? PIECE_EMPTY : word(s, t);
  const int v = onBoard(t) ? effectIndex(s, t, c) * 420 : 0;
  const int slot = w.isEmpty() ? 28 : w.isEdge() ? 29 : 2 * (w.ptype() - 2) + isOther(w, mover);
  return v + (m.ptype() - 2) * 30 + slot;
}

struct Scan {
  Piece w;
  Position q;
};
Scan lineScan(const NumEffectState& s, Position from, int dx, int dy) {
  Position q = shifted(from, dx, dy);
  while (word(s, q).isEmpty()) q = shifted(q, dx, dy);
  if (!word(s, q).isEdge()) return {word(s, q), q};
  if (q == shifted(from, dx, dy)) return {PIECE_EDGE, from};
  return {PIECE_EMPTY, shifted(q, -dx, -dy)};
}

// The direction of line n of a line kind, as (dx, dy) seen from BLACK.
bool lineStep(Ptype self, int n, int& dx, int& dy) {
  static const std::pair<int, int> straight[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // U L D R
  static const std::pair<int, int> diagonal[4] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};  // UL DL DR UR
  if (self == ROOK || self == PROOK || (self == LANCE && n == 0)) std::tie(dx, dy) = straight[n];
  else if (self == BISHOP || self == PBISHOP) std::tie(dx, dy) = diagonal[n];
  else return false;
  return true;
}
int lineKindNumber(Ptype self) {
  const Ptype kinds[5] = {ROOK, PROOK, BISHOP, PBISHOP, LANCE};
  return static_cast<int>(std::find(kinds, kinds + 5, self) - kinds);
}

int patternLong(const NumEffectState& s, Move m, const RatingContext& c, int line) {
  int dx, dy;
  if (!lineStep(m.ptype(), line, dx, dy)) return -1;
  const int base = 523 * lineKindNumber(m.ptype()), f = m.player() == BLACK ? 1 : -1;
  Scan r = lineScan(s, m.to(), f * dx, f * dy);
  if (!m.isDrop() && r.q == m.from() && r.w.isPiece()) r = lineScan(s, m.from(), f * dx, f * dy);
  if (r.w.isEdge()) return base + 522;
  const bool promotable = inZone(m.player(), r.q) || (!m.isDrop() && inZone(m.player(), m.to()));
  const int e = effectIndex(s, r.q, c) * 58;
  if (r.w.isEmpty()) return base + e + 56 + !promotable;
  return base + e + 4 * (r.w.ptype() - 2) + isOther(r.w, m.player()) + 2 * !promotable;
}

int patternLong2(const NumEffectState& s, Move m, const RatingContext&, int line) {
  int dx, dy;
  if (!lineStep(m.ptype(), line, dx, dy)) return -1;
  const int base = 29 * lineKindNumber(m.ptype()), f = m.player() == BLACK ? 1 : -1;
  Position q = shifted(m.to(), f * dx, f * dy);
  while (word(s, q).isEmpty()) q = shifted(q, f * dx, f * dy);
  if (word(s, q).isEdge()) return base + 28;
  if (!m.isDrop() && q == m.from()) {
    q = shifted(q, f * dx, f * dy);
    while (word(s, q).isEmpty()) q = shifted(q, f * dx, f * dy);
    if (word(s, q).isEdge()) return base + 28;
  }
  const Piece w = word(s, q);
  return base + 2 * (w.ptype() - 2) + isOther(w, m.player());
}

int patternBlock(const NumEffectState& s, Move m, const RatingContext& c, Ptype lineType) {
  const int first = lineType == LANCE ? 32 : lineType == BISHOP ? 36 : 38, last = lineType == LANCE ? 35 : first + 1;
  int candidate = -1;
  for (int n : attackers(s, m.to(), alt(s.turn())))
    if (n >= first && n <= last) {
      candidate = n;
      break;
    }
  if (candidate < 0) return -1;
  const Piece a = s.pieceOf(candidate);
  if (lineType == LANCE && a.isPromoted()) return -1;
  const Scan r = lineScan(s, m.to(), sgn(m.to().x() - a.square().x()), sgn(m.to().y() - a.square().y()));
  if (r.w.isEdge()) return -1;
  const Player owner = r.w.isEmpty() ? s.turn() : r.w.owner();
  const bool homeCamp = owner == BLACK ? r.q.y() >= 7 : r.q.y() <= 3;
  const int v = (m.ptype() - 2) * 522 + effectIndex(s, r.q, c) * 58;
  if (r.w.isEmpty()) return v + 56 + !homeCamp;
  return v + 4 * (r.w.ptype() - 2) + isOther(r.w, m.player()) + 2 * !homeCamp;
}

std::map<std::string, Oracle> oracles() {
  using namespace std::placeholders;
  std::map<std::string, Oracle> o = {
      {"FromEffect", fromEffect},
      {"PtypeAttacked", ptypeAttacked},
      {"ImmediateEscape", immediateEscape},
      {"KingEscape", kingEscape},
  };
  const std::pair<const char*, std::pair<Direction, Direction>> patterns[] = {
      {"PatternU", {U, LONG_UL}},   {"PatternD", {D, LONG_UL}},     {"PatternUU", {U, U}},
      {"PatternDR", {DR, LONG_UL}}, {"PatternL", {L, LONG_UL}},     {"PatternUL", {UL, LONG_UL}},
      {"PatternUR", {UR, LONG_UL}}, {"PatternR", {R, LONG_UL}},     {"PatternDL", {DL, LONG_UL}},
      {"PatternRR", {R, R}},        {"PatternUUL", {UUL, LONG_UL}}, {"PatternUUR", {UUR, LONG_UL}},
      {"PatternLL", {L, L}},        {"PatternURR", {UR, R}},        {"PatternULL", {UL, L}},
  };
  for (const auto& [name, d] : patterns) o[name] = std::bind(patternSquare, _1, _2, _3, d.first, d.second);
  for (int line = 0; line < 4; ++line) {
    o["PatLong" + std::to_string(line)] = std::bind(patternLong, _1, _2, _3, line);
    o["PatLong2" + std::to_string(line)] = std::bind(patternLong2, _1, _2, _3, line);
  }
  o["PatternBlockKY"] = std::bind(patternBlock, _1, _2, _3, LANCE);
  o["PatternBlockKA"] = std::bind(patternBlock, _1, _2, _3, BISHOP);
  o["PatternBlockHI"] = std::bind(patternBlock, _1, _2, _3, ROOK);
  return o;
}

// ------------------------------------------------------------ positions
// Random positions with few pieces on the board and many in hand, so that
// drops and moves reach every edge; the history is the one or two random
// moves that led there.
std::vector<RatedPosition> sparsePositions(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<RatedPosition> out;
  while (static_cast<int>(out.size()) < count) {
    NumEffectState s(test::randomPosition(rng, 25 + static_cast<int>(out.size() % 4) * 15));
    std::vector<Move> history;
    bool ok = true;
    for (int i = 0, plies = 1 + static_cast<int>(rng() % 2); i < plies && ok; ++i) {
      const std::vector<Move> moves = test::legalMoves(s);
      if (moves.empty()) {
        ok = false;
        break;
      }
      const Move m = moves[rng() % moves.size()];
      s.makeMove(m);
      history.push_back(m);
    }
    if (ok && !test::legalMoves(s).empty()) out.push_back({s, history, "sparse " + std::to_string(out.size())});
  }
  return out;
}

const std::vector<RatedPosition>& positions() {
  static const std::vector<RatedPosition> all = [] {
    std::vector<RatedPosition> p = test::recordPositions(9);
    for (const RatedPosition& r : test::randomPositions(60, 40)) p.push_back(r);
    for (const RatedPosition& r : sparsePositions(60, 41)) p.push_back(r);
    return p;
  }();
  return all;
}

// Runs the oracles of the named groups over every legal move of every
// position, and reports the first few differences of each group; the
// feature at the expected index must match the move too.
void checkGroups(const std::map<std::string, Oracle>& table) {
  const StandardFeatureSet& set = test::standardSet();
  std::map<std::string, int> faults, matched;
  int n = 0;
  for (const RatedPosition& p : positions()) {
    const RatingContext c = test::contextFor(p, n++ % 16);
    for (const Move m : test::legalMoves(p.state))
      for (const auto& [name, oracle] : table) {
        const int g = set.findGroup(name);
        ASSERT_GE(g, 0) << name;
        NumEffectState s = p.state;
        const int actual = std::max(set.group(g).matchingFeature(s, m, c), -1);
        const int expected = oracle(p.state, m, c);
        ASSERT_LT(expected, static_cast<int>(set.group(g).size())) << name;
        matched[name] += expected >= 0;
        if (actual != expected && faults[name]++ < 3)
          ADD_FAILURE() << name << ": " << p.origin << " " << m << " gives " << actual << ", the rules give "
                        << expected << "\n"
                        << p.state;
        // The feature itself agrees.
        if (expected >= 0 && !set.group(g)[static_cast<size_t>(expected)].matches(s, m, c) && faults[name]++ < 3)
          ADD_FAILURE() << name << ": " << p.origin << " " << m << " does not match feature " << expected << "\n"
                        << p.state;
      }
  }
  for (const auto& [name, oracle] : table) EXPECT_GT(matched[name], 20) << name << " hardly ever applies";
}

TEST(FeatureCells, EffectAndEscapeGroups) {
  checkGroups({{"FromEffect", fromEffect},
               {"PtypeAttacked", ptypeAttacked},
               {"ImmediateEscape", immediateEscape},
               {"KingEscape", kingEscape}});
}

TEST(FeatureCells, PatternGroups) {
  std::map<std::string, Oracle> table = oracles();
  for (const char* name : {"FromEffect", "PtypeAttacked", "ImmediateEscape", "KingEscape"}) table.erase(name);
  checkGroups(table);
}

}  // namespace
}  // namespace kiv::rating
