// One strip or tile of a TIFF page, decoded a row at a time: the compression undone, then
// sub-byte samples spread to one byte each (grey levels scaled to the full byte range).
#pragma once

#include <memory>
#include <vector>

#include "codecs/photo/tiff/tiff_buffer.h"
#include "codecs/photo/tiff/tiff_vars.h"
#include "platform/core/types.h"

// Bytes of one coded row of Samples samples, as the page's bit depth packs them.
size_t TiffCodedRowBytes(const TTIFFVars& Vars, Int64 Samples);
// Bytes one sample occupies in a decoded row: 2 for 9 to 16 bits, else 1. 1-bit and 12-bit
// rows stay packed.
Integer TiffDecodedSampleBytes(Integer BitsPerSample);
// Whether the decoder can undo this compression (JPEG strips go to the JPEG reader).
bool TiffRowCompressionKnown(Word Compression);

class TTiffRowDecoder {
 public:
  // Scratch: the strip's bytes in its Data (changed in place), and room for the rest.
  // Samples: samples in one row. Width: pixels in one row (for the fax decoders). RowBytes:
  // the coded row's bytes. Rows: the rows the strip holds.
  TTiffRowDecoder(const TTIFFVars& Vars, TTiffStripScratch& Scratch, Int64 Samples, Integer Width,
                  size_t RowBytes, Integer Rows);
  ~TTiffRowDecoder();
  TTiffRowDecoder(const TTiffRowDecoder&) = delete;
  TTiffRowDecoder& operator=(const TTiffRowDecoder&) = delete;

  // The next row, valid until the next call; the caller may change it in place. nullptr
  // when the row cannot be decoded (the LZW data went wrong).
  Byte* Next();
  // Whether every byte of the strip has been used (for bilevel pages: later rows stay as
  // they are).
  bool InputUsedUp() const;

 private:
  Byte* Decompress();
  void Expand(Byte* row);
  Byte* InflateRow();
  Byte* PackBitsRow();

  const TTIFFVars& v_;
  TTiffStripScratch& scratch_;
  Byte* data_;
  size_t size_;
  Int64 samples_;
  Integer width_;
  size_t row_bytes_;
  Integer rows_;
  size_t pos_ = 0;          // bytes of data_ used (uncompressed, MH, PackBits)
  Integer bit_pos_ = 0;     // bits of data_ used (Group 3 and 4)
  Byte* row_;        // a decoded row with room for spread samples
  void* lzw_ = nullptr;
  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
};
