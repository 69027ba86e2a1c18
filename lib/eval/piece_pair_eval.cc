/*
 * Scores a position by summing a table entry for each pair of pieces on the board and one diagonal
 * entry per piece, then adding the pieces in hand. The loader reads one file into a shared table
 * of bytes and makes it symmetric; convertTable derives the 16-bit table from it, with material on
 * the diagonal. PairTerms does the sums for either table and the two evaluation classes wrap it. A
 * caller loads first, computes a full value once, then carries it along with update on the state
 * after a move, or asks for the change from the state before it.
 */
#include "eval/piece_pair_eval.h"

#include <cstring>
#include <iostream>
#include <string>

#include "core/startup.h"
#include "core/piece_value_table.h"
#include "core/tables.h"
#include "misc/config.h"
#include "misc/data_file.h"

namespace kiv::eval {

PiecePairRawTable piecePairRawTable;
PiecePairEval::Table PiecePairEval::table;
bool PiecePairEval::loaded;
bool PiecePairRawEval::loaded;

namespace {

constexpr int N = PIECE_PAIR_DIMENSION;

// The file runs by square and then kind, the table by kind and then square, so reading and writing
// both convert through this function. The largest arguments, 81, 31, 81 and 31, give 6,885,375,
// the last byte of the file.
long fileOffset(int iA, int tA, int iB, int tB) { return ((long(iA) * 32 + tA) * 82 + iB) * 32 + tB; }

// Never destroyed (nor the error below), as a player may still be set up
// on another thread while the process ends.
std::string& rememberedFileName() {
  static std::string& name = *new std::string();
  return name;
}

PieceMask piecesOnBoard(const state::SimpleState& s) {
  // The used mask includes pieces in hand. They have to be taken out, or the pair sums would look
  // them up under square index 0.
  return PieceMask(s.usedMask().value() & ~(s.standMask(BLACK).value() | s.standMask(WHITE).value()));
}
PieceMask piecesInHand(const state::SimpleState& s) { return s.standMask(BLACK) | s.standMask(WHITE); }

int pieceIndex(const Piece p) { return piecePairIndex(p.ptypeO(), p.square()); }

// The PtypeO of a piece in hand: its holder's unpromoted kind.
PtypeO handPtypeO(Piece p) { return newPtypeO(p.owner(), unpromote(p.ptype())); }

std::string defaultFile() { return Config::home() + "/data/sibling-attack.pair"; }

// The first piece number of the kind of a pair index's piece (pawns,
// knights, silvers, golds, kings, lances, bishops, rooks, in this order);
// -1 for the rows of no piece.
int firstNumberOfKind(int pairIndex) {
  // Dividing by 82 drops the square and leaves the PtypeO index; adding PTYPEO_MIN turns that back
  // into the PtypeO.
  const Ptype t = getPtype(static_cast<PtypeO>(pairIndex / 82 + PTYPEO_MIN));
  return isPiece(t) ? ptypeTable.begin(t) : -1;
}
// Whether a (below b) is the row of the pair in the full value: its kind
// comes first in the numbering. Two pieces of one kind come in either
// order, as the position numbers them; the lower index is the row then.
bool rowOfPair(int a, int b) { return firstNumberOfKind(a) <= firstNumberOfKind(b); }

}  // namespace

// ------------------------------------------------------------ raw table

Position PiecePairRawTable::positionOfIndex(int squareIndex) {
  if (squareIndex == 0) return Position::STAND();
  // Inverse of (x - 1) * 9 + y: index 14 gives x = 13 / 9 + 1 = 2 and y = 13 % 9 + 1 = 5.
  return Position((squareIndex - 1) / 9 + 1, (squareIndex - 1) % 9 + 1);
}

namespace {
std::string& lastLoadError() {
  static std::string& error = *new std::string();
  return error;
}
}  // namespace

const std::string& PiecePairRawTable::lastError() { return lastLoadError(); }

bool PiecePairRawTable::readFile(PiecePairRawTable& table, const char* fileName) {
  if (Config::verbose()) std::cerr << "PiecePairRawTable loading...  " << fileName << "\n";
  std::string bytes, error;
  std::uintmax_t size = 0;
  bool complete = misc::readDataFile(fileName, bytes, error, PIECE_PAIR_FILE_SIZE, &size);
  if (complete && size < PIECE_PAIR_FILE_SIZE) {
    error = std::string(fileName) + " holds " + std::to_string(size) + " bytes, not " +
            std::to_string(PIECE_PAIR_FILE_SIZE);
    complete = false;
  }
  lastLoadError() = error;
  if (!complete)
    std::cerr << "PiecePairRawTable: " << error << "\n";
  else if (size > PIECE_PAIR_FILE_SIZE)
    std::cerr << "PiecePairRawTable: warning: " << fileName << " holds " << size << " bytes, not "
              << PIECE_PAIR_FILE_SIZE << "; the bytes after them are ignored\n";
  // Brings the buffer to exactly the file size, so that every offset below is in range even after
  // a short or failed read. On failure the table therefore loses its old contents and holds what
  // was read, with zeros after it and not made symmetric.
  bytes.resize(PIECE_PAIR_FILE_SIZE, 0);
  std::memset(table.values, 0, sizeof(table.values));
  for (int iA = 1; iA <= 81; ++iA)
    for (int tA = 0; tA < 32; ++tA)
      for (int iB = 1; iB <= 81; ++iB)
        for (int tB = 0; tB < 32; ++tB)
          table.values[tA * 82 + iA][tB * 82 + iB] = static_cast<int8_t>(bytes[fileOffset(iA, tA, iB, tB)]);
  if (!complete) return false;
  // The full value reads a pair with its lower-numbered piece as the row,
  // the move differences with the moved piece as the row: both orders of
  // an asymmetric pair take the entry the full value reads, so that they
  // agree.
  bool warned = false;
  for (int a = 0; a < N; ++a)
    for (int b = a + 1; b < N; ++b)
      if (table.values[a][b] != table.values[b][a]) {
        if (!warned)
          std::cerr << "PiecePairRawTable: warning: " << fileName << " is not symmetric (entries " << a << ", " << b
                    << "); each pair of pieces reads the entry of its lower-numbered piece\n";
        warned = true;
        // Pawns are numbered before rooks, so a pawn and a rook keep the entry in the pawn's row,
        // whichever of the two has the lower pair index.
        const int8_t v = rowOfPair(a, b) ? table.values[a][b] : table.values[b][a];
        table.values[a][b] = table.values[b][a] = v;
      }
  if (Config::verbose()) std::cerr << "done.\n";
  return true;
}

bool PiecePairRawTable::writeFile(const PiecePairRawTable& table, const char* fileName, std::string* error) {
  std::string bytes(PIECE_PAIR_FILE_SIZE, 0);
  // Square index 0 is written too, so that the file has its full size; readFile skips those cells
  // again.
  for (int iA = 0; iA <= 81; ++iA)
    for (int tA = 0; tA < 32; ++tA)
      for (int iB = 0; iB <= 81; ++iB)
        for (int tB = 0; tB < 32; ++tB)
          bytes[fileOffset(iA, tA, iB, tB)] = static_cast<char>(table.values[tA * 82 + iA][tB * 82 + iB]);
  std::string reason;
  if (misc::replaceDataFile(fileName, bytes, reason)) return true;
  if (error) *error = reason;
  return false;
}

// Callers treat the two failures differently. After REFUSED the table loaded earlier is still in
// place and they keep their loaded flags; after FAILED the read has overwritten the table and they
// clear them.
PiecePairRawTable::LoadResult PiecePairRawTable::load(PiecePairRawTable& table, const char* fileName) {
  std::string& remembered = rememberedFileName();
  if (!remembered.empty()) {
    if (remembered == fileName) return LOADED;
    std::cerr << "PiecePairRawTable: don't load " << fileName << ", since " << remembered << " already loaded \n";
    lastLoadError() = std::string(fileName) + " is not loaded, since " + remembered + " already is";
    return REFUSED;
  }
  // Remembered only once the whole file has been read.
  if (!readFile(table, fileName)) return FAILED;
  remembered = fileName;
  return LOADED;
}

bool PiecePairRawTable::setUp(PiecePairRawTable& table, const char* fileName) {
  return load(table, fileName) == LOADED;
}

// ------------------------------------------------------------ pair sums
// The differences read T[p][n] as T[n][p], one row of the moved piece,
// which is faster than a column; the loader makes the table symmetric, so
// both match the change of the full value.

namespace detail {

template <typename Entry>
int PairTerms<Entry>::pairValue(const Table& t, const state::SimpleState& state) {
  int sum = 0;
  for (PieceMask m = piecesOnBoard(state); m.any();) {
    const int n = m.takeOneBit();
    const int a = pieceIndex(state.pieceOf(n));
    sum += t[a][a];
    // The copy holds just the pieces not yet taken from m, so two pieces meet once, with the lower
    // number as the row: numbers 3, 7 and 9 give 3 with 7, 3 with 9 and 7 with 9.
    PieceMask rest = m;  // the higher numbers
    while (rest.any()) sum += t[a][pieceIndex(state.pieceOf(rest.takeOneBit()))];
  }
  return sum;
}

template <typename Entry>
int PairTerms<Entry>::diffBeforeDrop(const Table& t, const state::SimpleState& state, int n) {
  // The dropped piece is not on the board yet, so the loop cannot supply its diagonal entry and
  // covers only its new partners.
  int sum = t[n][n];
  for (PieceMask m = piecesOnBoard(state); m.any();) sum += t[n][pieceIndex(state.pieceOf(m.takeOneBit()))];
  return sum;
}

template <typename Entry>
int PairTerms<Entry>::diffBeforeSimpleMove(const Table& t, const state::SimpleState& state, int o, int n) {
  // The piece still stands at o, so the loop also meets p = o and adds t[n][o] - t[o][o]. Removing
  // the old diagonal entry is wanted; t[n][o] pairs the piece with itself, and - t[o][n] cancels
  // it, which needs a symmetric table.
  int sum = t[n][n] - t[o][n];
  for (PieceMask m = piecesOnBoard(state); m.any();) {
    const int p = pieceIndex(state.pieceOf(m.takeOneBit()));
    sum += t[n][p] - t[o][p];
  }
  return sum;
}

template <typename Entry>
int PairTerms<Entry>::diffBeforeCapture(const Table& t, const state::SimpleState& state, int o, int c, int n) {
  // Both o and c are still on the board. At p = o and p = c the loop removes their diagonal
  // entries, but also adds t[n][o] and t[n][c], pairs that do not arise, and subtracts the pair of
  // o and c twice. The terms here cancel the first two and give one t[o][c] back.
  int sum = t[o][c] + t[n][n] - t[c][n] - t[o][n];
  for (PieceMask m = piecesOnBoard(state); m.any();) {
    const int p = pieceIndex(state.pieceOf(m.takeOneBit()));
    sum += t[n][p] - t[c][p] - t[o][p];
  }
  return sum;
}

template <typename Entry>
int PairTerms<Entry>::diffAfterDrop(const Table& t, const state::SimpleState& state, int n) {
  int sum = 0;
  // The dropped piece is already on the board, so the loop reaches p = n and adds the diagonal
  // entry itself; adding it separately would count it twice.
  for (PieceMask m = piecesOnBoard(state); m.any();) sum += t[n][pieceIndex(state.pieceOf(m.takeOneBit()))];
  return sum;
}

template <typename Entry>
int PairTerms<Entry>::diffAfterSimpleMove(const Table& t, const state::SimpleState& state, int o, int n) {
  // The state now has the piece at n. At p = n the loop adds the new diagonal entry but also
  // subtracts t[o][n], which t[n][o] puts back. Nothing stands at o any more, so the old diagonal
  // entry has to be removed here.
  int sum = t[n][o] - t[o][o];
  for (PieceMask m = piecesOnBoard(state); m.any();) {
    const int p = pieceIndex(state.pieceOf(m.takeOneBit()));
    sum += t[n][p] - t[o][p];
  }
  return sum;
}

template <typename Entry>
int PairTerms<Entry>::diffAfterCapture(const Table& t, const state::SimpleState& state, int o, int c, int n) {
  // Neither o nor c is on the board now, so their diagonal entries and the pair between them are
  // removed here. The two added terms undo the - t[o][n] and - t[c][n] that the loop produces at p
  // = n.
  int sum = t[n][o] + t[n][c] - t[o][o] - t[o][c] - t[c][c];
  for (PieceMask m = piecesOnBoard(state); m.any();) {
    const int p = pieceIndex(state.pieceOf(m.takeOneBit()));
    sum += t[n][p] - t[c][p] - t[o][p];
  }
  return sum;
}

template <typename Entry>
int PairTerms<Entry>::pairDiff(const Table& t, const state::SimpleState& state, Move move, bool after) {
  // The new index uses the kind after the move and the old index the kind before it, so a
  // promotion is just a change of row. There is no branch for a pass, which has to be handled
  // before the call.
  const int n = piecePairIndex(move.ptypeO(), move.to());
  if (move.isDrop()) return after ? diffAfterDrop(t, state, n) : diffBeforeDrop(t, state, n);
  const int o = piecePairIndex(move.oldPtypeO(), move.from());
  if (!move.isCapture()) return after ? diffAfterSimpleMove(t, state, o, n) : diffBeforeSimpleMove(t, state, o, n);
  const int c = piecePairIndex(move.capturePtypeO(), move.to());
  return after ? diffAfterCapture(t, state, o, c, n) : diffBeforeCapture(t, state, o, c, n);
}

// Splits the pair sum among the pieces. A pair of two ordinary pieces is shared half and half, a
// pair with one king goes wholly to the other piece, and the two kings share their own pair.
// Pieces in hand get 0.
template <typename Entry>
void PairTerms<Entry>::valuesByPiece(const Table& t, const state::SimpleState& state, int out[40]) {
  for (int n = 0; n < 40; ++n) out[n] = 0;
  const PieceMask onBoard = piecesOnBoard(state);
  for (PieceMask a = onBoard; a.any();) {
    const int n = a.takeOneBit();
    const int in = pieceIndex(state.pieceOf(n));
    const bool king = n == 30 || n == 31;
    for (PieceMask b = onBoard; b.any();) {
      const int m = b.takeOneBit();
      if (m == n) continue;
      const int v = t[in][pieceIndex(state.pieceOf(m))];
      // Both orders of a pair come by, and the halving below evens that out. For a pawn and a king
      // with entry 10, the pawn's turn and the king's turn each add 10 to the pawn, and 20 / 2
      // leaves it 10; the king gets nothing from the pair.
      if (!king)
        out[n] += v;
      else if (m == 30 || m == 31)
        out[n] += v;
      else
        out[m] += v;
    }
  }
  for (PieceMask a = onBoard; a.any();) {
    const int n = a.takeOneBit();
    const int in = pieceIndex(state.pieceOf(n));
    // The diagonal entry belongs to one piece and is added after the halving. Division truncates,
    // so the parts may not add up to pairValue: a single pair worth 7 gives 3 to each piece.
    out[n] = out[n] / 2 + t[in][in];
  }
}

// The member bodies are in this source file, so other source files can link only against the entry
// types instantiated here.
template struct PairTerms<int16_t>;
template struct PairTerms<int8_t>;

}  // namespace detail

using Terms = detail::PairTerms<int16_t>;
using RawTerms = detail::PairTerms<int8_t>;

// ------------------------------------------------------------ 16-bit term

void PiecePairEval::convertTable(const PiecePairRawTable& raw, Table& t) {
  // Goes from hundredths of a pawn to 128 per pawn, truncating toward zero: 50 becomes 64, and
  // -128 becomes -163, which no longer fits a byte.
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b) t[a][b] = static_cast<int16_t>(raw.values[a][b] * 128 / 100);
  // Material goes on the diagonal only, so a piece on the board brings its value exactly once, and
  // the symmetry between rows and columns is kept.
  for (int x = 1; x <= 9; ++x)
    for (int y = 1; y <= 9; ++y)
      for (int k = PTYPE_PIECE_MIN; k < PTYPE_SIZE; ++k)
        for (Player p : {BLACK, WHITE}) {
          const PtypeO o = newPtypeO(p, Ptype(k));
          const int i = piecePairIndex(o, Position(x, y));
          t[i][i] = static_cast<int16_t>(t[i][i] + pieceValue(o));
        }
  // Scales the whole diagonal entry, learned part and material together, so it has to run after
  // the piece values are added. Repeated calls for one square compound, each truncating.
  auto scale = [&](Player p, Ptype k, int x, int y, int num, int den) {
    const int i = piecePairIndex(newPtypeO(p, k), Position(x, y));
    t[i][i] = static_cast<int16_t>(t[i][i] * num / den);
  };
  // The three ranks nearest the player: 7 to 9 for BLACK, 1 to 3 for WHITE.
  auto ownRank = [](Player p, int y) { return p == BLACK ? y >= 7 : y <= 3; };
  for (Ptype k : {GOLD, SILVER})
    for (Player p : {BLACK, WHITE})
      for (int y = 1; y <= 9; ++y) {
        if (ownRank(p, y))
          for (int x : {1, 9}) scale(p, k, x, y, 4, 5);
        if (y == (p == BLACK ? 1 : 9))
          for (int x = 1; x <= 9; ++x) scale(p, k, x, y, 2, 3);
      }
  for (Player p : {BLACK, WHITE})
    for (int y = 1; y <= 9; ++y)
      for (int x = 1; x <= 9; ++x)
        if (!ownRank(p, y)) scale(p, GOLD, x, y, 6, 7);
  for (Player p : {BLACK, WHITE})
    for (int y = 1; y <= 9; ++y)
      if (ownRank(p, y))
        for (int x : {2, 8}) scale(p, GOLD, x, y, 7, 8);
}

