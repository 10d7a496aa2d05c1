/*
 * Probes for the codec by loading its library and closing it again; only the answer is kept.
 */
#include "imageio/registry/hdphoto_available.h"

#include <dlfcn.h>

namespace {

bool ProbeCodecLibrary() {
  void* handle = dlopen("libjxrglue.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

}  // namespace

bool IsWicAvailable() {
  static const bool available = ProbeCodecLibrary();
  return available;
}
