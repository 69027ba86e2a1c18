/*
 * Holds the features of a group and turns their weights into text, files and integer ratings.
 * Features are owned in push order, and that position is the index matchingFeature returns. The
 * weights live outside, in a table for the whole set, so calls get a FeatureRange: weight
 * range.begin + i belongs to feature i, and the range has to be as long as the group. load() and
 * save() use the same order, so reordering features changes the meaning of files already written.
 */
#include "rating/feature.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "core/tables.h"
#include "misc/data_file.h"

namespace kiv::rating {

Feature::~Feature() = default;
Group::~Group() = default;

void Group::push_back(Feature* feature) { push_back(std::unique_ptr<Feature>(feature)); }

void Group::push_back(std::unique_ptr<Feature> feature) {
  if (!feature) throw std::invalid_argument("Null pointer in 'push_back()'");
  features_.push_back(std::move(feature));
}

int Group::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  // The lowest index wins when several features match, so push order matters; groups that compute
  // their index override this scan.
  for (size_t i = 0; i < features_.size(); ++i)
    if (features_[i]->matches(state, move, context)) return static_cast<int>(i);
  return -1;
}

// Only the first feature is asked, so a group should not mix features with different answers; an
// empty group answers false.
bool Group::usedInCheck() const { return !features_.empty() && features_.front()->usedInCheck(); }

namespace {
// Weight 1 shows as 0 and weight 10 as 400; unlike ratingOfWeight, the value keeps its fraction.
double valueOf(double weight) { return 400.0 * std::log10(weight); }
}  // namespace

void Group::printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                         const std::vector<double>& weights) const {
  for (int i = 0; i < range.size(); ++i)
    os << std::setw(nameWidth) << features_[static_cast<size_t>(i)]->name() << "  "
       << valueOf(weights[static_cast<size_t>(range.begin + i)]) << "\n";
}