namespace {
PiecePairRawTable::LoadResult fillTable(PiecePairEval::Table& t, const char* fileName) {
  // Always goes through the shared raw table. If the same file is already loaded, this returns
  // LOADED without reading, and the conversion below still fills t, so a second table can be built
  // from one read.
  const PiecePairRawTable::LoadResult result = PiecePairRawTable::load(piecePairRawTable, fileName);
  if (result != PiecePairRawTable::REFUSED) PiecePairRawEval::loaded = result == PiecePairRawTable::LOADED;
  if (result == PiecePairRawTable::LOADED) PiecePairEval::convertTable(piecePairRawTable, t);
  return result;
}
}  // namespace

// Fills the caller's table and may change the raw term's loaded flag, but leaves the flag of
// PiecePairEval alone, since its own table is not touched.
bool PiecePairEval::setUpTable(Table& t, const char* fileName) {
  return fillTable(t, fileName) == PiecePairRawTable::LOADED;
}

bool PiecePairEval::setUpFromFile(const char* fileName) {
  const PiecePairRawTable::LoadResult result = fillTable(table, fileName);
  if (result != PiecePairRawTable::REFUSED) loaded = result == PiecePairRawTable::LOADED;
  return result == PiecePairRawTable::LOADED;
}

bool PiecePairEval::setUp() { return setUpFromFile(defaultFile().c_str()); }

