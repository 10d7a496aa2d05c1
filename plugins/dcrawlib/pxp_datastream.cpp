#include "plugins/dcrawlib/pxp_datastream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codecs/more/raw/raw_text_reads.h"

namespace {
constexpr int64_t kBufferSize = 1 << 16;
}

TPxpDatastream::TPxpDatastream(const TPxpStreamCallbacks& callbacks) : cb_(callbacks), buffer_(kBufferSize) {
  // Position 0 is where the host's stream stood when the decoders were handed it.
  base_ = uint32_t(cb_.PositionGet(cb_.UserData));
  size_ = std::max<int64_t>(int64_t(uint32_t(cb_.Length(cb_.UserData))) - base_, 0);
}

bool TPxpDatastream::Fill() {
  if (pos_ >= size_ || base_ + pos_ > INT32_MAX) return false;
  cb_.PositionSet(int32_t(base_ + pos_), cb_.UserData);
  const int32_t got = cb_.Read(buffer_.data(), int32_t(std::min<int64_t>(kBufferSize, size_ - pos_)), cb_.UserData);
  buf_start_ = pos_;
  buf_len_ = std::max<int32_t>(got, 0);
  return buf_len_ > 0;
}

int TPxpDatastream::read(void* ptr, size_t size, size_t nmemb) {
  if (BeforeRead && BeforeRead()) BeforeRead = nullptr;
  if (size == 0 || nmemb == 0 || nmemb > size_t(INT64_MAX) / size) return 0;
  auto* out = static_cast<uint8_t*>(ptr);
  int64_t want = int64_t(size * nmemb), done = 0;
  while (want > 0) {
    int64_t offset = pos_ - buf_start_;
    if (offset < 0 || offset >= buf_len_) {
      if (!Fill()) break;
      offset = 0;
    }
    const int64_t n = std::min(want, buf_len_ - offset);
    std::memcpy(out + done, buffer_.data() + offset, size_t(n));
    done += n;
    want -= n;
    pos_ += n;
  }
  return int(size_t(done) / size);
}

int TPxpDatastream::seek(INT64 offset, int whence) {
  int64_t target = offset;
  if (whence == SEEK_CUR) target = pos_ + offset;
  else if (whence == SEEK_END) target = size_ + offset;
  else if (whence != SEEK_SET) return -1;
  if (target < 0) return -1;
  pos_ = std::min<int64_t>(target, size_);
  return 0;
}

int TPxpDatastream::get_char() {
  uint8_t b = 0;
  return read(&b, 1, 1) == 1 ? int(b) : -1;
}

char* TPxpDatastream::gets(char* str, int size) {
  return RawReadLine([this] { return get_char(); }, str, size);
}

int TPxpDatastream::scanf_one(const char* format, void* value) {
  return RawScanOne([this] { return get_char(); }, format, value);
}
