#include "codecs/more/raw/raw_stream_source.h"

#include <cstdio>

#include "codecs/more/raw/raw_text_reads.h"

int TRawStreamSource::read(void* ptr, size_t size, size_t nmemb) {
  if (BeforeRead && BeforeRead()) BeforeRead = nullptr;
  if (size == 0 || nmemb == 0) return 0;
  if (nmemb > size_t(INT64_MAX) / size) return 0;
  const Int64 got = buffered_.Read(ptr, Int64(size * nmemb));
  return got <= 0 ? 0 : int(size_t(got) / size);
}

int TRawStreamSource::seek(INT64 offset, int whence) {
  TSeekOrigin origin = soBeginning;
  if (whence == SEEK_CUR) origin = soCurrent;
  else if (whence == SEEK_END) origin = soEnd;
  else if (whence != SEEK_SET) return -1;
  // The decoders never look past the end; a seek there is clamped as for their own files.
  const Int64 target = buffered_.Seek(offset, origin);
  if (target < 0) return -1;
  if (target > buffered_.Size()) buffered_.Seek(buffered_.Size(), soBeginning);
  return 0;
}

int TRawStreamSource::get_char() {
  Byte b = 0;
  return buffered_.ReadByte(b) ? int(b) : -1;
}

char* TRawStreamSource::gets(char* str, int size) {
  return RawReadLine([this] { return get_char(); }, str, size);
}

int TRawStreamSource::scanf_one(const char* format, void* value) {
  return RawScanOne([this] { return get_char(); }, format, value);
}