// The pawn value takes the owner's sign, so a rook in hand gives +128 for BLACK and -128 for
// WHITE.
int PiecePairEval::standBonus(PtypeO o) { return isMajorBasic(getPtype(o)) ? pieceValue(newPtypeO(getOwner(o), PAWN)) : 0; }

int PiecePairEval::standBonusSum(const state::SimpleState& state) {
  int sum = 0;
  for (PieceMask m = piecesInHand(state); m.any();) sum += standBonus(handPtypeO(state.pieceOf(m.takeOneBit())));
  return sum;
}

void PiecePairEval::pairValue(int& value, const state::SimpleState& state) { value = Terms::pairValue(table, state); }

void PiecePairEval::evaluate(int& value, const state::SimpleState& state) {
  value = Terms::pairValue(table, state);
  // The diagonal holds material only for pieces on the board, so the value of pieces in hand is
  // added here. handDifference must count the same two parts, or updated values drift from this
  // one.
  for (PieceMask m = piecesInHand(state); m.any();) {
    const PtypeO o = handPtypeO(state.pieceOf(m.takeOneBit()));
    value += pieceValue(o) + standBonus(o);
  }
}

int PiecePairEval::diffAfterDrop(const state::SimpleState& s, int n) { return Terms::diffAfterDrop(table, s, n); }
int PiecePairEval::diffAfterSimpleMove(const state::SimpleState& s, int o, int n) {
  return Terms::diffAfterSimpleMove(table, s, o, n);
}
int PiecePairEval::diffAfterCapture(const state::SimpleState& s, int o, int c, int n) {
  return Terms::diffAfterCapture(table, s, o, c, n);
}
int PiecePairEval::diffBeforeDrop(const state::SimpleState& s, int n) { return Terms::diffBeforeDrop(table, s, n); }
int PiecePairEval::diffBeforeSimpleMove(const state::SimpleState& s, int o, int n) {
  return Terms::diffBeforeSimpleMove(table, s, o, n);
}
int PiecePairEval::diffBeforeCapture(const state::SimpleState& s, int o, int c, int n) {
  return Terms::diffBeforeCapture(table, s, o, c, n);
}
// Table part only; diffAfterMove is the one that matches the change of evaluate.
int PiecePairEval::pairDiffAfterMove(const state::SimpleState& s, Move move) {
  return Terms::pairDiff(table, s, move, true);
}

