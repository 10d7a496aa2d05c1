// A text that a worker thread writes and the GUI thread reads (the file being imported).
#pragma once

#include <mutex>
#include <string>

class TSharedText {
 public:
  std::string Get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void Set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};
