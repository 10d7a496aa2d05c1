// Sequential DCT JPEG with Huffman coding at 8 or 12 bits a sample (the extended process
// DICOM uses for 12-bit images, which the system's JPEG library cannot decode): one or
// three components with any whole sampling factors, interleaved or one component a scan.
#pragma once

#include <string>

#include "codecs/more/dicom/dicom_jpeg_stream.h"

// Decodes Data into Image (Precision bits a sample). YccToRgb: three components are YCbCr
// and come out as RGB. Answers False with Why for damaged or unsupported data (progressive,
// arithmetic-coded, lossless or hierarchical frames); never reads past Data. MaxSamples
// bounds the image the frame header may declare (the caller's allocation budget).
bool DecodeExtendedJpeg(const Byte* Data, size_t Size, Int64 MaxSamples, bool YccToRgb, TJpegSamples& Image,
                        std::string& Why);
