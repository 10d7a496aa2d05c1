/*
 * Clamps the library's processor count, which is 0 when unknown.
 */
#include "app/processorcount.h"

#include <algorithm>
#include <thread>

Byte ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return Byte(std::clamp(count, 1u, 255u));
}
