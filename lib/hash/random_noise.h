// Evaluation noise: 4096 even integers from a normal distribution, picked
// by the low 12 bits of a position key's signature. Off while
// randomNoisePercent is 0.
#ifndef KIV_HASH_RANDOM_NOISE_H
#define KIV_HASH_RANDOM_NOISE_H

#include <cstdint>

namespace kiv::hash {

constexpr int RANDOM_NOISE_SIZE = 4096;
extern int32_t RandomNoiseTable[RANDOM_NOISE_SIZE];
extern uint32_t randomNoisePercent;

// Refills the whole table with normal values of the given deviation,
// truncated toward zero to even integers.
void setUpRandomNoise(double deviation);

}  // namespace kiv::hash

#endif
