/*
 * Asks the environment anew on each call and takes XDG_RUNTIME_DIR only if that folder exists.
 */
#include "platform/os/runtimefolder.h"

#include <cstdlib>
#include <filesystem>

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && std::filesystem::is_directory(runtime)) return runtime;
  return std::filesystem::temp_directory_path().string();
}
