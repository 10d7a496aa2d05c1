// The EXIF fields of an image's parameters as the encoder writes them into the file's own
// directory: the camera's texts as its descriptive metadata, the EXIF and GPS directories as
// blocks of their own.
#pragma once

#include <string>
#include <vector>

#include "codecs/more/hdphoto/hdphoto_jxr.h"

class THdpMetadata {
 public:
  // Nothing is written for parameters without EXIF data.
  explicit THdpMetadata(TIOParamsVals& IOParams);
  // Hands everything to the encoder before its header is written; false with why when the
  // library refuses any of it.
  bool Apply(PKImageEncode* Encoder, std::string& why);

  // The directory at offset of a little-endian TIFF structure, standing alone: at offset 0 of
  // its own buffer, its values after it, every offset counting from the buffer's start (the
  // form the encoder relocates into the file). Entries that point at further directories are
  // left out. Empty when the directory lies outside the data.
  static std::vector<Byte> StandaloneDirectory(const std::vector<Byte>& Tiff, Cardinal Offset);

 private:
  bool present_ = false;
  std::vector<Byte> exif_, gps_;
  // Texts the descriptive metadata points at, kept while the encoder may read them.
  std::string description_, make_, model_, software_, date_time_, artist_, copyright_;
};
