// Lossless JPEG (the predictive process of the JPEG standard, Huffman coded), as DICOM
// stores it: one component of 2 to 16 bits, or three of up to 8 bits.
#pragma once

#include <string>

#include "codecs/more/dicom/dicom_jpeg_stream.h"

// Decodes Data. Answers False with Why set for damaged or unsupported data; never reads
// past Data or writes past the samples the frame header declares. MaxSamples bounds the
// image the header may declare (the caller's allocation budget).
bool DecodeLosslessJpeg(const Byte* Data, size_t Size, Int64 MaxSamples, TJpegSamples& Image,
                        std::string& Why);
