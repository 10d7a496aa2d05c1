/*
 * Answers whether HD Photo can be coded, from one trial load of the library and a switch that is
 * read afresh on each call.
 */
#include "imagebase/registry/hdphoto_available.h"

#include <dlfcn.h>

#include <atomic>

namespace {

bool ProbeCodecLibrary() {
  void* handle = dlopen("libjxrglue.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  // Only the success of the load matters here.
  dlclose(handle);
  return true;
}

std::atomic<bool> switched_off{false};

}  // namespace

bool IsWicAvailable() {
  static const bool available = ProbeCodecLibrary();
  return available && !switched_off.load(std::memory_order_relaxed);
}

void SwitchOffHdPhotoForTesting(bool off) { switched_off.store(off, std::memory_order_relaxed); }
