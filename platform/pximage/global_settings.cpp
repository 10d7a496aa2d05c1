/*
 * Holds the process's settings object, built on the first call.
 */
#include "platform/pximage/global_settings.h"

TPxGlobalSettings& PxGlobalSettings() {
  static TPxGlobalSettings settings;
  return settings;
}
