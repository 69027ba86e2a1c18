/*
 * Joins groups of features into one rating for a move: the sum of one integer rating from each
 * group that matches, with extra rules for captures. Groups are added first, then addFinished()
 * lays their features out in one index space and sizes the tables, then tryLoad() or setWeight()
 * fills weights and ratings. The vectors indexed by group, such as normalGroup_, groupUsedInCheck_
 * and featureRanges_, must stay in step with groups_. rateWithLimit() may stop early, judging by
 * the statistics tryLoad() read.
 */
#include "rating/feature_set.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <tuple>

#include "misc/data_file.h"

namespace kiv::rating {

FeatureSet::FeatureSet() = default;
FeatureSet::~FeatureSet() = default;

// The feature pointers stay good after the move because only the owner moves, not the group
// object. Features pushed into a group after this call would be absent from features_, so a group
// must be filled first.
void FeatureSet::addGroup(std::unique_ptr<Group> group) {
  features_.reserve(features_.size() + group->size());
  for (size_t i = 0; i < group->size(); ++i) features_.push_back(&(*group)[i]);
  // Asked before the move below, which leaves group null.
  const bool inCheck = group->usedInCheck();
  groups_.push_back(std::move(group));
  groupUsedInCheck_.push_back(inCheck);
}

void FeatureSet::add(Group* group) { add(std::unique_ptr<Group>(group)); }

void FeatureSet::add(std::unique_ptr<Group> group) {
  normalGroup_.push_back(1);
  addGroup(std::move(group));
}

void FeatureSet::addCaptureGroup(Group* group) {
  std::unique_ptr<Group> owned(group);
  captureGroup_ = static_cast<int>(groups_.size());
  // The 0 keeps the group out of the plain sum in rate(), which adds its rating separately.
  normalGroup_.push_back(0);
  addGroup(std::move(owned));
}

void FeatureSet::addCheckmateIfCaptureGroup(Group* group) {
  std::unique_ptr<Group> owned(group);
  // rateWithLimit() walks the groups in index order and cancels a capture loss only once it has
  // seen it, so this group has to be added after the capture group.
  checkmateIfCaptureGroup_ = static_cast<int>(groups_.size());
  normalGroup_.push_back(0);
  addGroup(std::move(owned));
}

void FeatureSet::addSendOffGroup(Group* group) {
  std::unique_ptr<Group> owned(group);
  sendOffGroup_ = static_cast<int>(groups_.size());
  normalGroup_.push_back(0);
  addGroup(std::move(owned));
}

void FeatureSet::addFeature(Feature* feature) {
  std::unique_ptr<Feature> owned(feature);
  // Tested here and not left to push_back, since the name is read from the feature first.
  if (!owned) throw std::invalid_argument("Null pointer in 'push_back()'");
  auto group = std::make_unique<Group>(owned->name());
  group->push_back(std::move(owned));
  normalGroup_.push_back(1);
  addGroup(std::move(group));
}

void FeatureSet::addFinished() {
  weights_.resize(features_.size(), 1.0);
  ratings_.resize(features_.size(), 1);
  featureRanges_.clear();
  int begin = 0;
  // Ranges follow each other without gaps: groups of 72 and 14 features get 0 to 72 and 72 to 86,
  // the end excluded.
  for (const auto& g : groups_) {
    const int end = begin + static_cast<int>(g->size());
    featureRanges_.push_back({begin, end});
    begin = end;
  }
  const size_t n = groups_.size();
  matchFrequency_.resize(n);
  matchStatistics_.resize(n);
  matchTotal_.resize(n);
  groupStatistics_.resize(n);
}

FeatureRange FeatureSet::featureRange(int groupIndex) const {
  if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= groups_.size()) {
    std::cerr << "FeatureSet::featureRange: no group " << groupIndex << "\n";
    std::abort();
  }
  // Summed from the group sizes and not read from featureRanges_, so it also works before
  // addFinished().
  int begin = 0;
  for (int i = 0; i < groupIndex; ++i) begin += static_cast<int>(groups_[static_cast<size_t>(i)]->size());
  return {begin, begin + static_cast<int>(groups_[static_cast<size_t>(groupIndex)]->size())};
}

int FeatureSet::findGroup(const std::string& name) const {
  for (size_t i = 0; i < groups_.size(); ++i)
    if (groups_[i]->name() == name) return static_cast<int>(i);
  return -1;
}

