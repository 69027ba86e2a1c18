#include "misc/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kiv::misc;

// Threads that convert at once, each through its own converters and the one
// shared character table (built by whichever thread comes first), get what
// one thread alone gets.
TEST(TextEncodingThread, ConcurrentConversionsAgree) {
  const std::string utf8 = "先手：髙見 後手：山﨑 ７六歩(77) ① ｱ abc";
  const std::string cp932 = convertEncoding("UTF-8", "CP932", utf8);
  ASSERT_FALSE(cp932.empty());
  constexpr int kThreads = 6;
  std::vector<std::string> fromUtf8(kThreads), fromShiftJis(kThreads), back(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        fromUtf8[t] = utf8ToEucJp(utf8);
        fromShiftJis[t] = shiftJisToEucJp(cp932);
        back[t] = eucJpToUtf8(fromUtf8[t]);
      }
    });
  for (std::thread& t : threads) t.join();
  const std::string euc = utf8ToEucJp(utf8);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(fromUtf8[t], euc);
    EXPECT_EQ(fromShiftJis[t], shiftJisToEucJp(cp932));
    EXPECT_EQ(back[t], utf8);
  }
}

}  // namespace
