/*
 * Reads two system clocks and joins seconds and fraction into one 64-bit integer, dropping what is
 * finer than the unit.
 */
#include "misc/milliseconds.h"

#include <sys/time.h>
#include <time.h>

namespace kiv::misc {

int64_t nowMilliseconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int64_t threadMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace kiv::misc
