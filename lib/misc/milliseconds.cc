#include "misc/milliseconds.h"

#include <sys/time.h>

namespace kiv::misc {

int64_t nowMilliseconds() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

}  // namespace kiv::misc
