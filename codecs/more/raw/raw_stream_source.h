// Presents a TStream to the RAW decoders as their input: position 0 is where the stream
// stood when the source was made, and every read is buffered.
#pragma once

#include <libraw/libraw_datastream.h>

#include <functional>
#include <vector>

#include "platform/core/stream.h"

class TRawStreamSource final : public LibRaw_abstract_datastream {
 public:
  explicit TRawStreamSource(TStream& stream) : buffered_(stream, 8192, true) {}

  int valid() override { return 1; }
  int read(void* ptr, size_t size, size_t nmemb) override;
  // Called before reads until it answers True.
  std::function<bool()> BeforeRead;
  int seek(INT64 offset, int whence) override;
  INT64 tell() override { return buffered_.Position(); }
  INT64 size() override { return buffered_.Size(); }
  int get_char() override;
  char* gets(char* str, int size) override;
  int scanf_one(const char* format, void* value) override;
  int eof() override { return buffered_.Position() >= buffered_.Size(); }
  // The decoders' JPEG 2000 path is not offered.
  void* make_jas_stream() override { return nullptr; }

  // Once set, each page of kPageBytes the decoders read from is marked in it: what they found
  // follows from those bytes and the input's length alone.
  static constexpr Int64 kPageBytes = 4096;
  void RecordPagesRead(std::vector<bool>* Pages) { pages_read_ = Pages; }
  // Once set, only the pages marked in it hold the input's bytes: a read of any other stops
  // the decoders' work at once, as a read error, and MissedPage tells it.
  void RestrictToPages(const std::vector<bool>* Present) { present_ = Present; }
  bool MissedPage() const { return missed_page_; }
  Int64 MissedAt() const { return missed_at_; }

 private:
  void CheckPresent(Int64 at, Int64 bytes);
  void MarkRead(Int64 at, Int64 bytes);
  TPxBufferedReadStream buffered_;
  std::vector<bool>* pages_read_ = nullptr;
  const std::vector<bool>* present_ = nullptr;
  bool missed_page_ = false;
  Int64 missed_at_ = -1;
};
