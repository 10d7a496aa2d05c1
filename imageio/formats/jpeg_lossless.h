// Turning, mirroring or cropping a JPEG file without decoding it, from stream to stream,
// from file to file, and in place. They run on the calling thread and touch no shared
// state. A file is only ever replaced whole: the new file is written beside it, flushed and
// renamed over it, so a failure, a full disk or a crash leaves the old file as it was.
#pragma once

#include <string>

#include "codecs/photo/jpeg/jpeg_transform.h"
#include "platform/core/rect.h"
#include "platform/core/stream.h"

// Transform, ForceGrayscale, CopyMarkers, CropRect and UpdateExif as TransformJpeg takes
// them. True on success; a failure answers False and raises nothing, the output stream's
// content then undefined. Where Reason is given, a failure puts there why, in words for the
// user.
bool TransformJpegStreamLossless(TStream& InStream, TStream& OutStream, Integer Transform, bool ForceGrayscale,
                                 Integer CopyMarkers, TRect CropRect, bool UpdateExif, std::string* Reason = nullptr);
// Reads InFileName and replaces (or creates) OutFileName with the transformed file. The
// same file on both sides (also through another name) is refused: use the in-place form.
// False, the output file as it was, on any failure.
bool TransformJpegFileLossless(const std::string& InFileName, const std::string& OutFileName, Integer Transform,
                               bool ForceGrayscale, Integer CopyMarkers, TRect CropRect, bool UpdateExif);
// Replaces FileName by its transformed self. False, the file as it was, on any failure, and
// why in Reason where it is given.
bool TransformJpegFileInPlace(const std::string& FileName, Integer Transform, bool ForceGrayscale,
                              Integer CopyMarkers, TRect CropRect, bool UpdateExif, std::string* Reason = nullptr);
