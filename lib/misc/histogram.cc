/*
 * Counts integers into equal buckets held in one array, and prints the counts alone or beside
 * those of a histogram of the same shape.
 */
#include "misc/histogram.h"

#include <iomanip>
#include <iostream>

namespace kiv::misc {

Histogram::Histogram(int width, int length, int start, bool show)
    : counters_(new double[length > 0 ? length : 1]()),
      length_(length > 0 ? static_cast<uint32_t>(length) : 0),
      width_(width),
      start_(start),
      show_(show) {}

Histogram::~Histogram() {
  if (show_) show(std::cerr);
}

void Histogram::add(int value) {
  if (length_ == 0) return;
  uint32_t index = 0;
  if (value >= start_) {
    // Unsigned subtraction stays defined where the signed difference would overflow: from start
    // -2147483648 to value 2147483647 it gives 4294967295.
    const uint32_t diff = static_cast<uint32_t>(value) - static_cast<uint32_t>(start_);
    // A zero width puts every value from start on into the last bucket.
    index = width_ == 0 ? length_ - 1 : diff / static_cast<uint32_t>(width_);
  }
  // With start 0, width 10 and length 5, value 73 gives index 7 and is counted in bucket 4.
  if (index >= length_) index = length_ - 1;
  counters_[index] += 1;
}

void Histogram::show(std::ostream& os) const {
  for (uint32_t i = 0; i < length_; ++i) {
    const int a = start_ + static_cast<int>(i) * width_;
    os << std::setw(5) << a << " - " << std::setw(5) << a + width_ << " " << std::setw(8)
       << static_cast<unsigned>(counters_[i]) << "\n";
  }
}

void Histogram::showRatio(std::ostream& os, const Histogram& other) const {
  if (width_ != other.width_ || length_ != other.length_ || start_ != other.start_ || length_ == 0) return;
  for (uint32_t i = 0; i < length_; ++i) {
    const int a = start_ + static_cast<int>(i) * width_;
    os << std::setw(5) << a << " - ";
    // The last bucket is printed without an upper end, since it also holds the values beyond it.
    if (i + 1 < length_) os << std::setw(5) << a + width_;
    else os << "     ";
    os << std::setw(8) << other.counters_[i] << std::setw(8) << counters_[i] << std::setw(8)
       << std::setprecision(2) << other.counters_[i] / counters_[i] << "\n";
  }
}

}  // namespace kiv::misc
