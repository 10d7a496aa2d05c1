// The shapes of the four LZW coders. Codecs never call an LZW routine by name: they call
// whichever routine the parameters object or the global settings hold, so a replacement
// coder can be plugged in per image or for the whole program.
#pragma once

#include "platform/core/stream.h"
#include "platform/core/types.h"

// Reads one GIF image's LZW data (the minimum code size byte and the sub-blocks up to and
// including the zero terminator) from the stream position and writes Width x Height colour
// indexes, one byte each, row by row into FData. Failure leaves the stream position where
// it was on entry.
using TGIFLZWDecompFunc = void (*)(TStream& Stream, Integer Height, Integer Width,
                                   Boolean Interlaced, Byte* FData);

// Writes the minimum code size byte, the data sub-blocks and the zero terminator for
// Width x Height index bytes. BitsPerPixel is the colour table's bit count (1 to 8).
using TGIFLZWCompFunc = void (*)(TStream& Stream, Integer Height, Integer Width,
                                 Boolean Interlaced, const Byte* FData, Integer BitsPerPixel);

// Decodes the next LineSize bytes of one compressed strip per call; Id holds the decoder's
// state between calls (nullptr on the first call, which creates it). CompLen bounds every
// read of CompBuf. A call with CompBuf nullptr frees the state and answers nullptr; the
// caller then sets Id to nullptr. Answers the decoded line (valid until the next call), or
// nullptr on an error.
using TTIFFLZWDecompFunc = Byte* (*)(const Byte* CompBuf, Integer CompLen, Integer LineSize,
                                     void*& Id, Integer FillOrder);

// Compresses inputlen bytes per call into outstream as one continuing code stream; id
// holds the encoder's state between calls (nullptr on the first call). A call with indata
// nullptr ends the stream and frees the state; the caller then sets id to nullptr.
using TTIFFLZWCompFunc = void (*)(const Byte* indata, Integer inputlen, TStream& outstream,
                                  void*& id);