// ------------------------------------------------------------------ loading
namespace {
struct StatisticsRecord {
  double mean = 0, variance = 0, probability = 0;
};

// Far more than the records of every group of any set take.
constexpr std::uintmax_t MAX_STATISTICS_BYTES = std::uintmax_t(1) << 20;

// The records up to the first one that cannot be read. A file that cannot
// be read gives an empty table, and a record whose numbers cannot be read,
// or cannot be statistics of ratings, ends the table; both with the reason
// (the file, the line and the word) in `error`.
std::map<std::string, StatisticsRecord> readStatistics(const std::string& path, std::string& error) {
  std::map<std::string, StatisticsRecord> table;
  std::string text;
  if (!misc::readDataText(path, text, error, MAX_STATISTICS_BYTES)) return table;
  size_t at = 0;
  int line = 1, tokenLine = 1;
  const auto next = [&](std::string& token) {
    for (; at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); ++at)
      if (misc::endsLine(text, at)) ++line;
    // tokenLine is left alone at the end of the text, so a message about a missing number names
    // the line of the last word read.
    if (at == text.size()) return false;
    const size_t begin = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    token = text.substr(begin, at - begin);
    tokenLine = line;
    return true;
  };
  constexpr double LIMIT = 1e6;  // far beyond any rating
  std::string name, token;
  // The text may end only before a name; that is the normal end and leaves error empty.
  for (int record = 1; next(name); ++record) {
    const auto where = [&] {
      return path + ":" + std::to_string(tokenLine) + ": record " + std::to_string(record) + " (" + name + ")";
    };
    const auto shown = [&] { return token.size() > 40 ? token.substr(0, 40) + "..." : token; };
    double values[5];
    for (int k = 0; k < 5; ++k) {
      if (!next(token)) {
        error = where() + " ends after " + std::to_string(k) + " of its 5 numbers";
        return table;
      }
      // As stream extraction reads a number: decimal, with an optional sign.
      const char* begin = token.data() + (token.size() > 1 && token[0] == '+' && token[1] != '-' ? 1 : 0);
      const char* end = token.data() + token.size();
      double v = 0;
      // from_chars takes no leading plus, so one was stepped over above; +-5 keeps its plus and is
      // refused.
      const auto [stop, failure] = std::from_chars(begin, end, v, std::chars_format::general);
      // Text left over, as in 12abc, is not a number. An overflow such as 1e999 passes here so
      // that the range test below reports it.
      if ((failure != std::errc() && failure != std::errc::result_out_of_range) || stop != end || std::isnan(v)) {
        error = where() + ": " + shown() + " is not a number";
        return table;
      }
      // Columns 1 and 2 are a mean and a deviation of ratings, column 5 a
      // probability; columns 3 and 4 are not used.
      const bool inRange = failure == std::errc() && (k == 4   ? v >= 0 && v <= 1
                                                      : k < 2 ? std::abs(v) <= LIMIT
                                                              : std::isfinite(v));
      // After an overflow v is still 0 and would pass each bound, which is why inRange looks at
      // failure too.
      if (!inRange) {
        error = where() + ": " + shown() + " is out of range";
        return table;
      }
      values[k] = v;
    }
    // A record "FromEffect 30 5 0 0 0.4" is stored as mean 30, variance 25 and probability 0.4. A
    // name met again replaces the earlier record.
    table[name] = {values[0], values[1] * values[1], values[4]};
  }
  return table;
}
}  // namespace

