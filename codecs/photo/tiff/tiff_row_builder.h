// The coded rows of a TIFF page: each row of the image turned into the samples the page's
// tags describe (bit packing, sample order, CMYK inks, Lab, palette indexes, predictor).
#pragma once

#include <vector>

#include "codecs/photo/tiff/tiff_writer_options.h"
#include "platform/pximage/global_settings.h"

class TTiffRowBuilder {
 public:
  TTiffRowBuilder(const TPxBitmap& W, const TTIFFWriterOptions& Options);

  // Bytes of one coded row.
  Integer RowBytes() const { return fRowBytes; }
  // Row y of the page, valid until the next call.
  const Byte* Row(int y);

 private:
  void PackLowBits(const Byte* values, Byte* out) const;
  void PutWordsLE(const Word* values, int count, Byte* out) const;
  const Byte* RgbRow(const Byte* bgr, int y);
  const Byte* GrayRow(const Byte* bgr);

  const TPxBitmap& fW;
  const TTIFFWriterOptions& fOptions;
  Integer fWidth;
  Integer fRowBytes;
  TPxConvertColorFunction fConvert;
  std::vector<Byte> fRow;
  std::vector<Byte> fTemp;
};
