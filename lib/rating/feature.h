// The frame every rating feature plugs into: a Feature is one named
// property a move may have, a Group an ordered list of features that
// exclude each other for one move. A group answers the index of the one
// feature a move has, or a negative number for none.
#ifndef KIV_RATING_FEATURE_H
#define KIV_RATING_FEATURE_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/basic_type.h"
#include "rating/rating_context.h"
#include "state/num_effect_state.h"

namespace kiv::rating {

using state::NumEffectState;

// The half-open range of one group's features in the set's tables.
struct FeatureRange {
  int begin = 0;
  int end = 0;
  int size() const { return end - begin; }
};

class Feature {
  std::string name_;

 public:
  explicit Feature(std::string name) : name_(std::move(name)) {}
  virtual ~Feature();
  Feature(const Feature&) = delete;
  Feature& operator=(const Feature&) = delete;
  const std::string& name() const { return name_; }
  virtual bool matches(const NumEffectState& state, Move move, const RatingContext& context) const = 0;
  // Whether the feature still counts when the side to move is in check.
  virtual bool usedInCheck() const { return false; }
};

class Group {
  std::string name_;
  std::vector<std::unique_ptr<Feature>> features_;

 public:
  explicit Group(std::string name) : name_(std::move(name)) {}
  virtual ~Group();
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  const std::string& name() const { return name_; }
  size_t size() const { return features_.size(); }
  bool empty() const { return features_.empty(); }
  const Feature& operator[](size_t i) const { return *features_[i]; }
  // Takes ownership; a null feature throws std::invalid_argument
  // "Null pointer in 'push_back()'".
  void push_back(Feature* feature);
  void push_back(std::unique_ptr<Feature> feature);

  virtual void printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                            const std::vector<double>& weights) const;
  // Default: the first feature that matches, -1 for none.
  virtual int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const;
  // Default: the first feature's answer.
  virtual bool usedInCheck() const;

  // The group's weight file: directory + "/" + name + ".txt".
  std::string fileName(const std::string& directory) const;
  // Reads one number per feature; false, with the file and why in `reason`,
  // when the file cannot be read or holds too few numbers (the numbers read
  // before stay in weights).
  bool load(const std::string& directory, FeatureRange range, std::vector<double>& weights,
            std::string* reason = nullptr) const;
  // Writes one number per line into a temporary file and renames it over
  // the old one; false, with a line on standard error, when the file cannot
  // be written (the old file then stays whole). The directory is made when
  // missing.
  bool save(const std::string& directory, FeatureRange range, const std::vector<double>& weights) const;
  void printRange(std::ostream& os, int nameWidth, FeatureRange range, const std::vector<double>& weights) const;
  void printAll(std::ostream& os, int nameWidth, FeatureRange range, const std::vector<double>& weights) const;
  void printTop(std::ostream& os, int nameWidth, FeatureRange range, const std::vector<double>& weights,
                int n) const;
};

// A group whose features differ only by the progress stage: the first
// feature's test decides, the stage picks the copy.
class BucketGroup : public Group {
 public:
  using Group::Group;
  int matchingFeature(const NumEffectState& state, Move move, const RatingContext& context) const override;
  void printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                    const std::vector<double>& weights) const override;
};

// A group that lists its weights through printTop with 3.
class TopGroup : public Group {
 public:
  using Group::Group;
  void printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                    const std::vector<double>& weights) const override;
};

// A group that lists its weights on one line (printAll).
class AllGroup : public Group {
 public:
  using Group::Group;
  void printWeights(std::ostream& os, int nameWidth, FeatureRange range,
                    const std::vector<double>& weights) const override;
};

// 400 times the base-10 logarithm of a weight, truncated toward zero; a
// weight that is not positive and finite has no logarithm and gets the
// lowest 16-bit rating.
int ratingOfWeight(double weight);
// Whether a weight has a rating (positive and finite).
bool isUsableWeight(double weight);

// Whether a piece of kind p on square a would have an effect on b with the
// board as it stands: every square strictly between must be empty.
bool hasEffectFrom(const NumEffectState& state, PtypeO p, Position a, Position b);

// The two-letter CSA name of a piece type.
const char* csaName(Ptype t);

}  // namespace kiv::rating

#endif
