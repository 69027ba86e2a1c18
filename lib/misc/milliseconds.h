// Wall-clock time in milliseconds since the Unix epoch.
#ifndef KIV_MISC_MILLISECONDS_H
#define KIV_MISC_MILLISECONDS_H

#include <cstdint>

namespace kiv::misc {
int64_t nowMilliseconds();
}  // namespace kiv::misc

#endif
