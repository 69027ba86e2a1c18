/*
 * Assembles the feature groups, loads their weights and turns the resulting ratings into move
 * costs for the search. Each weighted set first adds its groups, then calls addFinished, then
 * loads. generateLogProb rates and sorts the moves of a position and gives each the lowest cost
 * that its rank, its rating or its gap to the best move allows under the limit. The three logProb
 * methods instead price a single move from its rating alone. The larger tables are split by the
 * progress bucket of the context.
 */
#include "rating/standard_feature_set.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "misc/config.h"
#include "rating/bigram_features.h"
#include "rating/capture_features.h"
#include "rating/chase_features.h"
#include "rating/check_features.h"
#include "rating/effect_features.h"
#include "rating/king8_features.h"
#include "rating/pattern_features.h"
#include "rating/position_features.h"
#include "rating/tactical_features.h"

namespace kiv::rating {

void loadOrThrow(FeatureSet& set, const std::string& directory, bool allowLoadFailure) {
  // Loading is tried in either case; allowLoadFailure only decides whether a failure is tolerated
  // or ends in the exception below.
  if (set.tryLoad(directory) || allowLoadFailure) return;
  std::cerr << "error: unable to load rating from " << directory << "\n";
  throw std::runtime_error("load failed " + directory);
}

std::string StandardFeatureSet::defaultDirectory() { return Config::home() + "/data/rating"; }

StandardFeatureSet::StandardFeatureSet(bool allowLoadFailure) : StandardFeatureSet(allowLoadFailure, defaultDirectory()) {}

StandardFeatureSet::StandardFeatureSet(bool allowLoadFailure, const std::string& directory) {
  addGroups();
  loadOrThrow(*this, directory, allowLoadFailure);
}

// Builds the same groups as the other constructors but reads no weights.
StandardFeatureSet::StandardFeatureSet(WithoutWeights) { addGroups(); }

StandardFeatureSet::~StandardFeatureSet() = default;

namespace {
// Pushes equal copies of one feature, usually eight, one for each progress bucket. The arguments
// are taken by value because every copy uses them again. The group itself is returned, so the call
// can be nested in an add call.
template <class F, class... Args>
Group* filled(Group* group, int copies, Args... args) {
  for (int i = 0; i < copies; ++i) group->push_back(new F(args...));
  return group;
}
}  // namespace

void StandardFeatureSet::addGroups() {
  addCaptureGroup(new CaptureGroup());
  add(new PositionYGroup());
  add(new RelativeKingXGroup(true));
  add(new PositionXGroup());
  {
    auto g = std::make_unique<TakeBackGroup>();
    g->push_back(new TakeBack());
    g->push_back(new TakeBack2());
    add(std::move(g));
  }
  add(new RelativeKingYGroup(true));
  add(new FromEffectGroup());
  // LONG_UL means no second step, so this group looks one square ahead, while the (U, U) group
  // further down looks two squares ahead.
  add(new PatternGroup(U, LONG_UL));
  add(new RelativeKingXGroup(false));
  add(new PatternGroup(D, LONG_UL));
  add(new PatternLongGroup(0));
  {
    auto g = std::make_unique<CheckGroup>();
    // The copies of a kind lie together: kind 2 occupies indices 16 to 23 of 32.
    for (int kind = 0; kind < 4; ++kind) filled<Check>(g.get(), 8, kind);
    add(std::move(g));
  }
  {
    auto g = std::make_unique<BlockGroup>();
    // Block(i, j) ends up at index i * 4 + j.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) g->push_back(new Block(i, j));
    add(std::move(g));
  }
  add(new PtypeAttackedGroup());
  add(new PatternGroup(U, U));
  add(new ImmediateAddSupportGroup());
  add(new PatternGroup(DR, LONG_UL));
  add(new RelativeKingYGroup(false));
  add(new DefenseKing8Group());
  add(new PatternGroup(L, LONG_UL));
  add(new PatternGroup(UL, LONG_UL));
  // filled returns a plain Group pointer, which the unique_ptr takes over before add receives it.
  add(std::unique_ptr<Group>(filled<ToSupported>(new ToSupportedGroup(), 8)));
  add(new PatternGroup(UR, LONG_UL));
  add(new PatternBlockGroup(ROOK));
  add(new AttackKing8Group());
  add(new PatternGroup(R, LONG_UL));
  add(new PatternGroup(DL, LONG_UL));
  add(new PatternGroup(R, R));
  add(new PatternLongGroup(3));
  add(new PatternGroup(UUL, LONG_UL));
  add(new PatternGroup(UUR, LONG_UL));
  add(new PatternGroup(L, L));
  add(new PatternLongGroup(2));
  {
    auto g = std::make_unique<OpenGroup>();
    for (int i = 0; i < 16; ++i) g->push_back(new Open(i));
    add(std::move(g));
  }
  add(new PatternBlockGroup(LANCE));
  add(new ChaseGroup());
  add(new PatternLongGroup(1));
  add(new PatternLongGroup2(1));
  add(new PatternBlockGroup(BISHOP));
  add(new PatternGroup(UR, R));
  add(new PatternLongGroup2(0));
  add(new PatternGroup(UL, L));
  add(new ImmediateEscapeGroup());
  add(new PatternLongGroup2(3));
  add(new PatternLongGroup2(2));
  add(new KaranariGroup());
  // The four groups cover every combination of the two flags.
  add(new BigramAttackGroup(true, true));
  add(new BigramAttackGroup(false, true));
  add(new BigramAttackGroup(true, false));
  add(new BigramAttackGroup(false, false));
  add(new DropCapturedGroup());
  add(std::unique_ptr<Group>(filled<ContinueCapture>(new ContinueCaptureGroup(), 8)));
  add(std::unique_ptr<Group>(filled<PawnAttack>(new PawnAttackGroup(), 8)));
  add(std::unique_ptr<Group>(filled<Threatmate>(new ThreatmateGroup(), 8)));
  {
    auto g = std::make_unique<BadLanceGroup>();
    g->push_back(new BadLance(false));
    g->push_back(new BadLance(true));
    add(std::move(g));
  }
  addCheckmateIfCaptureGroup(filled<CheckmateIfCapture>(new CheckmateIfCaptureGroup(), 8));
  addFeature(new RookDefense());
  {
    Group* g = new SendOffGroup();
    // The false copies take indices 0 to 7 and the true copies 8 to 15.
    filled<SendOff>(g, 8, false);
    filled<SendOff>(g, 8, true);
    addSendOffGroup(g);
  }
  {
    auto g = std::make_unique<PinGroup>();
    // Each ordered pair of the 14 piece types gets 16 slots, eight for true and then eight for
    // false, 3136 in all. The pair starts at ((a - PPAWN) * 14 + b - PPAWN) * 16.
    for (int a = PPAWN; a <= ROOK; ++a)
      for (int b = PPAWN; b <= ROOK; ++b) {
        filled<PinAttack>(g.get(), 8, true, static_cast<Ptype>(a), static_cast<Ptype>(b));
        filled<PinAttack>(g.get(), 8, false, static_cast<Ptype>(a), static_cast<Ptype>(b));
      }
    add(std::move(g));
  }
  add(new KingEscapeGroup());
  {
    auto g = std::make_unique<EscapePinGroup>();
    // Seven types from GOLD to ROOK with eight copies each, 56 features.
    for (int t = GOLD; t <= ROOK; ++t) filled<EscapePin>(g.get(), 8, static_cast<Ptype>(t));
    add(std::move(g));
  }
  // Must follow the last group and precede loading; CaptureSet keeps the same order.
  addFinished();
}

// Built on the first call from the default directory, and a failed load throws. C++ lets
// concurrent first callers wait for a single construction.
const StandardFeatureSet& StandardFeatureSet::instance() {
  // A throwing construction leaves the static unbuilt (the new expression
  // frees what it allocated); the next call retries. Never destroyed, as
  // search threads may still rate moves while the process ends.
  static const StandardFeatureSet& set = *new StandardFeatureSet(false);
  return set;
}

// ------------------------------------------------------------------ costs
namespace {
// This and the next two tables are indexed by rating / 100 for ratings below 1000. A king escape
// rated 450 reads entry 4 and costs 181.
constexpr int kingEscapeCost[10] = {203, 201, 199, 188, 181, 169, 159, 147, 136, 122};
constexpr int tacticalCost[10] = {356, 337, 296, 262, 230, 200, 171, 148, 132, 120};
constexpr int takeBackCost[10] = {223, 204, 208, 190, 159, 137, 124, 110, 100, 89};

// Smallest limit at which the rankCost entry of the same place applies. Rows are progress buckets;
// columns are ranks in the sorted list in steps of four, the last one taking rank 76 and beyond,
// counted from 0.
constexpr int rankThreshold[8][20] = {
    {262, 445, 584, 685, 788, 890, 982, 1067, 1120, 1148, 1137, 1156, 1182, 1231, 1259, 1343, 1352, 1359, 1359, 1359},
    {265, 456, 577, 665, 745, 809, 874, 938, 997, 1061, 1088, 1154, 1179, 1231, 1259, 1343, 1352, 1359, 1359, 1359},
    {260, 467, 596, 680, 751, 807, 872, 908, 951, 1003, 1054, 1072, 1117, 1168, 1198, 1188, 1267, 1259, 1311, 1344},
    {261, 467, 599, 688, 747, 810, 861, 914, 948, 975, 1008, 1055, 1092, 1084, 1142, 1189, 1214, 1254, 1231, 1258},
    {264, 463, 595, 679, 746, 808, 844, 885, 933, 973, 987, 1049, 1048, 1068, 1115, 1151, 1184, 1191, 1209, 1233},
    {268, 459, 588, 673, 732, 788, 840, 887, 910, 950, 989, 1022, 1059, 1078, 1088, 1144, 1144, 1180, 1201, 1216},
    {271, 459, 587, 664, 727, 771, 835, 866, 899, 942, 984, 1006, 1037, 1069, 1105, 1114, 1134, 1173, 1188, 1186},
    {272, 458, 581, 661, 725, 773, 824, 863, 902, 940, 966, 1005, 1023, 1047, 1074, 1113, 1145, 1163, 1193, 1214},
};
// Cost by rank, read with the same indices as rankThreshold, so the two tables must keep the same
// shape.
constexpr int rankCost[8][20] = {
    {186, 213, 243, 247, 249, 255, 252, 258, 263, 269, 267, 279, 295, 295, 295, 295, 295, 295, 295, 295},
    {191, 245, 283, 300, 313, 315, 319, 323, 326, 339, 321, 347, 334, 346, 328, 368, 328, 328, 328, 328},
    {183, 250, 304, 328, 346, 352, 373, 366, 365, 379, 396, 379, 392, 416, 420, 374, 423, 378, 395, 399},
    {184, 253, 312, 346, 358, 378, 389, 407, 409, 403, 404, 421, 432, 395, 421, 444, 444, 461, 411, 408},
    {190, 256, 319, 350, 373, 397, 397, 403, 420, 431, 415, 450, 424, 416, 436, 447, 456, 439, 429, 428},
    {197, 262, 324, 357, 374, 390, 407, 423, 415, 425, 436, 444, 458, 455, 439, 474, 451, 466, 464, 457},
    {202, 268, 332, 360, 381, 386, 416, 416, 418, 433, 447, 446, 452, 462, 479, 468, 467, 486, 483, 459},
    {205, 270, 330, 361, 383, 394, 410, 418, 427, 438, 438, 452, 446, 445, 447, 463, 475, 472, 483, 485},
};
// Smallest limit at which a rating alone sets the cost. Columns follow ratingColumn: the first
// holds ratings below -300, the last those from 1300 up. Higher ratings need a smaller limit.
constexpr int ratingThreshold[8][18] = {
    {978, 880, 786, 676, 586, 475, 383, 302, 239, 208, 167, 153, 134, 127, 126, 100, 100, 82},
    {1020, 935, 836, 730, 634, 549, 472, 412, 351, 312, 269, 232, 190, 167, 143, 127, 112, 95},
    {1095, 998, 910, 810, 715, 623, 543, 471, 407, 338, 291, 246, 216, 189, 160, 140, 115, 90},
    {1106, 1031, 929, 829, 730, 635, 551, 469, 402, 341, 290, 249, 217, 186, 159, 127, 108, 85},
    {1185, 1092, 1011, 913, 811, 717, 617, 538, 459, 391, 331, 285, 242, 210, 176, 143, 114, 96},
    {1224, 1150, 1058, 957, 853, 755, 658, 573, 493, 424, 363, 308, 262, 223, 181, 142, 116, 96},
    {1224, 1134, 1057, 953, 857, 759, 666, 579, 501, 432, 373, 315, 267, 220, 178, 141, 115, 93},
    {1296, 1201, 1115, 1009, 904, 807, 717, 638, 563, 492, 425, 363, 305, 254, 210, 172, 145, 123},
};
// Cost by rating. generateLogProb checks the threshold above first; singleMoveCost reads this
// table without it, for ratings from 1000 up.
constexpr int ratingCost[8][18] = {
    {263, 271, 274, 270, 278, 253, 235, 201, 171, 151, 111, 95, 83, 76, 78, 65, 71, 61},
    {330, 334, 328, 316, 312, 304, 284, 256, 218, 188, 159, 136, 113, 103, 92, 87, 82, 71},
    {377, 374, 376, 368, 356, 337, 311, 278, 246, 203, 175, 146, 131, 118, 107, 96, 81, 65},
    {415, 424, 406, 396, 376, 345, 315, 276, 243, 211, 179, 155, 138, 121, 110, 91, 80, 62},
    {423, 422, 433, 423, 405, 381, 341, 313, 276, 243, 210, 182, 158, 142, 123, 104, 85, 73},
    {442, 451, 448, 437, 417, 395, 364, 333, 297, 267, 234, 202, 178, 158, 133, 107, 91, 76},
    {446, 447, 455, 439, 427, 402, 373, 339, 307, 274, 242, 212, 188, 162, 133, 111, 92, 75},
    {467, 468, 469, 453, 433, 412, 389, 365, 334, 301, 268, 236, 205, 177, 153, 131, 116, 101},
};
// Smallest limit at which the distance to the best rating sets the cost. Columns are steps of 100
// points, the last one for 1400 and more.
constexpr int gapThreshold[8][15] = {
    {214, 285, 357, 442, 520, 596, 669, 742, 816, 881, 928, 972, 1045, 1079, 1143},
    {237, 302, 374, 442, 519, 595, 662, 731, 799, 870, 925, 994, 1031, 1112, 1159},
    {230, 294, 367, 442, 517, 595, 675, 746, 815, 884, 951, 1012, 1060, 1149, 1185},
    {224, 292, 361, 441, 524, 602, 682, 758, 833, 904, 964, 1028, 1105, 1164, 1223},
    {231, 295, 369, 449, 525, 611, 692, 771, 839, 922, 985, 1041, 1094, 1150, 1239},
    {235, 301, 370, 450, 532, 616, 690, 769, 851, 920, 991, 1054, 1100, 1194, 1217},
    {240, 300, 373, 448, 527, 607, 693, 768, 845, 919, 981, 1066, 1094, 1191, 1218},
    {233, 294, 364, 435, 511, 591, 674, 753, 832, 917, 993, 1065, 1157, 1224, 1300},
};
constexpr int gapCost[8][15] = {
    {193, 220, 235, 249, 256, 263, 268, 274, 279, 284, 283, 279, 292, 267, 272},
    {220, 243, 263, 273, 287, 300, 306, 308, 317, 325, 328, 339, 319, 336, 323},
    {215, 242, 267, 287, 302, 314, 329, 340, 347, 360, 367, 364, 349, 387, 374},
    {209, 243, 267, 293, 317, 332, 347, 360, 372, 383, 387, 387, 395, 398, 405},
    {216, 244, 276, 303, 322, 344, 360, 374, 378, 397, 405, 414, 408, 400, 424},
    {220, 251, 278, 307, 331, 355, 365, 381, 398, 406, 418, 423, 414, 433, 403},
    {226, 254, 284, 311, 336, 354, 378, 390, 408, 418, 420, 448, 414, 446, 408},
    {219, 250, 283, 310, 333, 356, 377, 391, 403, 417, 426, 426, 440, 445, 452},
};

// Clamping before the division keeps the column from going negative: -900 gives 0, 250 gives 6 and
// 1500 gives 17.
int ratingColumn(int r) { return std::min((std::max(r, -400) + 400) / 100, 17); }
}  // namespace

void StandardFeatureSet::generateLogProb(const NumEffectState& state, const RatingContext& context, int limit,
                                         LogProbVector& out, bool fullRating) const {
  RatedMoves moves;
  // The moves come back sorted by falling rating, so index i below is the rank and moves[0] the
  // best move.
  generateRatedMoves(state, context, limit, moves, fullRating);
  // Leaves out as it was when no move remains, and protects the access to moves[0].
  if (moves.empty()) return;
  const int p = context.bucket();
  // Floored like each r in the gap below. As top is the highest rating, the gap cannot be
  // negative.
  const int top = std::max(static_cast<int>(moves[0].rating), -400);
  for (size_t i = 0; i < moves.size(); ++i) {
    const int r = moves[i].rating;
    const int k = std::min(static_cast<int>(i) / 4, 19);
    // limit + 1 marks a move as beyond the limit. In bucket 0 with limit 500, the sixth move has k
    // = 1 and costs 213, as 500 reaches 445; the ninth has k = 2, needs 584 and gets 501. The best
    // move costs a flat 100 instead of its table entry.
    int cost = limit >= rankThreshold[p][k] ? (i == 0 ? 100 : rankCost[p][k]) : limit + 1;
    // With a larger limit a good rating can make up for a late rank; min means it only ever lowers
    // the cost. In bucket 0 with limit 800, a rating of 450 falls in column 8, passes 239 and caps
    // the cost at 171.
    if (limit > 600) {
      const int j = ratingColumn(r);
      if (limit >= ratingThreshold[p][j]) cost = std::min(cost, ratingCost[p][j]);
    }
    // The gap counts only for fully rated lists and not for the best move itself. In bucket 0 with
    // limit 800, a move at 350 behind a best of 900 has g = 5, passes 596 and costs at most 263.
    if (fullRating && limit > 700 && i > 0) {
      const int g = std::min((top - std::max(r, -400)) / 100, 14);
      if (limit >= gapThreshold[p][g]) cost = std::min(cost, gapCost[p][g]);
    }
    // Moves above the limit are appended too, so the caller sees every rated move. Costs need not
    // rise along the list.
    out.push_back(MoveLogProb(moves[i].move, cost));
  }
}

// Prices a move without generating the others, so neither rank nor gap plays a part. The array
// reference fixes the table length at ten, which the index below relies on.
int StandardFeatureSet::singleMoveCost(const NumEffectState& state, const RatingContext& context, Move move,
                                       const int (&phase)[10]) const {
  const int r = rate(state, state.inCheck(), context, move).rating;
  // Negative ratings share entry 0, and ratings up to 999 reach at most entry 9. A tactical move
  // rated 730 costs 148.
  if (r < 1000) return phase[std::max(r, 0) / 100];
  // Ratings from 1000 up use columns 14 to 17 and now depend on the bucket as well; 1250 reads
  // column 16.
  return ratingCost[context.bucket()][ratingColumn(r)];
}

int StandardFeatureSet::logProbKingEscape(const NumEffectState& state, const RatingContext& context, Move move) const {
  return singleMoveCost(state, context, move, kingEscapeCost);
}
int StandardFeatureSet::logProbTakeBack(const NumEffectState& state, const RatingContext& context, Move move) const {
  return singleMoveCost(state, context, move, takeBackCost);
}
int StandardFeatureSet::logProbTactical(const NumEffectState& state, const RatingContext& context, Move move) const {
  return singleMoveCost(state, context, move, tacticalCost);
}

// ------------------------------------------------------------------ capture set
CaptureSet::CaptureSet(bool allowLoadFailure) : CaptureSet(allowLoadFailure, StandardFeatureSet::defaultDirectory()) {}

// A smaller set with the capture group and one group of two shadow effect features. When no
// directory is given it reads from the standard set's default one.
CaptureSet::CaptureSet(bool allowLoadFailure, const std::string& directory) {
  addCaptureGroup(new CaptureGroup());
  {
    auto g = std::make_unique<ShadowEffectGroup>("ShadowEffect");
    g->push_back(new ShadowEffect1());
    g->push_back(new ShadowEffect2());
    add(std::move(g));
  }
  addFinished();
  loadOrThrow(*this, directory, allowLoadFailure);
}

CaptureSet::~CaptureSet() = default;

}  // namespace kiv::rating
