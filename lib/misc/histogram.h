// Counts of values in fixed-width buckets; values below the first bucket
// go to it and values past the last go to the last.
#ifndef KIV_MISC_HISTOGRAM_H
#define KIV_MISC_HISTOGRAM_H

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace kiv::misc {

class Histogram {
  std::unique_ptr<double[]> counters_;
  uint32_t length_;
  int32_t width_;
  int32_t start_;
  bool show_;

 public:
  Histogram(int width, int length, int start = 0, bool show = false);
  ~Histogram();
  Histogram(const Histogram&) = delete;
  Histogram& operator=(const Histogram&) = delete;

  void add(int value);
  void show(std::ostream& os) const;
  void showRatio(std::ostream& os, const Histogram& other) const;

  uint32_t length() const { return length_; }
  int width() const { return width_; }
  int start() const { return start_; }
  double frequency(uint32_t i) const { return counters_[i]; }
};

}  // namespace kiv::misc

#endif
