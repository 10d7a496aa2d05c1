#include "codecs/more/raw/raw_stream_source.h"

#include <libraw/libraw_const.h>

#include <algorithm>
#include <cstdio>

#include "codecs/more/raw/raw_text_reads.h"

int TRawStreamSource::read(void* ptr, size_t size, size_t nmemb) {
  if (BeforeRead && BeforeRead()) BeforeRead = nullptr;
  if (size == 0 || nmemb == 0) return 0;
  if (nmemb > size_t(INT64_MAX) / size) return 0;
  const Int64 at = buffered_.Position();
  CheckPresent(at, Int64(size * nmemb));
  const Int64 got = buffered_.Read(ptr, Int64(size * nmemb));
  MarkRead(at, got);
  return got <= 0 ? 0 : int(size_t(got) / size);
}

int TRawStreamSource::seek(INT64 offset, int whence) {
  TSeekOrigin origin = soBeginning;
  if (whence == SEEK_CUR) origin = soCurrent;
  else if (whence == SEEK_END) origin = soEnd;
  else if (whence != SEEK_SET) return -1;
  // As on the decoders' own file input, a position past the end stands (reads there give
  // nothing): they tell a value that lies far beyond the file by the position they reach,
  // and skip it, where a position held at the end would have them read it.
  return buffered_.Seek(offset, origin) < 0 ? -1 : 0;
}

int TRawStreamSource::get_char() {
  Byte b = 0;
  // The decoders read text a byte at a time: the position is asked only when it is kept.
  if (!pages_read_ && !present_) return buffered_.ReadByte(b) ? int(b) : -1;
  const Int64 at = buffered_.Position();
  CheckPresent(at, 1);
  if (!buffered_.ReadByte(b)) return -1;
  MarkRead(at, 1);
  return int(b);
}

void TRawStreamSource::CheckPresent(Int64 at, Int64 bytes) {
  // Only what the input holds is read: nothing past its end.
  if (!present_ || at >= buffered_.Size()) return;
  const Int64 end = at + std::min(bytes, std::max<Int64>(buffered_.Size() - at, 0));
  for (Int64 page = at / kPageBytes; page * kPageBytes < end; ++page) {
    if (size_t(page) < present_->size() && (*present_)[size_t(page)]) continue;
    missed_page_ = true;
    missed_at_ = std::max(at, page * kPageBytes);
    // The decoders stop on this as on their own read errors.
    throw LIBRAW_EXCEPTION_IO_EOF;
  }
}

void TRawStreamSource::MarkRead(Int64 at, Int64 bytes) {
  if (!pages_read_ || bytes <= 0) return;
  const Int64 last = (at + bytes - 1) / kPageBytes;
  if (size_t(last) >= pages_read_->size()) pages_read_->resize(size_t(last) + 1);
  for (Int64 page = at / kPageBytes; page <= last; ++page) (*pages_read_)[size_t(page)] = true;
}

char* TRawStreamSource::gets(char* str, int size) {
  return RawReadLine([this] { return get_char(); }, str, size);
}

int TRawStreamSource::scanf_one(const char* format, void* value) {
  return RawScanOne([this] { return get_char(); }, format, value);
}
