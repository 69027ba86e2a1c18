// A set of rating groups with the per-feature weights and ratings learned
// for them, the per-group statistics behind the early stop, and the
// operations that rate one move or all legal moves of a position.
#ifndef KIV_RATING_FEATURE_SET_H
#define KIV_RATING_FEATURE_SET_H

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "container/bounded_vector.h"
#include "rating/feature.h"

namespace kiv::rating {

struct GroupStatistics {
  int restAverage = 0;  // expected sum of the ratings of the groups after this one
  int restSpread = 0;   // three standard deviations of that sum
  double average = 0, variance = 0, probability = 0;
};

struct RatedMove {
  Move move;
  int16_t rating = 0;
  int16_t optimisticRating = 0;
  RatedMove() = default;
  RatedMove(Move m, int r, int o);
};
std::ostream& operator<<(std::ostream& os, const RatedMove& m);

// The early-stop mark of rateWithLimit.
constexpr int EARLY_STOP_RATING = -4000;
// An int sum squeezed into the 16 bits a RatedMove keeps.
int16_t saturateRating(int value);

class RatedMoves : public container::BoundedVector<RatedMove, 600> {
 public:
  // The first entry with that move, or null.
  const RatedMove* find(Move move) const;
  // Best first: higher rating, then higher optimistic rating, then the
  // smaller signed move word.
  void sort();
  bool operator==(const RatedMoves& other) const;
};
std::ostream& operator<<(std::ostream& os, const RatedMoves& moves);

class FeatureSet {
 public:
  struct FrequencyCell {
    double value = 0;
    int count = 0;
  };
  struct StatisticsCell {
    double value = 0;
    int count = 0;
    double squares = 0;
  };

 private:
  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<char> groupUsedInCheck_;
  std::vector<const Feature*> features_;
  std::vector<FeatureRange> featureRanges_;
  std::vector<double> weights_;
  std::vector<int> ratings_;
  int captureGroup_ = -1;
  int checkmateIfCaptureGroup_ = -1;
  int sendOffGroup_ = -1;
  std::vector<char> normalGroup_;
  std::vector<std::array<FrequencyCell, 8>> matchFrequency_;
  std::vector<std::array<StatisticsCell, 8>> matchStatistics_;
  std::vector<StatisticsCell> matchTotal_;
  std::vector<GroupStatistics> groupStatistics_;

  void addGroup(std::unique_ptr<Group> group);

 public:
  FeatureSet();
  virtual ~FeatureSet();
  FeatureSet(const FeatureSet&) = delete;
  FeatureSet& operator=(const FeatureSet&) = delete;

  // ------------------------------------------------------- construction
  void add(Group* group);
  void add(std::unique_ptr<Group> group);
  void addCaptureGroup(Group* group);
  void addCheckmateIfCaptureGroup(Group* group);
  void addSendOffGroup(Group* group);
  // Wraps one feature into a plain group bearing its name.
  void addFeature(Feature* feature);
  void addFinished();
  // Loads every group's weight file and "statistics.txt" from directory;
  // true when every file and record was there and every weight usable.
  bool tryLoad(const std::string& directory);

  // ------------------------------------------------------------- rating
  RatedMove rate(const NumEffectState& state, bool inCheck, const RatingContext& context, Move move) const;
  RatedMove rateWithLimit(const NumEffectState& state, bool inCheck, const RatingContext& context, int limit,
                          Move move) const;
  int groupRating(const NumEffectState& state, const RatingContext& context, Move move, int groupIndex) const;
  // Appends the rated legal moves and sorts the whole list.
  void generateRatedMoves(const NumEffectState& state, const RatingContext& context, int limit, RatedMoves& out,
                          bool fullRating = false) const;
  // The early-stop threshold for a progress (0-15) and a limit (0-799).
  static int earlyStopThreshold(int progress, int limit);

  // ------------------------------------------------------- weights, reports
  void setWeight(int featureIndex, double weight);
  bool save(const std::string& directory, int groupIndex) const;
  void showGroup(std::ostream& os, int groupIndex) const;
  void showStatistics(std::ostream& os) const;
  std::string describeRating(const NumEffectState& state, const RatingContext& context, Move move) const;

  // ------------------------------------------------------------ queries
  FeatureRange featureRange(int groupIndex) const;
  size_t groupCount() const { return groups_.size(); }
  size_t featureCount() const { return features_.size(); }
  const Group& group(int i) const { return *groups_[static_cast<size_t>(i)]; }
  const Feature& feature(int i) const { return *features_[static_cast<size_t>(i)]; }
  bool groupUsedInCheck(int i) const { return groupUsedInCheck_[static_cast<size_t>(i)] != 0; }
  bool isNormalGroup(int i) const { return normalGroup_[static_cast<size_t>(i)] != 0; }
  const std::vector<double>& weights() const { return weights_; }
  int rating(int featureIndex) const { return ratings_[static_cast<size_t>(featureIndex)]; }
  const GroupStatistics& groupStatistics(int i) const { return groupStatistics_[static_cast<size_t>(i)]; }
  int captureGroup() const { return captureGroup_; }
  int checkmateIfCaptureGroup() const { return checkmateIfCaptureGroup_; }
  int sendOffGroup() const { return sendOffGroup_; }
  // The group with that name, -1 for none.
  int findGroup(const std::string& name) const;
};

}  // namespace kiv::rating

#endif
