// Decoding one large sequential JPEG on several processors at once. Huffman decoding cannot
// be split without restart markers, but it is the small part of the work: each band's own
// decompression skips (entropy-decodes only) the rows above it and fully decodes its own,
// so the whole picture is ready after about one Huffman pass plus a share of the rest. The
// library's skipping gives the very rows a whole decode gives, so the pixels are the same.
#pragma once

#include <cstddef>

#include "codecs/photo/jpeg/jpeg_lib.h"
#include "codecs/photo/jpeg/jpeg_reader.h"

#include "imageio/params/progress.h"

// Counts the full decodes running in the process: bands pay only while the processors are
// otherwise idle, not when save threads or thumbnail workers already keep them busy.
class TJpegDecodeCount {
 public:
  TJpegDecodeCount();
  ~TJpegDecodeCount();
  TJpegDecodeCount(const TJpegDecodeCount&) = delete;
  TJpegDecodeCount& operator=(const TJpegDecodeCount&) = delete;
  // Whether this is the only decode running.
  bool Alone() const { return alone_; }

 private:
  bool alone_;
};

// Into how many bands a decode started on Main, writing into Target, is worth splitting; 0
// when not at all. Worth it for a sequential Huffman-coded image of a megapixel or more
// whose rows land in place, read whole, while processors are idle. Tests may force it.
int JpegBandsFor(const jpeg_decompress_struct& Main, const TJpegRowTarget& Target, Integer MaxRows, bool Alone);

// Decodes every row of the image in Data (the JPEG from its SOI on) into Target in Bands bands,
// with the decoding parameters of Main (already started, no row read). Answers True when
// every row landed without a warning or error; Consumed then tells how many bytes of Data
// the decoding read. False when a band met anything unusual (a damaged file, a warning, the
// abort flag): rows may have been written, and the caller decodes the ordinary way, which
// reports what it finds as usual.
bool ReadJpegRowsInBands(const jpeg_decompress_struct& Main, const Byte* Data, size_t Size,
                         const TJpegRowTarget& Target, int Bands, TProgressRec& Progress, size_t& Consumed);

// For tests and benchmarks: -1 lets JpegBandsFor decide, 0 never splits, n > 0 splits into
// n bands whenever the image allows it at all.
void SetJpegDecodeBands(int Bands);
// How many decodes of this process ended by bands.
Integer JpegBandedDecodes();