namespace {
// What the hand gains or loses with the move.
int handDifference(Move move) {
  if (move.isDrop()) {
    // A dropped piece leaves the hand. Its material comes back through the diagonal entry of its
    // new square, which pairDiff adds.
    const PtypeO d = move.ptypeO();
    return -pieceValue(d) - PiecePairEval::standBonus(d);
  }
  if (move.isCapture()) {
    // The captured piece changes sides and loses its promotion, so it counts with the mover's sign
    // and its basic value. Its loss from the board is in pairDiff.
    const PtypeO h = newPtypeO(move.player(), unpromote(move.capturePtype()));
    return pieceValue(h) + PiecePairEval::standBonus(h);
  }
  return 0;
}
}  // namespace

// The state must be the one after the move, and the move must not be a pass; update filters passes
// out first.
int PiecePairEval::diffAfterMove(const state::SimpleState& s, Move move) {
  return Terms::pairDiff(table, s, move, true) + handDifference(move);
}

void PiecePairEval::update(int& value, const state::SimpleState& after, Move move) {
  if (move.isPass()) return;
  value += diffAfterMove(after, move);
}

int PiecePairEval::diffBeforeSimpleMove(const state::SimpleState& s, Position from, Position to, int promoteMask) {
  const Piece p = s.pieceAt(from);
  // Any nonzero mask means that the piece promotes. The hand does not change, so the table
  // difference is the whole change.
  const PtypeO after = promoteMask ? promote(p.ptypeO()) : p.ptypeO();
  return diffBeforeSimpleMove(s, piecePairIndex(p.ptypeO(), from), piecePairIndex(after, to));
}

