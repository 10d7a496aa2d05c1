#include "imageio/formats/jpeg_lossless.h"

#include <sys/stat.h>

#include <new>

#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

namespace {

// The file's bytes, or False when it cannot be opened or read.
bool ReadJpegFile(const std::string& FileName, TMemoryStream& Contents) {
  try {
    TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    Contents.LoadFromStream(file);
    Contents.Seek(0, soBeginning);
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

bool TransformFileInto(const std::string& InFileName, const std::string& OutFileName, Integer Transform,
                       bool ForceGrayscale, Integer CopyMarkers, TRect CropRect, bool UpdateExif) {
  try {
    TMemoryStream input, output;
    if (!ReadJpegFile(InFileName, input)) return false;
    // The transformed file is about as large as the source; its standard Huffman tables
    // can make it a little larger than a source whose tables were fitted to it.
    output.Reserve(input.Size() + input.Size() / 4 + 65536);
    return TransformJpegStreamLossless(input, output, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif) &&
           ReplaceFileContents(OutFileName, output.Memory(), size_t(output.Size())) == 0;
  } catch (const std::bad_alloc&) {
    // A file too large to hold in memory twice.
    return false;
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool TransformJpegStreamLossless(TStream& InStream, TStream& OutStream, Integer Transform, bool ForceGrayscale,
                                 Integer CopyMarkers, TRect CropRect, bool UpdateExif) {
  TAbortFlag failed{false};
  TProgressRec progress;
  progress.Aborting = &failed;
  try {
    TransformJpeg(InStream, OutStream, progress, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif);
  } catch (const Exception&) {
    // A stream that fails or a damaged EXIF block met in the refresh.
    failed = true;
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  return !failed;
}

bool TransformJpegFileLossless(const std::string& InFileName, const std::string& OutFileName, Integer Transform,
                               bool ForceGrayscale, Integer CopyMarkers, TRect CropRect, bool UpdateExif) {
  // Writing the output over the input would destroy the only copy if anything went wrong
  // between the two; the in-place form is there for that.
  if (SameFile(InFileName, OutFileName)) return false;
  return TransformFileInto(InFileName, OutFileName, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif);
}

bool TransformJpegFileInPlace(const std::string& FileName, Integer Transform, bool ForceGrayscale,
                              Integer CopyMarkers, TRect CropRect, bool UpdateExif) {
  return TransformFileInto(FileName, FileName, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif);
}
