// Keeps a walk of nested TIFF directories finite: a directory that the walk already stands
// in (a loop back into it) or one nested too deep is not entered again.
#pragma once

#include <unordered_set>

#include "platform/core/types.h"

class TTiffWalkGuard {
 public:
  // Sub-directories nest two or three deep in real files; deeper ones are not followed.
  static constexpr int kMaxDepth = 4;

  TTiffWalkGuard(std::unordered_set<Cardinal>& path, Cardinal offset, int depth)
      : path_(path), offset_(offset), entered_(depth <= kMaxDepth && path.insert(offset).second) {}
  ~TTiffWalkGuard() {
    if (entered_) path_.erase(offset_);
  }
  TTiffWalkGuard(const TTiffWalkGuard&) = delete;
  TTiffWalkGuard& operator=(const TTiffWalkGuard&) = delete;

  bool Entered() const { return entered_; }

 private:
  std::unordered_set<Cardinal>& path_;
  Cardinal offset_;
  bool entered_;
};
