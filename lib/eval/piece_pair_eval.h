// The piece-pair term: a learned value for every pair of pieces on the
// board (and on the diagonal, one value per piece carrying its material),
// read from the data file "sibling-attack.pair", plus the pieces in hand.
//
// Pair index of a piece: (PtypeO + 16) * 82 + square index ((x - 1) * 9 + y,
// 0 in hand).
#ifndef KIV_EVAL_PIECE_PAIR_EVAL_H
#define KIV_EVAL_PIECE_PAIR_EVAL_H

#include <cstdint>
#include <string>

#include "core/basic_type.h"
#include "state/num_effect_state.h"

namespace kiv::eval {

constexpr int PIECE_PAIR_DIMENSION = 32 * 82;  // 2624
constexpr long PIECE_PAIR_FILE_SIZE = long(PIECE_PAIR_DIMENSION) * PIECE_PAIR_DIMENSION;  // 6,885,376

inline int piecePairIndex(PtypeO o, Position square) { return ptypeOIndex(o) * 82 + SquareIndex81[square.index()]; }

// The file's signed bytes, in hundredths of a pawn. Entries of a piece in
// hand stay 0.
struct PiecePairRawTable {
  int8_t values[PIECE_PAIR_DIMENSION][PIECE_PAIR_DIMENSION];

  enum LoadResult { LOADED, REFUSED, FAILED };
  // One file per process: a second, different name is refused once a file
  // has been read completely; the same name again returns true at once.
  static bool setUp(PiecePairRawTable& table, const char* fileName);
  static LoadResult load(PiecePairRawTable& table, const char* fileName);
  // False (with the file and the reason on standard error) unless the
  // whole file was read; a longer file loads its first
  // PIECE_PAIR_FILE_SIZE bytes, and an asymmetric table loads made
  // symmetric (each pair of pieces keeps the entry whose row is its
  // lower-numbered piece, as the full value reads it), each with one
  // warning line.
  static bool readFile(PiecePairRawTable& table, const char* fileName);
  // Why the last read or load failed, the file named ("cannot read PATH:
  // ...", "PATH holds N bytes, not ..."); empty after a read that succeeded.
  static const std::string& lastError();
  // Replaces the file as a whole (through a temporary file beside it), so
  // that a failed write leaves the old table; the reason goes to `error`.
  static bool writeFile(const PiecePairRawTable& table, const char* fileName, std::string* error = nullptr);
  static Position positionOfIndex(int squareIndex);
};
extern PiecePairRawTable piecePairRawTable;

namespace detail {
// Pair sums over a table of either entry type.
template <typename Entry>
struct PairTerms {
  using Table = Entry[PIECE_PAIR_DIMENSION][PIECE_PAIR_DIMENSION];
  static int pairValue(const Table& t, const state::SimpleState& state);
  static int diffBeforeDrop(const Table& t, const state::SimpleState& state, int n);
  static int diffBeforeSimpleMove(const Table& t, const state::SimpleState& state, int o, int n);
  static int diffBeforeCapture(const Table& t, const state::SimpleState& state, int o, int c, int n);
  static int diffAfterDrop(const Table& t, const state::SimpleState& state, int n);
  static int diffAfterSimpleMove(const Table& t, const state::SimpleState& state, int o, int n);
  static int diffAfterCapture(const Table& t, const state::SimpleState& state, int o, int c, int n);
  // Table part of a move, from the state after (after = true) or before it.
  static int pairDiff(const Table& t, const state::SimpleState& state, Move move, bool after);
  static void valuesByPiece(const Table& t, const state::SimpleState& state, int out[40]);
};
}  // namespace detail

class PiecePairEval {
 public:
  using Table = int16_t[PIECE_PAIR_DIMENSION][PIECE_PAIR_DIMENSION];
  static Table table;

  // Home directory + "/data/sibling-attack.pair".
  static bool setUp();
  // Loads the raw table and fills the 16-bit table; the result becomes the
  // loaded flag, except that a refused second file name leaves the flag
  // as it was.
  static bool setUpFromFile(const char* fileName);
  static bool setUpTable(Table& t, const char* fileName);
  // Scaled to 128 per pawn, piece values on the diagonal, the gold and
  // silver corrections.
  static void convertTable(const PiecePairRawTable& raw, Table& t);
  static const bool* loadedFlag() { return &loaded; }

  static void evaluate(int& value, const state::SimpleState& state);
  static void pairValue(int& value, const state::SimpleState& state);
  // One pawn of the owner for a bishop or rook in hand.
  static int standBonus(PtypeO o);
  static int standBonusSum(const state::SimpleState& state);

  static int diffAfterDrop(const state::SimpleState& state, int n);
  static int diffAfterSimpleMove(const state::SimpleState& state, int o, int n);
  static int diffAfterCapture(const state::SimpleState& state, int o, int c, int n);
  static int pairDiffAfterMove(const state::SimpleState& state, Move move);
  static int diffAfterMove(const state::SimpleState& state, Move move);
  static void update(int& value, const state::SimpleState& after, Move move);

  static int diffBeforeDrop(const state::SimpleState& state, int n);
  static int diffBeforeSimpleMove(const state::SimpleState& state, int o, int n);
  static int diffBeforeCapture(const state::SimpleState& state, int o, int c, int n);
  static int diffBeforeSimpleMove(const state::SimpleState& state, Position from, Position to, int promoteMask);
  static int diffBeforeDrop(const state::SimpleState& state, Position to, PtypeO o);
  static int diffBeforeCapture(const state::SimpleState& state, Position from, Position to, PtypeO captured,
                               int promoteMask);
  static int diffBeforeMove(const state::SimpleState& state, Move move);
  // (value + diffBeforeMove) with its lowest bit cleared.
  static int expect(int value, const state::SimpleState& state, Move move);

  static void valuesByPiece(const state::SimpleState& state, int out[40]);
  static void valuesBySquare(const state::SimpleState& state, int out[40]);

  static bool loaded;
};

// The same operations directly on the raw bytes, without piece values.
class PiecePairRawEval {
 public:
  static bool setUp();
  static bool setUpFromFile(const char* fileName);
  static const bool* loadedFlag() { return &loaded; }
  static void value(int& value, const state::SimpleState& state);
  static int diffAfterMove(const state::SimpleState& state, Move move);
  static void update(int& value, const state::SimpleState& after, Move move);
  static int diffBeforeMove(const state::SimpleState& state, Move move);
  static int expect(int value, const state::SimpleState& state, Move move);
  static void valuesByPiece(const state::SimpleState& state, int out[40]);

  static bool loaded;
};

}  // namespace kiv::eval

#endif