int PiecePairEval::diffBeforeDrop(const state::SimpleState& s, Position to, PtypeO o) {
  // Unlike the overload that takes a pair index, this one includes what the hand loses.
  return diffBeforeDrop(s, piecePairIndex(o, to)) - pieceValue(o) - standBonus(o);
}

int PiecePairEval::diffBeforeCapture(const state::SimpleState& s, Position from, Position to, PtypeO captured,
                                     int promoteMask) {
  const Piece p = s.pieceAt(from);
  const PtypeO after = promoteMask ? promote(p.ptypeO()) : p.ptypeO();
  // The mover gains the captured piece unpromoted, while the table part below needs it as it stood
  // on the square, promotion included.
  const PtypeO h = newPtypeO(p.owner(), unpromote(getPtype(captured)));
  return diffBeforeCapture(s, piecePairIndex(p.ptypeO(), from), piecePairIndex(captured, to),
                           piecePairIndex(after, to)) +
         pieceValue(h) + standBonus(h);
}

// Counterpart of diffAfterMove for a state in which the move has not been made; for the same move
// both give the same change.
int PiecePairEval::diffBeforeMove(const state::SimpleState& s, Move move) {
  if (move.isPass()) return 0;
  return Terms::pairDiff(table, s, move, false) + handDifference(move);
}