// Needs addFinished() first for the ranges and tables. A failure undoes nothing: what could be
// read stays in use, and false says that a weight file failed or a group's record was missing.
bool FeatureSet::tryLoad(const std::string& directory) {
  bool ok = true;
  for (size_t g = 0; g < groups_.size(); ++g) {
    const FeatureRange range = featureRanges_[g];
    std::string reason;
    // Loaded before ok is looked at, so one bad file does not keep later groups from loading; only
    // the first failure is printed.
    const bool loaded = groups_[g]->load(directory, range, weights_, &reason);
    if (!loaded && ok)
      std::cerr << "warning: rating load failed " << groups_[g]->name() << " " << g << " in " << directory << ": "
                << reason << "\n";
    ok = ok && loaded;
  }
  // Done for all weights, also those a failed file left unchanged, so each rating agrees with its
  // weight.
  for (size_t i = 0; i < weights_.size(); ++i) ratings_[i] = ratingOfWeight(weights_[i]);

  std::string statisticsError;
  std::map<std::string, StatisticsRecord> table = readStatistics(directory + "/statistics.txt", statisticsError);
  // A read error already explains missing records, so record() then fails without a second
  // message.
  bool warned = !statisticsError.empty();
  if (warned) std::cerr << "warning: rating statistics not read: " << statisticsError << "\n";
  // Every group's record is needed: a group's bounds come from the records
  // of the groups after it and its statistics from its own, so the first
  // group's record is read for these alone.
  const auto record = [&](size_t g) -> const StatisticsRecord* {
    const auto found = table.find(groups_[g]->name());
    if (found != table.end()) return &found->second;
    if (!warned)
      std::cerr << "warning: rating statistics missing for " << groups_[g]->name() << " in " << directory
                << "/statistics.txt\n";
    warned = true;
    ok = false;
    return nullptr;
  };
  for (size_t i = 0; i < groups_.size(); ++i) {
    double sumMean = 0, sumVariance = 0;
    // Sums over the groups after i, as rateWithLimit() needs an estimate of what they could still
    // add. Means 40 and -10 at probabilities 0.5 and 0.2 give a restAverage of 20 - 2 = 18; the
    // last group gets 0.
    for (size_t j = i + 1; j < groups_.size(); ++j) {
      const StatisticsRecord* rest = record(j);
      if (!rest) break;
      sumMean += rest->probability * rest->mean;
      sumVariance += rest->probability * rest->variance;
    }
    const StatisticsRecord* found = record(i);
    const StatisticsRecord own = found ? *found : StatisticsRecord();
    GroupStatistics& s = groupStatistics_[i];
    s.restAverage = static_cast<int>(sumMean);
    // Three standard deviations: weighted variances of 60 and 40 sum to 100 and give a spread of
    // 30.
    s.restSpread = static_cast<int>(3 * std::sqrt(sumVariance));
    s.average = own.mean;
    s.variance = own.variance;
    s.probability = own.probability;
  }
  return ok;
}

// Sets both tables, since rating reads ratings_ while saving reads weights_. featureIndex counts
// over the whole set and is not checked.
void FeatureSet::setWeight(int featureIndex, double weight) {
  weights_[static_cast<size_t>(featureIndex)] = weight;
  ratings_[static_cast<size_t>(featureIndex)] = ratingOfWeight(weight);
}

bool FeatureSet::save(const std::string& directory, int groupIndex) const {
  return groups_[static_cast<size_t>(groupIndex)]->save(directory, featureRange(groupIndex), weights_);
}

