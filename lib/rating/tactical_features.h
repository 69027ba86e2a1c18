// Tactical move features: taking back on the opponent's last square,
// long pieces bearing on the destination, support, opened lines, capture
// with the piece moved last, pawn drops after a pawn capture, lances a
// pawn drop can block, sacrifices answered by mate, rook against rook,
// send-off squares, pinned pieces and king moves while a piece is pinned.
#ifndef KIV_RATING_TACTICAL_FEATURES_H
#define KIV_RATING_TACTICAL_FEATURES_H

#include "rating/feature.h"

namespace kiv::rating {

class TakeBack : public Feature {
 public:
  TakeBack() : Feature("TakeBack") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};
class TakeBack2 : public Feature {
 public:
  TakeBack2() : Feature("TakeBack2") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};
class TakeBackGroup : public AllGroup {
 public:
  TakeBackGroup() : AllGroup("TakeBack") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class Block : public Feature {
  int myCount, opponentCount;

 public:
  Block(int myCount, int opponentCount);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
  // Rook, bishop and unpromoted lance of the side bearing on the square, 0 to 3.
  static int longPieceCount(const NumEffectState& state, Player side, Position square);
};
class BlockGroup : public AllGroup {
 public:
  BlockGroup() : AllGroup("Block") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class ToSupported : public Feature {
 public:
  ToSupported() : Feature("TS") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class ToSupportedGroup : public BucketGroup {
 public:
  ToSupportedGroup() : BucketGroup("ToSupported") {}
  bool usedInCheck() const override { return true; }
};

class Open : public Feature {
  int openCode;

 public:
  explicit Open(int openCode);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
  // Which long pieces of either side bear on the origin, 0 to 15; -1 for a drop.
  static int code(const NumEffectState& state, Move move);
};
class OpenGroup : public TopGroup {
 public:
  OpenGroup() : TopGroup("Open") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  bool usedInCheck() const override { return true; }
};

class ContinueCapture : public Feature {
 public:
  ContinueCapture() : Feature("Cont.C") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class ContinueCaptureGroup : public BucketGroup {
 public:
  ContinueCaptureGroup() : BucketGroup("Cont.Capture") {}
};

class PawnAttack : public Feature {
 public:
  PawnAttack() : Feature("PA") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class PawnAttackGroup : public BucketGroup {
 public:
  PawnAttackGroup() : BucketGroup("PawnAttack") {}
};

class BadLance : public Feature {
  bool strong;

 public:
  explicit BadLance(bool strong) : Feature(strong ? "StrongBadLance" : "WeakBadLance"), strong(strong) {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // -1 when the move is no lance drop a pawn drop could block, else 1 when
  // the opponent covers the square in front, 0 otherwise.
  static int index(const NumEffectState& state, Move move);
};
class BadLanceGroup : public AllGroup {
 public:
  BadLanceGroup() : AllGroup("BadLance") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

// The move is played on a copy of the position, so the caller's position
// is never changed, whatever the checkmate search does.
class CheckmateIfCapture : public Feature {
 public:
  CheckmateIfCapture() : Feature("CC") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class CheckmateIfCaptureGroup : public BucketGroup {
 public:
  CheckmateIfCaptureGroup() : BucketGroup("CheckmateCap") {}
};

class RookDefense : public Feature {
 public:
  RookDefense() : Feature("RookDefense") {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

class SendOff : public Feature {
  bool capture;

 public:
  explicit SendOff(bool capture) : Feature("SO"), capture(capture) {}
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class SendOffGroup : public AllGroup {
 public:
  SendOffGroup() : AllGroup("SendOff") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

class PinAttack : public Feature {
  bool attack;
  Ptype moverPtype, pinnedPtype;

 public:
  PinAttack(bool attack, Ptype moverPtype, Ptype pinnedPtype);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
  // Every opponent piece covering the destination is pinned.
  static bool pinnedGuardTest(const NumEffectState& state, Move move, const RatingContext& context);
  static bool isTarget(const NumEffectState& state, Move move, Piece pinned);
};
class PinGroup : public TopGroup {
 public:
  PinGroup() : TopGroup("PinAttack") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

class EscapePin : public Feature {
  Ptype pinnedPtype;

 public:
  explicit EscapePin(Ptype pinnedPtype);
  bool matches(const NumEffectState& state, Move move, const RatingContext& context) const override;
};
class EscapePinGroup : public TopGroup {
 public:
  EscapePinGroup() : TopGroup("EscapePin") {}
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
};

}  // namespace kiv::rating

#endif
