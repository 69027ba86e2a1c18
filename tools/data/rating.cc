// kiv_data rating DIR: the move-rating files, one weight file per group of
// the standard feature set and "statistics.txt", written into DIR.
//
// Every weight is 1.0 (rating 0, neutral). Every group's statistics record
// is mean 0, standard deviation 100, ignored columns 0, probability 1: the
// early stop of the rating then expects a rest of 0 with a spread of
// 300 * sqrt(groups left), at least 670 at the last checkpoint, which is
// above every threshold of the early-stop table (at most 225), so no move
// is cut off while the weights are neutral. All-zero statistics would cut
// every move at the first checkpoint.
#include <filesystem>
#include <iostream>
#include <string>

#include "generator.h"
#include "misc/data_file.h"
#include "support/program_input.h"
#include "rating/standard_feature_set.h"

namespace kiv::data {
namespace {

int writeRating(const std::string& directory) {
  if (std::string error; !misc::makeWritableFolder(directory, error)) {
    std::cerr << "kiv_data rating: " << error << '\n';
    return 1;
  }
  try {
    const rating::StandardFeatureSet set{rating::StandardFeatureSet::WithoutWeights{}};
    for (size_t g = 0; g < set.groupCount(); ++g)
      if (!set.save(directory, static_cast<int>(g))) return 1;
    std::string statistics;
    for (size_t g = 0; g < set.groupCount(); ++g) statistics += set.group(static_cast<int>(g)).name() + " 0 100 0 0 1\n";
    if (int rc = writeFileInPlace(directory + "/statistics.txt", statistics, "rating"); rc != 0) return rc;
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "kiv_data rating: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int run(int argc, char** argv) {
  if (argc < 2) throw tools::UsageError("rating needs DIR");
  if (argc > 2) throw tools::UsageError(std::string("rating: unexpected argument ") + argv[2]);
  return writeRating(argv[1]);
}

int writeDefault(const std::string& dataDirectory) { return writeRating(dataDirectory + "/rating"); }

const bool registered = registerSubcommand({"rating", "DIR", &run, &writeDefault});

}  // namespace
}  // namespace kiv::data
