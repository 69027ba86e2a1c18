// The data the alpha-beta search tests read: the progress evaluation's
// tables and the rating model from the build's data home.
#ifndef KIV_TESTS_SEARCH_ALPHA_BETA2_TEST_UTIL_H
#define KIV_TESTS_SEARCH_ALPHA_BETA2_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "eval/piece_pair_eval.h"
#include "eval/progress_eval.h"
#include "search/move_generator.h"

namespace kiv::test {

inline void setUpSearchData() {
  setenv("KAVREL_HOME", KIV_DATA_HOME, 1);
  const std::string file = std::string(KIV_DATA_HOME) + "/data/sibling-attack.pair";
  ASSERT_TRUE(eval::ProgressEval::setUp(file.c_str()));
  ASSERT_TRUE(eval::PiecePairRawTable::readFile(eval::piecePairRawTable, file.c_str()));
  eval::PiecePairEval::convertTable(eval::piecePairRawTable, eval::PiecePairEval::table);
  search::MoveGenerator::initOnce();
}

// Lines of text that equal line, or with prefix, that begin with it.
inline int linesEqual(const std::string& text, const std::string& line, bool prefix = false) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) n += prefix ? l.starts_with(line) : l == line;
  return n;
}

}  // namespace kiv::test

#endif
