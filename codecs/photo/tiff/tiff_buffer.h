// A byte buffer kept from strip to strip of a page: it only grows, and keeps no promise
// about what it holds, so that a page of thousands of strips costs no fresh memory (nor
// the page faults of fresh memory) for each.
#pragma once

#include <cstddef>
#include <memory>

#include "codecs/photo/ccitt/ccitt.h"
#include "platform/core/types.h"

class TTiffBuffer {
 public:
  // Room for at least n bytes; the contents are undefined.
  Byte* Reserve(size_t n) {
    if (n > capacity_) {
      data_.reset(new Byte[n]);
      capacity_ = n;
    }
    size_ = n;
    return data_.get();
  }
  // Keeps the first n bytes (n at most what was reserved).
  void SetSize(size_t n) { size_ = n; }
  Byte* data() { return data_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<Byte[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// What one plane's row decoder works in, kept for the page's next strip.
struct TTiffStripScratch {
  TTiffBuffer Data;       // the strip as read
  TTiffBuffer Row;        // a decoded row with room for spread samples
  TFaxRow2DDecoder Fax;   // the previous fax row, for two-dimensional rows
  TTiffBuffer Inflated;   // the strip inflated
};
