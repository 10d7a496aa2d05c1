// Samples of any maximum value brought to the full range of a byte or a word, rounded to
// nearest with halves up as the netpbm tools do. Values above the maximum (damaged files)
// saturate instead of wrapping.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/types.h"

class TPnmRescale {
 public:
  // maxval is 1 to 65535; top is 255 or 65535.
  TPnmRescale(Integer maxval, Integer top) : identity_(maxval == top), top_(Word(top)) {
    if (identity_) return;
    table_.resize(size_t(std::max(maxval, 255)) + 1);
    for (size_t v = 0; v < table_.size(); ++v)
      table_[v] = Word(std::min<Int64>((Int64(v) * top + maxval / 2) / maxval, top));
  }
  bool Identity() const { return identity_; }
  Word operator()(Word v) const {
    if (identity_) return v;
    return v < table_.size() ? table_[v] : top_;
  }

 private:
  bool identity_;
  Word top_;
  std::vector<Word> table_;
};
