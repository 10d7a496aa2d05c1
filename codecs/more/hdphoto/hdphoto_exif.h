// The EXIF fields of an image's parameters as the encoder writes them into the file's own
// directory: the camera's texts as its descriptive metadata, the EXIF and GPS directories as
// blocks of their own.
//
// The encoder does not write the texts that fit their entries when no text needs room of its
// own (see Apply); such a file is written into memory first, and Finish puts its directory
// right before anything reaches the output.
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
  // The encoder's file must pass through Finish before it is written out.
  bool NeedsFinish() const { return placeholder_; }
  // Puts the encoder's whole file right in File: the placeholder's entry out of its
  // directory. False with why when the file is not as the encoder lays it out.
  bool Finish(std::vector<Byte>& File, std::string& why) const;

  // The directory at offset of a little-endian TIFF structure, standing alone: at offset 0 of
  // its own buffer, its values after it, every offset counting from the buffer's start (the
  // form the encoder relocates into the file). Entries that point at further directories are
  // left out. Empty when the directory lies outside the data.
  static std::vector<Byte> StandaloneDirectory(const std::vector<Byte>& Tiff, Cardinal Offset);

 private:
  bool present_ = false;
  bool placeholder_ = false;
  std::vector<Byte> exif_, gps_;
  // Texts the descriptive metadata points at, kept while the encoder may read them.
  std::string description_, make_, model_, software_, date_time_, artist_, copyright_, placeholder_text_;
};
