// Lossless JPEG (the predictive process of the JPEG standard, Huffman coded), as DICOM
// stores it: one component of 2 to 16 bits, or three of up to 8 bits.
#pragma once

#include <string>
#include <vector>

#include "platform/core/types.h"

struct TLosslessJpegImage {
  int Width = 0;
  int Height = 0;
  int Components = 0;
  int Precision = 0;
  // Samples row after row, components interleaved.
  std::vector<Word> Samples;
};

// Decodes Data. Answers False with Why set for damaged or unsupported data; never reads
// past Data or writes past the samples the frame header declares. MaxSamples bounds the
// image the header may declare (the caller's allocation budget).
bool DecodeLosslessJpeg(const Byte* Data, size_t Size, Int64 MaxSamples, TLosslessJpegImage& Image,
                        std::string& Why);