int PiecePairEval::expect(int value, const state::SimpleState& s, Move move) {
  // Clearing the lowest bit rounds down to an even number: 7 becomes 6 and -3 becomes -4. The
  // result can thus be one below what update yields, and a pass also returns the rounded value.
  return (value + diffBeforeMove(s, move)) & ~1;
}

void PiecePairEval::valuesByPiece(const state::SimpleState& s, int out[40]) { Terms::valuesByPiece(table, s, out); }

void PiecePairEval::valuesBySquare(const state::SimpleState& s, int out[40]) {
  valuesByPiece(s, out);
  for (PieceMask m = piecesInHand(s); m.any();) {
    const int n = m.takeOneBit();
    const PtypeO o = handPtypeO(s.pieceOf(n));
    // valuesByPiece left these entries at 0, so a piece in hand ends up with exactly its hand
    // value.
    out[n] += pieceValue(o) + standBonus(o);
  }
}

// ------------------------------------------------------------ raw term

bool PiecePairRawEval::setUpFromFile(const char* fileName) {
  // Loads only the raw table and does not fill the 16-bit one. A later
  // PiecePairEval::setUpFromFile with the same name then needs just the conversion.
  const PiecePairRawTable::LoadResult result = PiecePairRawTable::load(piecePairRawTable, fileName);
  if (result != PiecePairRawTable::REFUSED) loaded = result == PiecePairRawTable::LOADED;
  return result == PiecePairRawTable::LOADED;
}
bool PiecePairRawEval::setUp() { return setUpFromFile(defaultFile().c_str()); }
void PiecePairRawEval::value(int& value, const state::SimpleState& s) {
  // No hand part is added, so the differences of this class are pure table differences too.
  value = RawTerms::pairValue(piecePairRawTable.values, s);
}
int PiecePairRawEval::diffAfterMove(const state::SimpleState& s, Move move) {
  return move.isPass() ? 0 : RawTerms::pairDiff(piecePairRawTable.values, s, move, true);
}
void PiecePairRawEval::update(int& value, const state::SimpleState& after, Move move) {
  // Needs no test for a pass, since diffAfterMove returns 0 for it.
  value += diffAfterMove(after, move);
}
int PiecePairRawEval::diffBeforeMove(const state::SimpleState& s, Move move) {
  return move.isPass() ? 0 : RawTerms::pairDiff(piecePairRawTable.values, s, move, false);
}
int PiecePairRawEval::expect(int value, const state::SimpleState& s, Move move) {
  return (value + diffBeforeMove(s, move)) & ~1;
}
void PiecePairRawEval::valuesByPiece(const state::SimpleState& s, int out[40]) {
  RawTerms::valuesByPiece(piecePairRawTable.values, s, out);
}

}  // namespace kiv::eval

// Both tables are zero until a file is loaded; static storage starts so.
KIV_STARTUP_STEP(PIECE_PAIR_RAW_TABLE,
                 [] { std::memset(kiv::eval::piecePairRawTable.values, 0, sizeof(kiv::eval::piecePairRawTable.values)); });
KIV_STARTUP_STEP(PIECE_PAIR_EVAL,
                 [] { std::memset(kiv::eval::PiecePairEval::table, 0, sizeof(kiv::eval::PiecePairEval::table)); });
