/*
 * Orders and prints the lists built on BoundedVector, and prints the move stack. The sorts compare
 * by cost or by piece value and work in place on the elements in use. Piece lists go through
 * sortSmall, where up to 16 elements keep the order of equal ones; the other lists use std::sort,
 * which gives no such promise.
 */
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "container/log_prob_vector.h"
#include "container/move_stack.h"
#include "container/piece_vector.h"
#include "container/ptype_o_position_vector.h"
#include "core/piece_value_table.h"
#include "core/csa_text.h"

namespace kiv {

std::ostream& operator<<(std::ostream& os, const MoveLogProb& m) {
  return os << "MoveLogProb(" << m.move << "," << m.logProb << ")";
}

void LogProbVector::sortByProbability() {
  std::sort(begin(), end(), [](const MoveLogProb& a, const MoveLogProb& b) { return a.logProb < b.logProb; });
}

void LogProbVector::sortByProbabilityReverse() {
  std::sort(begin(), end(), [](const MoveLogProb& a, const MoveLogProb& b) { return a.logProb > b.logProb; });
}

std::ostream& operator<<(std::ostream& os, const LogProbVector& v) {
  os << "LogProbVector" << std::endl;
  for (const MoveLogProb& m : v) os << m << std::endl;
  return os << std::endl;
}

namespace {

int absCaptureValue(PtypeO o) { return std::abs(eval::captureValue(o)); }

// Stable for the short lists the exchange code builds.
template <typename T, typename Less>
void insertionSort(T* first, T* last, Less less) {
  // On an empty range the start stays at last, so the loop does not run and nothing is read.
  for (T* i = first + (first != last); i < last; ++i) {
    const T x = *i;
    T* j = i;
    // The strict comparison stops at an equal element, which keeps the sort stable.
    for (; j != first && less(x, *(j - 1)); --j) *j = *(j - 1);
    *j = x;
  }
}

template <typename T, typename Less>
void sortSmall(T* first, T* last, Less less) {
  if (last - first <= 16)
    insertionSort(first, last, less);
  else
    std::sort(first, last, less);
}

}  // namespace

void PieceVector::sortByPieceValue() {
  sortSmall(begin(), end(),
            [](Piece a, Piece b) { return absCaptureValue(a.ptypeO()) > absCaptureValue(b.ptypeO()); });
}

void PieceVector::sortByBasicPieceValue() {
  sortSmall(begin(), end(), [](Piece a, Piece b) {
    return eval::pieceValue(unpromote(a.ptype())) < eval::pieceValue(unpromote(b.ptype()));
  });
}

std::ostream& operator<<(std::ostream& os, const PieceVector& v) {
  os << "PieceVector";
  for (Piece p : v) os << " " << p;
  return os << std::endl;
}

void PtypeOPositionVector::sortByPieceValue() {
  std::sort(begin(), end(), [](const PtypeOPosition& a, const PtypeOPosition& b) {
    const int va = absCaptureValue(a.first), vb = absCaptureValue(b.first);
    if (va != vb) return va < vb;
    // The square number breaks ties, so entries of equal value come out in one fixed order.
    return a.second.uintValue() < b.second.uintValue();
  });
}

void MoveStack::dump(std::ostream& os, size_t n) const {
  // Only the last n moves and the entry before them; none when n is larger
  // than the number of moves played.
  const size_t played = data.size() - 2;
  // With 5 moves played there are 7 entries; n = 2 gives a skip of 3, and the loop prints entries
  // 4, 5 and 6: the last two moves and the one before.
  const size_t skip = n == 0 ? 0 : (n > played ? data.size() : played - n);
  os << "move stack";
  for (size_t i = 1; i < data.size(); ++i)
    if (i - 1 >= skip) os << " " << record::csa::toText(data[i]);
  os << "\n";
}

void MoveStack::dump(size_t n) const { dump(std::cerr, n); }

}  // namespace kiv
