/*
 * Turns the landing square of a move into an index into a flat list of features. Each group's
 * constructor pushes its features in nested loops, and its matchingFeature computes a mixed-radix
 * number whose digits follow those loops from outermost to innermost; changing one without the
 * other selects wrong features. The innermost digit is the progress bucket, which is why every
 * feature is pushed eight times. The features' matches and the groups' index code share the
 * helpers below, so both measure distances alike.
 */
#include "rating/position_features.h"

#include <cstdlib>
#include <sstream>

namespace kiv::rating {

namespace {
// attack picks the king of the mover's opponent, otherwise the mover's own. The square may be off
// the board, so callers test isOnBoard before using a distance.
Position referenceKing(const NumEffectState& state, Move move, bool attack) {
  return state.kingSquare(attack ? alt(move.player()) : move.player());
}
int kingDx(Move move, Position king) { return std::abs(move.to().x() - king.x()); }
// A drop has no origin. 9 lies beyond the largest file distance, 8, and so serves as a separate
// tenth value.
int kingOx(Move move, Position king) { return move.isDrop() ? 9 : std::abs(move.from().x() - king.x()); }
// The sign is flipped for White, so both players get the same value for mirrored positions. White
// landing on rank 4 with the king on rank 2 gives -2, Black gives 2.
int kingDy(Move move, Position king) {
  const int dy = move.to().y() - king.y();
  return move.player() == BLACK ? dy : -dy;
}
int kingOy(Move move, Position king) {
  // Returned before the sign flip: real distances run from -8 to 8, so 9 means a drop for either
  // player.
  if (move.isDrop()) return 9;
  const int oy = move.from().y() - king.y();
  return move.player() == BLACK ? oy : -oy;
}
// Mirrors files 6 to 9 onto 4 to 1, so file 7 becomes 3 and the centre file stays 5.
int foldedFile(Move move) { return move.to().x() <= 5 ? move.to().x() : 10 - move.to().x(); }
int moverRank(Move move) { return move.to().yForBlack(move.player()); }
// The 21 piece kinds of the position groups.
int pieceKind(Move move) {
  const int t = move.ptype();
  // Kinds up to KING cannot be dropped and take one slot each, 0 to 6. From GOLD on each kind
  // takes two, the board move first and the drop after it: GOLD gives 7 and 8, ROOK 19 and 20.
  return t <= KING ? t - 2 : 2 * t - 11 + (move.isDrop() ? 1 : 0);
}

// A move from distance 2 to 3 starts with "X2->3", a drop at 3 with "Xd3". The bucket is not part
// of the name, so the eight copies share it.
std::string relativeName(const char* axis, int value, int oldValue, Ptype t) {
  std::ostringstream os;
  os << axis;
  if (oldValue == 9)
    os << "d";
  else
    os << oldValue << "->";
  os << value << t;
  return os.str();
}
std::string positionName(const char* axis, int value, Ptype t, bool drop) {
  std::ostringstream os;
  os << axis << value << "-" << t << (drop ? "d" : "m");
  return os.str();
}
}  // namespace

RelativeKingX::RelativeKingX(int x_, int oldX_, Ptype t, bool a)
    : Feature(relativeName("X", x_, oldX_, t)), x(x_), oldX(oldX_), ptype(t), attack(a) {}

// The bucket is not tested, so all eight copies match the same moves; the group picks among them.
bool RelativeKingX::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  const Position king = referenceKing(state, move, attack);
  return king.isOnBoard() && move.ptype() == ptype && kingDx(move, king) == x && kingOx(move, king) == oldX;
}

RelativeKingY::RelativeKingY(int y_, int oldY_, Ptype t, bool a)
    : Feature(relativeName("Y", y_, oldY_, t)), y(y_), oldY(oldY_), ptype(t), attack(a) {}

bool RelativeKingY::matches(const NumEffectState& state, Move move, const RatingContext&) const {
  const Position king = referenceKing(state, move, attack);
  return king.isOnBoard() && move.ptype() == ptype && kingDy(move, king) == y && kingOy(move, king) == oldY;
}

PositionX::PositionX(int x_, Ptype t, bool drop) : Feature(positionName("PX", x_, t, drop)), DropPtype(t, drop), x(x_) {}

