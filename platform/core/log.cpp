/*
 * Puts the whole line together before taking the lock, then writes and flushes it to stderr in one
 * piece.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

void LogLine(std::string_view Text) {
  static std::mutex lock;
  std::string line = "Brackwater: ";
  line.append(Text);
  line.push_back('\n');
  std::lock_guard<std::mutex> guard(lock);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