// ------------------------------------------------------------------ rating
int16_t saturateRating(int value) {
  // Sums are built in int; one of 40000 is stored as 32767 instead of wrapping to a negative
  // rating.
  return static_cast<int16_t>(std::clamp(value, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

RatedMove::RatedMove(Move m, int r, int o) : move(m), rating(saturateRating(r)), optimisticRating(saturateRating(o)) {}

int FeatureSet::groupRating(const NumEffectState& state, const RatingContext& context, Move move,
                            int groupIndex) const {
  const size_t g = static_cast<size_t>(groupIndex);
  const int index = groups_[g]->matchingFeature(state, move, context);
  // No match counts as 0, so it neither raises nor lowers the sum.
  if (index < 0) return 0;
  return ratings_[static_cast<size_t>(featureRanges_[g].begin + index)];
}

RatedMove FeatureSet::rate(const NumEffectState& state, bool inCheck, const RatingContext& context,
                           Move move) const {
  int sum = 0;
  for (size_t g = 0; g < groups_.size(); ++g) {
    // The special groups are added below, where the capture rating can still be changed.
    if (!normalGroup_[g] || (inCheck && !groupUsedInCheck_[g])) continue;
    sum += groupRating(state, context, move, static_cast<int>(g));
  }
  auto special = [&](int g) { return g < 0 ? 0 : groupRating(state, context, move, g); };
  int capture = special(captureGroup_);
  const int checkmate = special(checkmateIfCaptureGroup_);
  const int sendOff = special(sendOffGroup_);
  // A capture rated -120 becomes 0 when the checkmate group rates above 0, and -60 when only the
  // send-off group does; positive capture ratings are left alone.
  if (checkmate > 0 && capture < 0)
    capture = 0;
  else if (sendOff > 0 && capture < 0)
    capture /= 2;
  // The optimistic rating leaves out a capture loss: a sum of 50 with capture -120 gives -70 and
  // 50.
  return RatedMove(move, sum + checkmate + sendOff + capture, sum + checkmate + sendOff + std::max(capture, 0));
}

namespace {
// Rows: progress / 2; columns: limit / 50.
constexpr int earlyStopTable[8][16] = {
    {0, 0, 0, 0, 0, 0, 100, 100, 50, 0, 0, -75, -100, -150, -200, -200},
    {0, 0, 0, 0, 0, 0, 125, 125, 125, 25, 25, -50, -50, -100, -125, -225},
    {0, 0, 0, 0, 0, 0, 100, 75, 100, 25, 0, -25, -50, -100, -125, -175},
    {0, 0, 0, 0, 0, 0, 75, 50, 75, 0, -25, -25, -75, -100, -125, -200},
    {0, 0, 0, 0, 0, 0, 125, 125, 150, 50, 50, 50, -25, 0, -50, -200},
    {0, 0, 0, 0, 0, 0, 175, 200, 200, 75, 75, 75, 0, 0, -175, -300},
    {0, 0, 0, 0, 0, 0, 175, 175, 200, 50, 75, 75, 25, 0, -100, -250},
    {0, 0, 0, 0, 0, 0, 225, 200, 225, 75, 100, 75, 50, 0, 0, -250},
};
}  // namespace

// progress must be 0 to 15 and limit 0 to 799, or the index leaves the table. Progress 5 and limit
// 430 pick row 2, column 8, which holds 100.
int FeatureSet::earlyStopThreshold(int progress, int limit) { return earlyStopTable[progress / 2][limit / 50]; }

RatedMove FeatureSet::rateWithLimit(const NumEffectState& state, bool inCheck, const RatingContext& context,
                                    int limit, Move move) const {
  if (limit >= 800) return rate(state, inCheck, context, move);
  const int threshold = earlyStopThreshold(context.progress, limit);
  int sum = 0, capture = 0;
  for (size_t g = 0; g < groups_.size(); ++g) {
    if (inCheck && !groupUsedInCheck_[g]) continue;
    const int r = groupRating(state, context, move, static_cast<int>(g));
    sum += r;
    if (static_cast<int>(g) == captureGroup_) {
      capture = r;
    } else if (static_cast<int>(g) == checkmateIfCaptureGroup_ && r > 0 && capture < 0) {
      // The sum already holds the negative capture rating, so taking it off again cancels it: 10 -
      // 80 + 100 = 30 becomes 110.
      sum -= capture;
      capture = 0;
    }
    // Tested after groups 7, 15 and so on, since restAverage and restSpread cover only the groups
    // after g. With sum -250, restAverage 20 and restSpread 90 the estimate reaches -140, so a
    // threshold of -100 ends the rating and the partial sum is dropped.
    if (g % 8 == 7 && sum + groupStatistics_[g].restAverage + groupStatistics_[g].restSpread < threshold)
      return RatedMove(move, EARLY_STOP_RATING, EARLY_STOP_RATING);
  }
  return RatedMove(move, sum, sum + std::max(capture, 0));
}

// ------------------------------------------------------------------ reports
void FeatureSet::showGroup(std::ostream& os, int groupIndex) const {
  os << std::setprecision(3);
  groups_[static_cast<size_t>(groupIndex)]->printWeights(os, 12, featureRange(groupIndex), weights_);
}

void FeatureSet::showStatistics(std::ostream& os) const {
  os << std::setprecision(3);
  for (size_t g = 0; g < groups_.size(); ++g) {
    os << groups_[g]->name() << "\t";
    for (int k = 0; k < 8; ++k) {
      const StatisticsCell& s = matchStatistics_[g][static_cast<size_t>(k)];
      // Each cell prints its value, the root of squares over count, and the match frequency; the
      // group's totals follow after the eight cells.
      os << "  " << s.value << "  " << std::sqrt(s.squares / s.count) << "  "
         << matchFrequency_[g][static_cast<size_t>(k)].value << "  ";
    }
    const StatisticsCell& t = matchTotal_[g];
    os << "\t" << t.value << "\t" << std::sqrt(t.squares / t.count) << "\n";
  }
}

std::string FeatureSet::describeRating(const NumEffectState& state, const RatingContext& context, Move move) const {
  const bool inCheck = state.inCheck();
  std::vector<std::pair<int, std::string>> pairs;
  for (size_t g = 0; g < groups_.size(); ++g) {
    if (inCheck && !groupUsedInCheck_[g]) continue;
    const int index = groups_[g]->matchingFeature(state, move, context);
    if (index < 0) continue;
    // These are the table ratings before rate() softens a capture loss, so they need not add up to
    // its result.
    pairs.emplace_back(ratings_[static_cast<size_t>(featureRanges_[g].begin + index)], groups_[g]->name());
  }
  // Pairs sort by rating first; reversing puts the highest in front and equal ratings in reverse
  // name order.
  std::sort(pairs.begin(), pairs.end());
  std::reverse(pairs.begin(), pairs.end());
  std::ostringstream os;
  for (size_t i = 0; i < pairs.size(); ++i) os << (i ? "  " : "") << pairs[i].second << " " << pairs[i].first;
  return os.str();
}

}  // namespace kiv::rating