bool PositionX::matches(const NumEffectState&, Move move, const RatingContext&) const {
  return move.ptype() == ptype && move.isDrop() == isDrop && foldedFile(move) == x;
}

PositionY::PositionY(int y_, Ptype t, bool drop) : Feature(positionName("PY", y_, t, drop)), DropPtype(t, drop), y(y_) {}

bool PositionY::matches(const NumEffectState&, Move move, const RatingContext&) const {
  return move.ptype() == ptype && move.isDrop() == isDrop && moverRank(move) == y;
}

RelativeKingXGroup::RelativeKingXGroup(bool a) : TopGroup(a ? "KingRelAX" : "KingRelDX"), attack(a) {
  // 9 distances, 10 old distances, 14 piece types and 8 buckets make 10080 features.
  for (int x = 0; x <= 8; ++x)
    for (int oldX = 0; oldX <= 9; ++oldX)
      for (int t = PPAWN; t <= ROOK; ++t)
        for (int c = 0; c < 8; ++c) push_back(new RelativeKingX(x, oldX, static_cast<Ptype>(t), a));
}

int RelativeKingXGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Position king = referenceKing(state, move, attack);
  // Without a king on the board there is no distance to index by, and -1 stands for no feature.
  if (!king.isOnBoard()) return -1;
  // Distance 2 coming from 3 with PPAWN in bucket 5 gives ((2 * 10 + 3) * 14 + 0) * 8 + 5 = 2581.
  return ((kingDx(move, king) * 10 + kingOx(move, king)) * 14 + move.ptype() - 2) * 8 + context.bucket();
}

RelativeKingYGroup::RelativeKingYGroup(bool a) : TopGroup(a ? "KingRelAY" : "KingRelDY"), attack(a) {
  // Signed distances need 17 values, and the old distance an 18th for drops: 17 * 18 * 14 * 8 =
  // 34272 features.
  for (int y = -8; y <= 8; ++y)
    for (int oldY = -8; oldY <= 9; ++oldY)
      for (int t = PPAWN; t <= ROOK; ++t)
        for (int c = 0; c < 8; ++c) push_back(new RelativeKingY(y, oldY, static_cast<Ptype>(t), a));
}

int RelativeKingYGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  const Position king = referenceKing(state, move, attack);
  if (!king.isOnBoard()) return -1;
  // Adding 8 moves both signed distances to start at 0. A drop's 9 becomes 17, the last of the 18
  // old values.
  return (((kingDy(move, king) + 8) * 18 + kingOy(move, king) + 8) * 14 + move.ptype() - 2) * 8 + context.bucket();
}

namespace {
// Fills in the order that pieceKind numbers the kinds: 21 kinds of 8 copies, so 168 features for
// each file or rank value.
template <class F>
void addPositionFeatures(Group& group, int values) {
  for (int v = 1; v <= values; ++v) {
    for (int t = PPAWN; t <= KING; ++t)
      for (int c = 0; c < 8; ++c) group.push_back(new F(v, static_cast<Ptype>(t), false));
    // The drop loop sits inside the type loop, keeping a type's move and drop slots adjacent as
    // pieceKind expects.
    for (int t = GOLD; t <= ROOK; ++t)
      for (int drop = 0; drop < 2; ++drop)
        for (int c = 0; c < 8; ++c) group.push_back(new F(v, static_cast<Ptype>(t), drop != 0));
  }
}
}  // namespace

PositionXGroup::PositionXGroup() : TopGroup("PositionX") { addPositionFeatures<PositionX>(*this, 5); }

int PositionXGroup::matchingFeature(const NumEffectState&, Move move, const RatingContext& context) const {
  // A GOLD dropped on file 7 in bucket 2 gives ((3 - 1) * 21 + 8) * 8 + 2 = 402. No king is
  // involved, so a feature is found for king-less positions too.
  return ((foldedFile(move) - 1) * 21 + pieceKind(move)) * 8 + context.bucket();
}

PositionYGroup::PositionYGroup() : TopGroup("PositionY") { addPositionFeatures<PositionY>(*this, 9); }

int PositionYGroup::matchingFeature(const NumEffectState&, Move move, const RatingContext& context) const {
  // Ranks 1 to 9 from the mover's side give 9 * 168 = 1512 slots.
  return ((moverRank(move) - 1) * 21 + pieceKind(move)) * 8 + context.bucket();
}

}  // namespace kiv::rating
