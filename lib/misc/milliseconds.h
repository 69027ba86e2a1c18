// Wall-clock time in milliseconds since the Unix epoch; the calling
// thread's own processor time in microseconds.
#ifndef KIV_MISC_MILLISECONDS_H
#define KIV_MISC_MILLISECONDS_H

#include <cstdint>

namespace kiv::misc {
int64_t nowMilliseconds();
int64_t threadMicroseconds();
}  // namespace kiv::misc

#endif
