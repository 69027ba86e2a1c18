/*
 * Each function draws from its own static engine, which is constructed on its first call.
 */
#include "misc/random.h"

#include <ctime>

namespace kiv::misc {

unsigned int random() {
  static MT11213B engine;
  return engine();
}

unsigned int timeSeededRandom() {
  static MT11213B engine(static_cast<uint32_t>(std::time(nullptr)));
  return engine();
}

}  // namespace kiv::misc
