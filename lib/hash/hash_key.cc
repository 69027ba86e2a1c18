/*
 * Computes position keys as sums over the 40 pieces of table values for square and piece, with the
 * side to move set last. Words 0 to 4 are random for each board square and piece, while word 5
 * counts Black's pieces in hand. The start-up step at the end must build the table before the
 * first key is computed from a position.
 */
#include "hash/hash_key.h"

#include <iomanip>
#include <iostream>
#include <sstream>

#include "core/startup.h"
#include "misc/random.h"
#include "state/simple_state.h"

namespace kiv::hash {

StaticTableHolder<HashRandomTable> hashRandomTableHolder;

HashRandomTable::HashRandomTable() {
  for (auto& row : keys)
    for (auto& k : row) k = HashKey();
  for (int o = PTYPEO_MIN; o <= PTYPEO_MAX; ++o) {
    const PtypeO ptypeO = static_cast<PtypeO>(o);
    const Ptype t = getPtype(ptypeO);
    // Black's hand is counted, not randomised: each piece in hand adds 1 at its type's shift, so
    // three pawns add 3 there. White's pieces in hand add nothing.
    if (getOwner(ptypeO) == BLACK && isBasic(t) && t != KING)
      keys[0][ptypeOIndex(ptypeO)].setWord(5, 1u << PieceStand::shift(t));
    for (unsigned square = 1; square < Position::SIZE; ++square) {
      HashKey& k = keys[square][ptypeOIndex(ptypeO)];
      // Even values only: their sum keeps bit 0 clear, whatever pieces stand on the board.
      k.setWord(0, misc::random() & ~1u);
      for (int w = 1; w < 5; ++w) k.setWord(w, misc::random());
    }
  }
}

HashKey::HashKey(const state::SimpleState& state) {
  const HashRandomTable& t = hashRandomTable();
  for (int n = 0; n < 40; ++n) {
    const Piece p = state.pieceOf(n);
    *this += t.value(p.square(), p.ptypeO());
  }
  setPlayer(state.turn());
}

std::ostream& HashKey::print(std::ostream& os, const HashKey& key) {
  os << key.blackStand() << std::hex << std::setfill('0');
  for (int w : {4, 0, 1, 2, 3}) os << ':' << std::setw(8) << key.words_[w];
  return os << ':' << std::dec;
}

std::ostream& operator<<(std::ostream& os, const HashKey& key) { return HashKey::print(os, key); }

void HashKey::write(std::ostream& os) const {
  os << words_[5] << ' ' << words_[4] << ' ' << words_[0] << ' ' << words_[1] << ' ' << words_[2] << ' '
     << words_[3];
}

void HashKey::dump() const { write(std::cerr); }

void HashKey::read(std::istream& is) {
  // Takes the words in the order write gives them, in decimal; the colon-separated hexadecimal of
  // print does not fit.
  int stand = 0;
  is >> stand;
  words_[5] = static_cast<uint32_t>(stand);
  for (int w : {4, 0, 1, 2, 3}) is >> words_[w];
}

HashKey HashKey::fromString(const std::string& text) {
  std::istringstream is(text);
  HashKey key;
  key.read(is);
  return key;
}

bool operator==(const std::vector<HashKey>& a, const std::vector<HashKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

void printHashKeys(const std::vector<HashKey>& keys) {
  for (const HashKey& k : keys) {
    HashKey::print(std::cerr, k);
    std::cerr << "\n" << std::flush;
  }
}

}  // namespace kiv::hash

KIV_STARTUP_STEP(HASH_RANDOM_TABLE, [] { kiv::hash::hashRandomTableHolder.build(); });
