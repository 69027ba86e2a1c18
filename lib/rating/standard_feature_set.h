// The full move-rating model of 61 groups, the small capture set, and the
// move costs the search reads from them.
#ifndef KIV_RATING_STANDARD_FEATURE_SET_H
#define KIV_RATING_STANDARD_FEATURE_SET_H

#include <string>

#include "container/log_prob_vector.h"
#include "rating/feature_set.h"

namespace kiv::rating {

class StandardFeatureSet : public FeatureSet {
 public:
  // Builds the groups and loads the weights from home + "/data/rating";
  // a failed load throws std::runtime_error unless allowLoadFailure.
  explicit StandardFeatureSet(bool allowLoadFailure);
  // The same, from another rating directory.
  StandardFeatureSet(bool allowLoadFailure, const std::string& directory);
  struct WithoutWeights {};
  // The groups only, every weight 1.0 (for writing neutral weight files).
  explicit StandardFeatureSet(WithoutWeights);
  ~StandardFeatureSet() override;

  // The process-wide set, built on the first call; a failed build throws
  // and the next call tries again.
  static const StandardFeatureSet& instance();
  static std::string defaultDirectory();

  // Appends one cost per rated move, best first.
  void generateLogProb(const NumEffectState& state, const RatingContext& context, int limit, LogProbVector& out,
                       bool fullRating = false) const;
  int logProbKingEscape(const NumEffectState& state, const RatingContext& context, Move move) const;
  int logProbTakeBack(const NumEffectState& state, const RatingContext& context, Move move) const;
  int logProbTactical(const NumEffectState& state, const RatingContext& context, Move move) const;

 private:
  void addGroups();
  int singleMoveCost(const NumEffectState& state, const RatingContext& context, Move move,
                     const int (&phase)[10]) const;
};

class CaptureSet : public FeatureSet {
 public:
  explicit CaptureSet(bool allowLoadFailure);
  CaptureSet(bool allowLoadFailure, const std::string& directory);
  ~CaptureSet() override;
};

// Loads the set from directory, or reports and throws as the sets do.
void loadOrThrow(FeatureSet& set, const std::string& directory, bool allowLoadFailure);

}  // namespace kiv::rating

#endif
