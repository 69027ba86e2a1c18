/*
 * Scores a position with two kings as a weighted sum of learned terms, and keeps that sum current
 * move by move. The constructor works out each term from the board; update() then takes the
 * position after a move and refreshes the terms that move can touch, so moves have to be fed in
 * the order played. Terms of one kind are plain integers, and those of the other hold three stage
 * values. value() blends the stages by the game's progress and caches the result until the next
 * update(). When a king is missing or the progress scale is too small, the object is neutral: it
 * scores 0 and stays so through later updates. Weights are shared by all objects and must be in
 * place before one is built.
 */
#include "eval/ml_open_mid_ending_eval.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "core/board_mask.h"
#include "eval/ml_king_relative.h"
#include "eval/ml_king_x_blocked.h"
#include "eval/ml_piece_pair.h"
#include "eval/ml_piece_pair_king.h"
#include "eval/ml_piece_stand.h"
#include "eval/ml_pin_mobility.h"
#include "eval/ml_progress_terms.h"
#include "eval/ml_weight_blocks.h"
#include "misc/random.h"
#include "state/num_effect_state.h"

namespace kiv::eval::ml {

// Shared by all objects and set when a load succeeds, so setUp() reads the weight file once,
// whatever path a later call passes.
bool OpenMidEndingEval::weightsLoaded_ = false;

namespace {
// The progress value that counts as the end of the scale; its sixteenth is the common unit by
// which value() scales the integer terms.
int maxProgress() { return progress::NewProgress::maxProgress(); }
bool bothKings(const state::NumEffectState& s) {
  return s.kingSquare(BLACK).isOnBoard() && s.kingSquare(WHITE).isOnBoard();
}
int turnIndex(Player p) { return p == BLACK ? 0 : 1; }
// Piece numbers 0 to 17 are the pawns.
constexpr PieceMask PAWNS(0x3ffff);

// Distance slot (1..3) of a gold or silver from its king, 0 when not counted.
int nearKingDistance(Position sq, Position king) {
  // The counted area is wider than it is high: three files to each side but two ranks up and down.
  // From a king on (5,9), a gold on (2,8) gives dx 3, dy 1 and slot 3, while one on (5,6) has dy 3
  // and gives 0. Callers subtract 1 from a nonzero slot to index the counters.
  const int dx = std::abs(sq.x() - king.x()), dy = std::abs(sq.y() - king.y());
  return dy <= 2 && dx <= 3 ? std::max(dx, dy) : 0;
}
// Promoted silvers count too, since the kind is unpromoted first.
bool goldOrSilver(Ptype t) { return unpromote(t) == GOLD || unpromote(t) == SILVER; }

// Whether `sq` is a line end of one of the long pieces first..first+count-1.
bool isLineEnd(const state::NumEffectState& s, int first, int count, Position sq) {
  // Callers pass 38 and 2 for the rooks, 36 and 2 for the bishops, 32 and 4 for the lances. Pieces
  // in hand are skipped, as they have no lines on the board.
  for (int num = first; num < first + count; ++num) {
    if (!s.pieceOf(num).isOnBoard()) continue;
    for (int slot = 0; slot < 4; ++slot)
      if (s.mobilityTableRef().getSlot(num, slot) == sq) return true;
  }
  return false;
}
// Whether `sq` is a move square of an unpromoted knight on the board.
bool isKnightTarget(const state::NumEffectState& s, Position sq) {
  // Numbers 18 to 21 are the knights. BLACK moves towards lower ranks, so a BLACK knight on (8,9)
  // has the targets (7,7) and (9,7), two ranks ahead and one file to either side.
  for (int num = 18; num < 22; ++num) {
    const Piece k = s.pieceOf(num);
    if (!k.isOnBoard() || k.isPromoted()) continue;
    const int y = k.square().y() + (k.owner() == BLACK ? -2 : 2);
    if (sq.y() == y && std::abs(sq.x() - k.square().x()) == 1) return true;
  }
  return false;
}
}  // namespace

// Counts everything afresh from the board. updateAfterMove() keeps the same counters by adding and
// subtracting, so a change to what one of them counts has to be made in both places.
void OpenMidEndingEval::countPieces(const state::NumEffectState& s) {
  black_pawn_count = NoPawnOnStand::blackPawnCount(s);
  black_major_count = AllMajor::blackMajorCount(s);
  black_gold_count = AllGold::blackGoldCount(s);
  computePawnRanks(s, pawn_rank);
  GoldSilverNearKing::count(s, gold_silver_near_king);
  computePtypeCounts(s, ptype_counts);
  non_pawn_stand_count[0] = StandExceptPawn::count(s, BLACK);
  non_pawn_stand_count[1] = StandExceptPawn::count(s, WHITE);
  pinned[0] = s.pinnedOf(BLACK);
  pinned[1] = s.pinnedOf(WHITE);
}

// Assigns progress_pair_value anew from the current progress. recalculate() then adds a further
// part to the same field, so the two have to run as a pair, this one first; a second recalculate()
// alone would add that part twice.
void OpenMidEndingEval::progressTerms() {
  const int m = maxProgress(), m16 = m / 16;
  // Cuts each side's progress into steps 0 to 15. With a maximum of 1600, m16 is 100 and the clamp
  // stops at 1584, which gives step 15; without the clamp a total of 1600 would give 16, one past
  // the last step.
  const int sB = std::clamp(progress_.sideTotal(BLACK), 0, m - 16) / m16;
  const int sW = std::clamp(progress_.sideTotal(WHITE), 0, m - 16) / m16;
  const std::array<int, 4> g = progress_.groups();
  int step[4];
  // Group figures can be negative, so they are halved and shifted to steps 1 to 15 with 8 in the
  // middle. With a maximum of 1600, a figure of -1584 becomes -792, then -7, then 1. Division
  // rounds towards zero, so small figures of either sign share step 8.
  for (int i = 0; i < 4; ++i) step[i] = std::clamp(g[i], 16 - m, m - 16) / 2 / m16 + 8;
  progress_pair_value = ProgressPair::eval(sB, sW) + ProgressGroupPair::eval(step[0], step[1], step[2], step[3]) +
                        ProgressGroupAll::eval(step[0], step[1], step[2], step[3]);
}

// The inputs of the king-line terms: each king's square and line ends, and
// whether its opponent holds a rook and a bishop.
OpenMidEndingEval::KingLines OpenMidEndingEval::kingLines(const state::NumEffectState& s) {
  // Packs the inputs into integers so that one comparison tells whether the king-line terms need
  // work. A line end takes 8 bits, direction d at bit 8 × d. A king's square takes the low 8 bits
  // of a 16-bit half, and bits 0x100 and 0x200 above it mark the opponent's rook and bishop in
  // hand. If the king-line terms come to read anything else, it has to be added here, or their
  // cached value goes stale.
  KingLines k;
  k.squaresAndHands = 0;
  for (Player p : {BLACK, WHITE}) {
    const int i = playerToIndex(p);
    uint64_t ends = 0;
    for (int d = 0; d < 8; ++d) ends |= uint64_t{s.kingLineEnd(p, d).uintValue()} << (8 * d);
    k.ends[i] = ends;
    const Player q = alt(p);
    k.squaresAndHands |= (s.kingSquare(p).uintValue() | (s.hasPieceOnStand(q, ROOK) ? 0x100u : 0u) |
                          (s.hasPieceOnStand(q, BISHOP) ? 0x200u : 0u))
                         << (16 * i);
  }
  return k;
}

// Rebuilds the stage total of the terms that are cheap or depend on much of the board. The flags
// in `c` say which inputs changed; a part whose flag is off is added from its stored value. The
// counters, the king-area records, knight_blocked, king_x_blocked and king_rook_bishop are read as
// they stand, so they must already match `s`.
void OpenMidEndingEval::recalculate(const state::NumEffectState& s, const Changed& c) {
  if (c.kingAreas || c.hands) king25_area = King25Effect::eval(s, king25[0], king25[1]);
  // Added even when king25_area was not worked out again, because progressTerms() has just
  // overwritten the field and dropped the previous addition.
  progress_pair_value += king25_area.integer;
  StageValues& r = recalculated_stage_value;
  r = king25_area.stages;
  // Each king's term is in its own player's view, so WHITE's is subtracted to get a total in
  // BLACK's view.
  r += king_rook_bishop[0] - king_rook_bishop[1];
  r += KingXBlockedSide::eval(s) + knight_blocked + SilverRetreat::eval(s) + GoldRetreat::eval(s);
  r += AllGold::eval(black_gold_count) + AllMajor::eval(black_major_count);
  r += AnagumaEmpty::eval(s) + king_x_blocked[0] + king_x_blocked[1];
  r += NoPawnOnStand::eval(s, black_pawn_count);
  r += StandExceptPawn::eval(non_pawn_stand_count[0], non_pawn_stand_count[1]) + LongPieceToKing::eval(s);
  // Most moves leave both kings' lines alone, and then the value from the previous position is
  // still right.
  if (const KingLines lines = kingLines(s); !(lines == king_lines)) {
    king_lines = lines;
    king_line_value = KingMobility::eval(s) + KingMobilityWithRookBishop::eval(s);
  }
  r += king_line_value;
  if (c.nearKing) near_king_value = GoldSilverNearKing::eval(s, gold_silver_near_king);
  // Reads the presence mask in ptype_counts, which has to be updated before this call.
  r += near_king_value + PtypeCombination::eval(ptype_counts.ptypeOMask);
  if (c.hands) stand_combination_value = PieceStandCombinationBoth::eval(s);
  r += stand_combination_value;
  r += king25_effect_file_pair[0] - king25_effect_file_pair[1];
  if (c.kingAreas) count_combination_value = King25EffectCountCombination::eval(s, king25[0], king25[1]);
  r += count_combination_value;
  r += King25PieceEffect::eval(s, king25[0], king25[1]) + BishopBishop::eval(s) + RookRookY::eval(s) +
       RookRook::eval(s) + King25PieceCount::eval(s, king25[0], king25[1]);
}

// Evaluates from scratch. The order matters in places: the king-area records are filled before the
// file-pair terms read them, and everything recalculate() adds up is ready before it is called.
OpenMidEndingEval::OpenMidEndingEval(const state::NumEffectState& s)
    : value_cache(NOT_COMPUTED), progress_(s), turn(s.turn()) {
  std::fill(std::begin(non_pawn_attackers), std::end(non_pawn_attackers), PieceMask());
  // Decided once here. update() returns early for a neutral object, so it stays neutral even if a
  // later position would not be.
  neutral_ = !bothKings(s) || maxProgress() < progress::NewProgress::MIN_MAX_PROGRESS;
  if (neutral_) {
    // Resets the progress so that neutral objects all carry the same one, whatever the position
    // was.
    progress_ = progress::NewProgress();
    return;
  }
  countPieces(s);
  piece_value = LearnedPieceValues::eval(s);
  piece_stand_value = PieceStandValue::eval(s);
  piece_pair_value = PiecePair::eval(s);
  PiecePairKing::eval(s, piece_pair_king_value);
  RookMobility::eval(s, rook_mobility);
  BishopMobility::eval(s, bishop_mobility);
  LanceMobility::eval(s, lance_mobility);
  progressTerms();
  knight_blocked = KnightBlocked::eval(s);
  rook_effect = RookEffect::eval(s);
  bishop_effect = BishopEffect::eval(s);
  King25EffectEach::eval(s, king25_effect_each, king25_each_cells);
  King25Effect::countEffectAndPieces<WHITE>(s, king25[1]);
  King25Effect::countEffectAndPieces<BLACK>(s, king25[0]);
  KingXBothBlocked::eval(s, king_x_blocked);
  king_rook_bishop[0] = KingRookBishop::eval<BLACK>(s);
  king_rook_bishop[1] = KingRookBishop::eval<WHITE>(s);
  StageValues y[2], x[2];
  KingXBlockedY::eval(s, y);
  KingXBlocked::eval(s, x);
  // The stored figure is the sum of three blocking terms for each king; the first is already in
  // place from KingXBothBlocked, and the other two are added on top.
  for (int k = 0; k < 2; ++k) king_x_blocked[k] += y[k] + x[k];
  king25_effect_file_pair[0] = King25EffectFilePair::eval<BLACK>(s, king25[0]);
  king25_effect_file_pair[1] = King25EffectFilePair::eval<WHITE>(s, king25[1]);
  recalculate(s, Changed());
  king_table_value = KingTableValue::eval(s);
  pawn_drop = PawnDrop::eval(s);
  ptypex = PtypeX::eval(s);
  ptypey = PtypeY::eval(s);
  // Kept because the next PieceStandCombination update needs the threats before the move as well
  // as those after it.
  can_check[0] = kingThreatened(s, BLACK);
  can_check[1] = kingThreatened(s, WHITE);
  piece_stand_combination = PieceStandCombination::eval(s, can_check[0], can_check[1]);
  PieceStandTurn::eval(s, piece_stand_turn);
  rook_pawn = RookPawn::eval(s, pawn_rank);
  piece_stand_y = PieceStandY::eval(s);
  pawn_advance = PawnAdvance::eval(s);
  knight_check = KnightCheck::eval(s);
  pawn_ptypeo = PawnPtypeO::eval(s);
  promoted_minor_piece = PromotedMinorPiece::eval(s);
  attacked_pieces[0] = s.effectedMaskOf(BLACK);
  attacked_pieces[1] = s.effectedMaskOf(WHITE);
  computeAttackedSets(s, attacked_non_pawns);
  nosupport = NoSupport::eval(s);
  NonPawnAttacked::eval(s, non_pawn_attacked);
  NonPawnAttackedPtype::eval(s, non_pawn_attackers, non_pawn_attacked_ptype);
  knight_head = KnightHead::eval(s);
  ptype_yy = PtypeYY::eval(s);
  king3pieces = King3Pieces::eval(s);
  bishop_head = BishopHead::eval(s);
  rook_promote_defense = RookPromoteDefense::eval(s);
  ptype_count_value = PtypeCountValue::eval(s, ptype_counts);
  lance_effect_piece = LanceEffectPiece::eval(s);
  ptype_y_pawn_y = PtypeYPawnY::eval(s, pawn_rank);
  bishop_and_king = BishopAndKing::eval(s);
}

// Adds the stage triples, each stage on its own. Three terms are held for both sides to move and
// picked by `turn`, which is why a pass needs no evaluation. The integer terms are not in here;
// value() adds them separately.
StageValues OpenMidEndingEval::stageSum() const {
  const int t = turnIndex(turn);
  StageValues v = piece_stand_value + king_table_value + king25_effect_each[0] + king25_effect_each[1] + ptypex +
                  ptypey + rook_mobility + bishop_mobility + lance_mobility + rook_effect + bishop_effect +
                  piece_stand_combination + piece_stand_turn[t] + rook_pawn + pawn_drop + piece_stand_y +
                  knight_check + pawn_advance + pawn_ptypeo + promoted_minor_piece + nosupport +
                  non_pawn_attacked[t] + non_pawn_attacked_ptype[t] + ptype_yy + king3pieces + bishop_head +
                  knight_head + rook_promote_defense + ptype_count_value + lance_effect_piece + ptype_y_pawn_y +
                  bishop_and_king + recalculated_stage_value;
  return v;
}

int OpenMidEndingEval::value() const {
  if (value_cache != NOT_COMPUTED) return value_cache;
  if (neutral_) return value_cache = 0;
  const int m = maxProgress();
  const int64_t m16 = m / 16, m32 = m16 / 2;
  // Progress in units of 16, from 0 to m16 - 1 because of the clamp.
  const int64_t p = std::clamp(progress_.total(), 0, m - 16) / 16;
  const int64_t base =
      m16 * (int64_t(piece_value) + progress_pair_value + piece_pair_value + piece_pair_king_value[0] +
             piece_pair_king_value[1]);
  const StageValues s = stageSum();
  // Straight-line blending between neighbouring stages, opening to middle in the first half and
  // middle to end in the second. With a maximum of 1600, m16 is 100 and m32 is 50: p = 25 gives 50
  // × s[0] + 50 × s[1], and p = 75 gives 50 × s[2] + 50 × s[1]. The weights add up to 100, the
  // same factor `base` uses, so both kinds of term share one scale.
  const int64_t v = p < m32 ? 2 * (m32 - p) * s[0] + 2 * p * s[1] : 2 * (p - m32) * s[2] + 2 * (m16 - p) * s[1];
  // Summed in 64 bits and limited before the narrowing, so a large sum saturates instead of
  // wrapping. Clearing the low bit then makes the result even, rounding down: 5 becomes 4 and -3
  // becomes -4. Both limits are even already.
  const int64_t score = std::clamp<int64_t>(base + v, INT_MIN + 2, INT_MAX - 1);
  return value_cache = static_cast<int>(score) & ~1;
}

// The change in material when `o` is captured: its own value goes and that of the unpromoted piece
// in the captor's hand comes, as in the capture step of updateAfterMove(). It is multiplied by m16
// to be on the scale of value().
int OpenMidEndingEval::captureValue(PtypeO o) {
  const int m16 = maxProgress() / 16;
  const PtypeO captor = newPtypeO(alt(getOwner(o)), unpromote(getPtype(o)));
  return ((LearnedPieceValues::value(captor) - LearnedPieceValues::value(o)) * m16) & ~1;
}

int OpenMidEndingEval::progressStage() const { return neutral_ ? 0 : progress_.stage(); }

// `s` is the position after `m`. A pass flips the side to move and drops the cached score, and
// that is enough, since the terms that depend on the turn are stored for both sides.
void OpenMidEndingEval::update(const state::NumEffectState& s, Move m) {
  turn = alt(turn);
  value_cache = NOT_COMPUTED;
  if (m.isPass() || neutral_) return;
  if (m.player() == BLACK) updateAfterMove<BLACK>(s, m);
  else updateAfterMove<WHITE>(s, m);
}

// The pawn-drop term is a sum over the files, each file's part depending on
// the two players' pawns there, their pawns in hand and the kings. A king
// move, and a change of the mover's having pawns in hand, change every
// file; otherwise at most the one file whose pawns the move changed.
template <Player P>
void OpenMidEndingEval::updatePawnDrop(const state::NumEffectState& s, Move m) {
  const bool pawnDrop = m.isDrop() && m.ptype() == PAWN;
  const bool pawnTaken = m.isCapture() && unpromote(m.capturePtype()) == PAWN;
  // Read after the move, so 0 after a drop means the last pawn has gone, and 1 after a capture
  // means the first one has arrived. In both cases the mover's having pawns in hand has switched,
  // and every file is affected.
  const int inHand = s.countPiecesOnStand(P, PAWN);
  if (m.ptype() == KING || (pawnDrop && inHand == 0) || (pawnTaken && inHand == 1)) {
    pawn_drop = PawnDrop::eval(s);
    return;
  }
  const bool promotedPawn = m.isPromotion() && m.oldPtype() == PAWN;
  const bool unpromotedPawnTaken = m.capturePtype() == PAWN;
  // An unpromoted pawn stepping forward stays on its file, and a captured promoted pawn was not in
  // the file's pawn mask, so neither changes a file's part.
  if (!pawnDrop && !promotedPawn && !unpromotedPawnTaken) return;
  // Drops and promotions are on the to-file and from-file; a pawn moves
  // straight, so a promoting pawn that captures changes one file only.
  const int file = m.to().x();
  // The masks show the position after the move; the three lines below undo the move's effect to
  // get those before it. If a BLACK pawn promotes while taking an unpromoted WHITE pawn, both
  // entries are set back to true, and the difference of the two contributions replaces the old
  // part of that file.
  bool before[2] = {s.isPawnMaskSet(BLACK, file), s.isPawnMaskSet(WHITE, file)};
  constexpr int ip = P == BLACK ? 0 : 1;
  if (pawnDrop) before[ip] = false;
  if (promotedPawn) before[ip] = true;
  if (unpromotedPawnTaken) before[1 - ip] = true;
  pawn_drop += PawnDrop::fileContribution(s, file) - PawnDrop::fileContribution(s, file, before[0], before[1]);
}

// Brings every stored term from the position before `m` to `s`, the one after it. Counters and
// records come first, then the terms that read them. Several updates need the old attack sets or
// check flags, so those are overwritten only after their readers have run.
template <Player P>
void OpenMidEndingEval::updateAfterMove(const state::NumEffectState& s, Move m) {
  constexpr Player O = alt(P);
  constexpr int ip = P == BLACK ? 0 : 1, io = 1 - ip;
  constexpr int favour = P == BLACK ? 1 : -1;
  const Position from = m.from(), to = m.to();
  const bool kingMove = m.ptype() == KING;
  // `c` is the captured piece as it stood, `b` its unpromoted kind, which is what goes to the
  // hand. Ownership counters test `b`; the pawn ranks test `c`, because a promoted pawn has no
  // entry there.
  const Ptype c = m.capturePtype(), b = m.isCapture() ? unpromote(c) : PTYPE_EMPTY;
  // 1-4: counters.
  if (m.isCapture()) {
    // A capture moves the piece from one player to the other, so BLACK's count rises when BLACK
    // captures and falls when WHITE does. Drops leave these ownership counts alone, as a piece in
    // hand is still owned.
    if (b == PAWN) black_pawn_count += favour;
    else ++non_pawn_stand_count[ip];
    if (c == PAWN) pawn_rank[io][to.x() - 1] = 0;
    if (b == BISHOP || b == ROOK) black_major_count += favour;
    if (b == GOLD) black_gold_count += favour;
    if (b == GOLD || b == SILVER)
      if (const int d = nearKingDistance(to, s.kingSquare(O))) --gold_silver_near_king[io][d - 1];
  }
  // Takes the piece out of its old distance slot and puts it into the new one; a dropped piece has
  // no old square. For a move from distance 2 to 1, slot index 1 loses one and index 0 gains one.
  if (goldOrSilver(m.ptype()) && !kingMove) {
    const Position king = s.kingSquare(P);
    if (!m.isDrop())
      if (const int d = nearKingDistance(from, king)) --gold_silver_near_king[ip][d - 1];
    if (const int d = nearKingDistance(to, king)) ++gold_silver_near_king[ip][d - 1];
  }
  // All the king's own distances shift at once, so single steps cannot keep them and both players
  // are counted again.
  if (kingMove) GoldSilverNearKing::count(s, gold_silver_near_king);
  if (m.isDrop()) {
    // One rank per file is enough, since a player may not have two unpromoted pawns on a file. A
    // plain pawn move overwrites the entry on the same file, and promotion clears it.
    if (m.ptype() != PAWN) --non_pawn_stand_count[ip];
    else pawn_rank[ip][to.x() - 1] = to.y();
  } else if (m.oldPtype() == PAWN) {
    if (m.isPromotion()) pawn_rank[ip][from.x() - 1] = 0;
    else pawn_rank[ip][to.x() - 1] = to.y();
  }
  // 5: king-area records.
  const BoardMask changedArea = changedSquares(s, m);
  bool refreshed[2];
  // Reports in `refreshed` which king's record changed; only that king's file-pair term is worked
  // out again, and recalculate() learns of it through changed.kingAreas.
  King25Effect::updateInfo(s, changedArea, king25, refreshed);
  if (refreshed[1]) king25_effect_file_pair[1] = King25EffectFilePair::eval<WHITE>(s, king25[1]);
  if (refreshed[0]) king25_effect_file_pair[0] = King25EffectFilePair::eval<BLACK>(s, king25[0]);
  // 6-9.
  progress_.update<P>(s, m);
  pinned[0] = s.pinnedOf(BLACK);
  pinned[1] = s.pinnedOf(WHITE);
  // Removes the captured piece's value and adds that of the same kind, unpromoted, owned by the
  // mover. Promotion is a separate step, so a capture with promotion applies both.
  if (m.isCapture())
    piece_value += LearnedPieceValues::value(newPtypeO(P, b)) - LearnedPieceValues::value(m.capturePtypeO());
  if (m.isPromotion()) piece_value += LearnedPieceValues::value(m.ptypeO()) - LearnedPieceValues::value(m.oldPtypeO());
  PieceStandValue::evalWithUpdate<P>(s, m, piece_stand_value);
  // 10: long pieces. A capture on a line end changes what the line stops
  // at without changing its reach.
  const bool rooks = s.longEffectChanged(38) || s.longEffectChanged(39);
  const bool bishops = s.longEffectChanged(36) || s.longEffectChanged(37);
  if (rooks) RookMobility::eval(s, rook_mobility);
  // This term measures lines against the kings, so it also changes when a king moves and no rook's
  // reach does; mobility depends on the reach alone and skips that case.
  if (rooks || kingMove || (m.isCapture() && isLineEnd(s, 38, 2, to))) rook_effect = RookEffect::eval(s);
  if (bishops) BishopMobility::eval(s, bishop_mobility);
  if (bishops || kingMove || (m.isCapture() && isLineEnd(s, 36, 2, to))) bishop_effect = BishopEffect::eval(s);
  bool lances = kingMove;
  for (int num = 32; num < 36; ++num) lances = lances || s.longEffectChanged(num);
  if (lances) LanceMobility::eval(s, lance_mobility);
  if (lances || (m.isCapture() && isLineEnd(s, 32, 4, to))) lance_effect_piece = LanceEffectPiece::eval(s);
  // A knight is blocked by what stands on its move squares: a piece
  // arriving there or leaving changes it without a knight's effect changing.
  const bool knights = (s.changedPieceSet() & PieceMask(uint64_t(0xf) << 18)).any() || isKnightTarget(s, to) ||
                       (!m.isDrop() && isKnightTarget(s, from));
  if (knights) knight_blocked = KnightBlocked::eval(s);
  // 11-19.
  KingXBlocked::evalWithUpdate(s, m, king_x_blocked);
  progressTerms();
  King25EffectEach::evalWithUpdate(s, changedArea, king25_effect_each, king25_each_cells);
  const bool majors = unpromote(m.ptype()) == BISHOP || unpromote(m.ptype()) == ROOK || b == BISHOP || b == ROOK;
  // Each term involves one king and the rooks and bishops, so a king move affects only the mover's
  // own, while a rook or bishop moving or changing hands affects both.
  if (majors || (kingMove && P == BLACK)) king_rook_bishop[0] = KingRookBishop::eval<BLACK>(s);
  if (majors || (kingMove && P == WHITE)) king_rook_bishop[1] = KingRookBishop::eval<WHITE>(s);
  // The kind combination of the total reads the presence mask this keeps.
  PtypeCountValue::evalWithUpdate<P>(s, m, ptype_counts, ptype_count_value);
  // All three flags are assigned below, so nothing is left to the defaults the constructor relies
  // on.
  Changed changed;
  changed.kingAreas = refreshed[0] || refreshed[1];
  changed.hands = m.isDrop() || m.isCapture();
  changed.nearKing = kingMove || goldOrSilver(m.ptype()) || b == GOLD || b == SILVER;
  recalculate(s, changed);
  // 20-29.
  king_table_value = KingTableValue::evalWithUpdate<P>(s, m, king_table_value);
  piece_pair_value = PiecePair::evalWithUpdate(s, m, piece_pair_value);
  PiecePairKing::evalWithUpdate<P>(s, m, piece_pair_king_value);
  updatePawnDrop<P>(s, m);
  ptypex = PtypeX::evalWithUpdate<P>(s, m, ptypex);
  ptypey = PtypeY::evalWithUpdate<P>(s, m, ptypey);
  // The new threats are worked out first, so that the update sees old and new side by side;
  // can_check takes the new ones afterwards.
  const bool checks[2] = {kingThreatened(s, BLACK), kingThreatened(s, WHITE)};
  piece_stand_combination = PieceStandCombination::evalWithUpdate(s, m, piece_stand_combination, can_check, checks);
  can_check[0] = checks[0];
  can_check[1] = checks[1];
  PieceStandTurn::evalWithUpdate<P>(s, m, piece_stand_turn);
  rook_pawn = RookPawn::eval(s, pawn_rank);
  piece_stand_y = PieceStandY::evalWithUpdate<P>(s, m, piece_stand_y);
  PawnAdvance::evalWithUpdate<P>(s, m, pawn_advance);
  knight_check = KnightCheck::eval(s);
  pawn_ptypeo = PawnPtypeO::evalWithUpdate<P>(s, m, pawn_rank, pawn_ptypeo);
  promoted_minor_piece = PromotedMinorPiece::evalWithUpdate(s, m, promoted_minor_piece);
  nosupport = NoSupport::evalWithUpdate(s, m, attacked_pieces, nosupport);
  NonPawnAttacked::evalWithUpdate<P>(s, m, attacked_non_pawns, non_pawn_attacked);
  NonPawnAttackedPtype::evalWithUpdate<P>(s, m, attacked_non_pawns, non_pawn_attackers, non_pawn_attacked_ptype);
  // NoSupport and the two NonPawnAttacked updates above compare the sets before the move with
  // those of `s`. Storing the new sets any earlier would hide the change from them.
  attacked_pieces[0] = s.effectedMaskOf(BLACK);
  attacked_pieces[1] = s.effectedMaskOf(WHITE);
  computeAttackedSets(s, attacked_non_pawns);
  ptype_yy = PtypeYY::evalWithUpdate(s, m, ptype_yy);
  king3pieces = King3Pieces::evalWithUpdate(s, m, king3pieces);
  bishop_head = BishopHead::eval(s);
  knight_head = KnightHead::eval(s);
  rook_promote_defense = RookPromoteDefense::eval(s);
  PtypeYPawnY::evalWithUpdate<P>(s, m, pawn_rank, ptype_y_pawn_y);
  bishop_and_king = BishopAndKing::eval(s);
}

template void OpenMidEndingEval::updateAfterMove<BLACK>(const state::NumEffectState&, Move);
template void OpenMidEndingEval::updateAfterMove<WHITE>(const state::NumEffectState&, Move);

// Compares two evaluations by their scores, totals and main stored parts, such as one updated over
// several moves with one built from the final position. Terms not named here count through
// stageSum() alone.
bool OpenMidEndingEval::sameFigures(const OpenMidEndingEval& o) const {
  return value() == o.value() && stageSum() == o.stageSum() && progress_ == o.progress_ &&
         piece_value == o.piece_value && progress_pair_value == o.progress_pair_value &&
         piece_pair_value == o.piece_pair_value && piece_pair_king_value[0] == o.piece_pair_king_value[0] &&
         piece_pair_king_value[1] == o.piece_pair_king_value[1] &&
         recalculated_stage_value == o.recalculated_stage_value && rook_effect == o.rook_effect &&
         bishop_effect == o.bishop_effect && lance_effect_piece == o.lance_effect_piece &&
         knight_blocked == o.knight_blocked && pawn_drop == o.pawn_drop && ptype_counts == o.ptype_counts &&
         std::equal(&pawn_rank[0][0], &pawn_rank[0][0] + 18, &o.pawn_rank[0][0]) &&
         std::equal(&gold_silver_near_king[0][0], &gold_silver_near_king[0][0] + 6, &o.gold_silver_near_king[0][0]) &&
         black_pawn_count == o.black_pawn_count && black_major_count == o.black_major_count &&
         black_gold_count == o.black_gold_count && non_pawn_stand_count[0] == o.non_pawn_stand_count[0] &&
         non_pawn_stand_count[1] == o.non_pawn_stand_count[1] && turn == o.turn;
}

// The order is the index into OpenMidEndingEvalDebugInfo::values that debugInfo() writes. From
// entry 11 on, titles come in pairs, the opening figure and then the ending one, so a new pair has
// to be added at the same place in both lists.
const char* const OpenMidEndingEvalDebugInfo::titles[SIZE] = {
    "Eval (normalized)", "Opening", "Endgame", "Progress Independent", "Progress", "Piece", "Rook Mobility",
    "Bishop Mobility", "Lance Mobility", "King25 Effect", "Piece Pair", "King Piece O", "King Piece E",
    "Piece Stand O", "Piece Stand E", "Pawn Drop O", "Pawn Drop E", "Ptype X O", "Ptype X E", "Ptype Y O",
    "Ptype Y E", "King25 Each O", "King25 Each E", "No Pawn O", "No Pawn E", "Gold Retreat O", "Gold Retreat E",
    "Silver Retreat O", "Silver Retreat E", "Knight Blocked O", "Knight Blocked E", "King X Blocked O",
    "King X Blocked E", "Rook Pawn O", "Rook Pawn E", "Pin O", "Pin E", "All Gold O", "All Gold E",
    "Anaguma Empty O", "Anaguma Empty E", "Stand Except Pawn O", "Stand Except Pawn E"};

OpenMidEndingEvalDebugInfo OpenMidEndingEval::debugInfo(const state::NumEffectState& s) const {
  OpenMidEndingEvalDebugInfo info;
  auto& f = info.values;
  f[0] = value();
  f[1] = openingValue();
  f[2] = endgameValue();
  f[3] = piece_value + progress_pair_value + piece_pair_value + piece_pair_king_value[0] + piece_pair_king_value[1];
  f[4] = progressStage();
  f[5] = piece_value;
  f[10] = piece_pair_value;
  if (neutral_) return info;
  const StageValues pairs[] = {king_table_value,
                               piece_stand_value,
                               pawn_drop,
                               ptypex,
                               ptypey,
                               king25_effect_each[0] + king25_effect_each[1],
                               NoPawnOnStand::eval(s, black_pawn_count),
                               GoldRetreat::eval(s),
                               SilverRetreat::eval(s),
                               knight_blocked,
                               king_x_blocked[0] + king_x_blocked[1],
                               rook_pawn,
                               Pin::eval(s, pinned[0], pinned[1]),
                               AllGold::eval(black_gold_count),
                               AnagumaEmpty::eval(s),
                               StandExceptPawn::eval(non_pawn_stand_count[0], non_pawn_stand_count[1])};
  // Entry i fills 11 + 2i from stage 0 and 12 + 2i from stage 2; the last, i = 15, lands on 41 and
  // 42. The middle stage is not reported.
  for (int i = 0; i < 16; ++i) {
    f[11 + 2 * i] = pairs[i][0];
    f[12 + 2 * i] = pairs[i][2];
  }
  return info;
}

// Prints the opening figure of each term in stageSum(), so the printed numbers add up to
// stageSum()[0]. A term added there belongs in this list too.
void OpenMidEndingEval::debug() const {
  const int t = turnIndex(turn);
  const std::pair<const char*, StageValues> figures[] = {
      {"king_table_value[0]", king_table_value},
      {"piece_stand_value[0]", piece_stand_value},
      {"king25_effect_each[BLACK][0] + king25_effect_each[WHITE][0]", king25_effect_each[0] + king25_effect_each[1]},
      {"ptypex[0]", ptypex},
      {"ptypey[0]", ptypey},
      {"rook_mobility[0]", rook_mobility},
      {"bishop_mobility[0]", bishop_mobility},
      {"lance_mobility[0]", lance_mobility},
      {"rook_effect[0]", rook_effect},
      {"bishop_effect[0]", bishop_effect},
      {"piece_stand_combination[0]", piece_stand_combination},
      {"piece_stand_turn[turn][0]", piece_stand_turn[t]},
      {"rook_pawn[0]", rook_pawn},
      {"pawn_drop[0]", pawn_drop},
      {"piece_stand_y[0]", piece_stand_y},
      {"knight_check[0]", knight_check},
      {"pawn_advance[0]", pawn_advance},
      {"pawn_ptypeo[0]", pawn_ptypeo},
      {"promoted_minor_piece[0]", promoted_minor_piece},
      {"nosupport[0]", nosupport},
      {"non_pawn_attacked[turn][0]", non_pawn_attacked[t]},
      {"non_pawn_attacked_ptype[turn][0]", non_pawn_attacked_ptype[t]},
      {"ptype_yy[0]", ptype_yy},
      {"king3pieces[0]", king3pieces},
      {"bishop_head[0]", bishop_head},
      {"knight_head[0]", knight_head},
      {"rook_promote_defense[0]", rook_promote_defense},
      {"ptype_count_value[0]", ptype_count_value},
      {"lance_effect_piece[0]", lance_effect_piece},
      {"ptype_y_pawn_y[0]", ptype_y_pawn_y},
      {"bishop_and_king[0]", bishop_and_king},
      {"recalculated_stage_value[0]", recalculated_stage_value}};
  std::string text;
  for (const auto& [name, v] : figures) text += std::string("  ") + name + " " + std::to_string(v[0]) + "\n";
  std::cerr << text;
}

// Fills the evaluation tables with random weights from -512 to 511 through the same receivers that
// numbered weight blocks use. The order of the calls counts: some receivers build on a block
// stored earlier, as BishopHead::setUp does with that of setUp3, and it also decides which random
// numbers each block gets. weightsLoaded_ is left as it was.
void OpenMidEndingEval::setRandom() {
  auto fill = [](Weights& w) {
    for (unsigned i = 0; i < w.dimension(); ++i) w.setValue(i, static_cast<int>(misc::random() & 1023) - 512);
  };
  auto block = [&](int number) {
    const WeightBlock& b = weightBlock(number);
    Weights w(b.size);
    fill(w);
    b.receiver(w, b.stage);
  };
  block(3);
  block(4);
  block(6);
  for (int stage = 0; stage < 3; ++stage)
    for (int k = 0; k < 25; ++k) {
      // The three stages take 25 consecutive numbers each, 9 to 83 in all; stage 1 with k = 0 is
      // block 34.
      block(9 + 25 * stage + k);
      if (k == 0) {
        Weights pin(2142);
        fill(pin);
        Pin::setUp(pin, stage);
      }
    }
  for (int n : {84, 85, 86, 156}) block(n);
  for (int n = 87; n <= 96; ++n) block(n);
  block(157);
  for (int n = 97; n <= 132; ++n) block(n);
}

// Estimates the score after `m` without updating anything: material is adjusted for promotion and
// capture, while progress and the stage figures stay those of the current position. A drop changes
// no material here.
int OpenMidEndingEval::expect(const state::NumEffectState&, Move m) const {
  if (m.isPass()) return value();
  int material = piece_value;
  if (!m.isDrop()) {
    if (m.isPromotion())
      material += LearnedPieceValues::value(m.ptypeO()) - LearnedPieceValues::value(unpromote(m.ptypeO()));
    if (m.isCapture())
      material += LearnedPieceValues::value(newPtypeO(m.player(), unpromote(m.capturePtype()))) -
                  LearnedPieceValues::value(m.capturePtypeO());
  }
  const int m16 = maxProgress() / 16;
  // m16 above 0 means the maximum is at least 16, so the clamp's upper bound is not below its
  // lower one.
  const int64_t p = m16 > 0 ? std::clamp(progress_.total(), 0, maxProgress() - 16) / 16 : 0;
  const int64_t v = p * endgameValue() + (m16 - p) * openingValue() + int64_t(m16) * material;
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN + 2, INT_MAX - 1)) & ~1;
}

bool OpenMidEndingEval::setUp() { return setUp(weightsFilePath()); }
bool OpenMidEndingEval::setUp(const std::string& path) {
  // A failed load leaves the flag false, so a later call tries again.
  if (!weightsLoaded_) weightsLoaded_ = loadWeights(path);
  progress::NewProgress::setUp();  // reads nothing once loaded
  return initialized();
}

}  // namespace kiv::eval::ml