void Group::printRange(std::ostream& os, int nameWidth, FeatureRange range,
                       const std::vector<double>& weights) const {
  double lowest = 1e10, highest = -1e10;
  for (int i = range.begin; i < range.end; ++i) {
    const double v = valueOf(weights[static_cast<size_t>(i)]);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  // The line is left open, because printAll and printTop go on writing on it.
  os << std::setw(nameWidth) << name_ << "  [" << lowest << " -- " << highest << "] ";
}

void Group::printAll(std::ostream& os, int nameWidth, FeatureRange range, const std::vector<double>& weights) const {
  printRange(os, nameWidth, range, weights);
  for (int i = 0; i < range.size(); ++i)
    os << " " << features_[static_cast<size_t>(i)]->name() << " "
       << valueOf(weights[static_cast<size_t>(range.begin + i)]);
  os << "\n";
}

void Group::printTop(std::ostream& os, int nameWidth, FeatureRange range, const std::vector<double>& weights,
                     int n) const {
  // Past this test there are more than 2 * n weights, so the n highest and n lowest cannot overlap
  // and the indices into sorted stay inside it.
  if (range.size() <= 2 * n) {
    printAll(os, nameWidth, range, weights);
    return;
  }
  printRange(os, nameWidth, range, weights);
  std::vector<double> sorted(weights.begin() + range.begin, weights.begin() + range.end);
  std::sort(sorted.begin(), sorted.end());
  // Sorting loses the feature index, so it is found again by value; exact comparison works because
  // sorted holds copies of the same doubles.
  auto show = [&](double value) {
    for (int i = 0; i < range.size(); ++i)
      if (weights[static_cast<size_t>(range.begin + i)] == value) {
        os << " " << features_[static_cast<size_t>(i)]->name() << " " << valueOf(value);
        return;
      }
  };
  for (int i = 0; i < n; ++i) show(sorted[sorted.size() - 1 - static_cast<size_t>(i)]);
  os << " ... ";
  for (int i = n - 1; i >= 0; --i) show(sorted[static_cast<size_t>(i)]);
  os << "\n";
}

std::string Group::fileName(const std::string& directory) const { return directory + "/" + name_ + ".txt"; }

namespace {
// A word of a file for a message: up to the next white space, cut short.
std::string wordAt(const char* p) {
  size_t n = 0;
  while (p[n] && !std::isspace(static_cast<unsigned char>(p[n]))) ++n;
  return n > 40 ? std::string(p, 40) + "..." : std::string(p, n);
}
}  // namespace

bool Group::load(const std::string& directory, FeatureRange range, std::vector<double>& weights,
                 std::string* reason) const {
  const std::string path = fileName(directory);
  std::string text, error;
  const std::uintmax_t limit = misc::numbersTextLimit(static_cast<std::uintmax_t>(range.end - range.begin));
  if (!misc::readDataText(path, text, error, limit)) {
    if (reason) *reason = error;
    return false;
  }
  // The numbers as "%lf" reads them. A weight without a rating (not
  // positive, not finite) keeps the weight it had; the rest are read on.
  bool ok = true;
  // Only the first failure is reported, though reading may go on after it.
  const auto fail = [&](const std::string& why) {
    if (ok && reason) *reason = why;
    ok = false;
  };
  const char* p = text.c_str();
  int line = 1;
  for (int i = range.begin; i < range.end; ++i) {
    // strtod would skip this space itself, but skipping it here keeps the line number right and
    // lets *p tell a bad word from the end of the text.
    for (; std::isspace(static_cast<unsigned char>(*p)); ++p)
      if (misc::endsLine(text, static_cast<size_t>(p - text.data()))) ++line;
    const std::string where = path + ":" + std::to_string(line) + ": weight " + std::to_string(i - range.begin + 1);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would pick the
    // wrong message below.
    errno = 0;
    const double value = std::strtod(p, &end);
    if (end == p) {
      // Reading stops where no number can be read; a file with 5 numbers for 8 weights reports
      // "only 5 of 8 numbers".
      fail(*p ? where + " is not a number: " + wordAt(p)
              : path + ": only " + std::to_string(i - range.begin) + " of " + std::to_string(range.end - range.begin) +
                    " numbers");
      return false;
    }
    // 1e999 becomes infinity with ERANGE and is reported as out of range, -3 as not positive;
    // either way the next number is still read.
    if (isUsableWeight(value))
      weights[static_cast<size_t>(i)] = value;
    else
      fail(where + (errno == ERANGE ? " is out of range: " : " is not a positive finite number: ") + wordAt(p));
    p = end;
  }
  return ok;
}

bool Group::save(const std::string& directory, FeatureRange range, const std::vector<double>& weights) const {
  // Makes only the last directory of the path, and throws std::filesystem::filesystem_error if
  // that fails.
  std::filesystem::create_directory(directory);
  std::ostringstream os;
  os << std::setprecision(8);
  for (int i = range.begin; i < range.end; ++i) os << weights[static_cast<size_t>(i)] << "\n";
  std::string error;
  if (misc::replaceDataFile(fileName(directory), os.str(), error)) return true;
  std::cerr << "error: rating file not written: " << error << "\n";
  return false;
}

int BucketGroup::matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const {
  // Needs a non-empty group, with one copy for each value bucket() can take.
  return (*this)[0].matches(state, move, context) ? context.bucket() : -1;
}

void BucketGroup::printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                               const std::vector<double>& weights) const {
  printAll(os, nameWidth, range, weights);
}

void TopGroup::printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                            const std::vector<double>& weights) const {
  printTop(os, nameWidth, range, weights, 3);
}

void AllGroup::printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                            const std::vector<double>& weights) const {
  printAll(os, nameWidth, range, weights);
}

// The comparison is false for NaN, so NaN is refused along with zero and negative weights.
bool isUsableWeight(double weight) { return weight > 0 && std::isfinite(weight); }

int ratingOfWeight(double weight) {
  if (!isUsableWeight(weight)) return std::numeric_limits<int16_t>::min();
  // Weight 2 gives 120.4 and so 120, weight 0.5 gives -120. The logarithm of a finite double keeps
  // r within about 130000 either way, which fits an int but not 16 bits.
  const double r = std::trunc(400.0 * std::log10(weight));
  constexpr double top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
  return static_cast<int>(std::clamp(r, bottom, top));
}

bool hasEffectFrom(const NumEffectState& state, PtypeO p, Position a, Position b) {
  const int e = ptypeTable.getEffect(p, a, b);
  if (e == 0) return false;
  if (e & 1) return true;
  const Offset step(e / 2);
  // The square b itself is not tested, so it may be empty or occupied, and a neighbour of a passes
  // at once. The loop ends because a nonzero table value puts b on this line.
  for (Position q = a + step; q != b; q += step)
    if (!state.pieceAt(q).isEmpty()) return false;
  return true;
}

const char* csaName(Ptype t) { return ptypeTable.csaName[t]; }

}  // namespace kiv::rating
