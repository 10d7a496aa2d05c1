// GIF files: one frame read into a container, a one-frame file written from one, frames
// inserted into and removed from an existing file, and the header rewrite that animations
// need (version 89a, logical screen size, loop count).
//
// The pixel data is coded by the LZW routines held in the parameters object, or by the
// global defaults when the parameters hold none. Every routine may run on several threads
// at once on different streams.
#pragma once

#include <memory>
#include <string>

#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

// Reads the frame GIF_ImageIndex of the GIF at the stream's position into Bitmap and fills
// the GIF fields of IOParams. FrameCounter receives the number of image descriptors in the
// whole stream. Preview fills the parameters and colour map without decoding pixels.
// AlphaMask (created here when empty) receives the frame's transparency; it is reset when
// every pixel is opaque or IgnoreTransparency is set. Failure sets the abort flag.
void DecodeGif(TStream& Stream, TPxBitmap& Bitmap, Integer& FrameCounter, TIOParamsVals& IOParams,
               TProgressRec& Progress, Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask,
               Boolean IgnoreTransparency);

// Writes Bitmap as a one-frame GIF. An alpha channel reserves the last table entry for
// transparency. GIF_Comments go into one comment extension, each split into sub-blocks of
// at most 255 bytes; empty comments are left out. Failure sets the abort flag.
void EncodeGif(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// Rewrites the GIF that starts at the stream's position with Bitmap as a new frame at
// GIF_ImageIndex. Answers the number of frames counted (the new one included), 0 when the
// stream holds no GIF. On failure the abort flag is set and the stream is left unchanged.
Integer InsertGifFrameStream(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                             TProgressRec& Progress);
// The same on a file opened for reading and writing; file-system exceptions propagate.
Integer InsertGifFrame(const std::string& FileName, TPxBitmap& Bitmap, TIOParamsVals& IOParams,
                       TProgressRec& Progress);

// Delete False: answers the number of frames (Index is then unused, callers pass -1).
// Delete True: removes frame Index (from 0) with its graphic control extension and answers
// the number of frames left. A file that is not a GIF answers 0 and is left alone.
// File-system exceptions propagate.
Integer WalkGifFrames(const std::string& FileName, Integer Index, Boolean Delete);

// Sets the version to 89a, enlarges the logical screen to at least MinWidth x MinHeight and
// writes the loop-count block after the global table, replacing any loop block found in
// front of the first image. A file that is not a GIF is left alone.
void UpdateGifFileHeader(const std::string& FileName, Word LoopCount, Integer MinWidth,
                         Integer MinHeight);
