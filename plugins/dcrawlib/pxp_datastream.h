// The host's stream, reached through the plug-in interface's callbacks, as the RAW decoders'
// input. Reads go through a buffer of our own: the decoders read many small pieces, and each
// callback crosses into the host.
#pragma once

#include <libraw/libraw_datastream.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "imageio/plugins/pxp_interface.h"

struct TPxpStreamCallbacks {
  TPXP_Read Read = nullptr;
  TPXP_PositionSet PositionSet = nullptr;
  TPXP_PositionGet PositionGet = nullptr;
  TPXP_Length Length = nullptr;
  void* UserData = nullptr;
};

class TPxpDatastream final : public LibRaw_abstract_datastream {
 public:
  explicit TPxpDatastream(const TPxpStreamCallbacks& callbacks);

  int valid() override { return 1; }
  int read(void* ptr, size_t size, size_t nmemb) override;
  // Called before reads until it answers True.
  std::function<bool()> BeforeRead;
  int seek(INT64 offset, int whence) override;
  INT64 tell() override { return pos_; }
  INT64 size() override { return size_; }
  int get_char() override;
  char* gets(char* str, int size) override;
  int scanf_one(const char* format, void* value) override;
  int eof() override { return pos_ >= size_; }
  void* make_jas_stream() override { return nullptr; }

 private:
  bool Fill();
  TPxpStreamCallbacks cb_;
  int64_t base_ = 0;       // the host stream's position of our position 0
  int64_t size_ = 0;
  int64_t pos_ = 0;        // our position
  int64_t buf_start_ = 0;  // stream position of buffer_[0]
  int64_t buf_len_ = 0;
  std::vector<uint8_t> buffer_;
};
