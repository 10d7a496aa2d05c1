#include "imageio/formats/jpeg_lossless.h"

#include <sys/stat.h>

#include <cstring>
#include <new>

#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

namespace {

// Answers False after putting Why in Reason, where one is given.
bool Failed(std::string* Reason, const std::string& Why) {
  if (Reason) *Reason = Why;
  return false;
}

// The file's bytes, or False when it cannot be opened or read.
bool ReadJpegFile(const std::string& FileName, TMemoryStream& Contents, std::string* Reason) {
  try {
    TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    Contents.LoadFromStream(file);
    Contents.Seek(0, soBeginning);
    return true;
  } catch (const EStreamError& e) {
    return Failed(Reason, e.Message());
  }
}

bool TransformFileInto(const std::string& InFileName, const std::string& OutFileName, Integer Transform,
                       bool ForceGrayscale, Integer CopyMarkers, TRect CropRect, bool UpdateExif,
                       std::string* Reason) {
  try {
    TMemoryStream input, output;
    if (!ReadJpegFile(InFileName, input, Reason)) return false;
    // The transformed file is about as large as the source; its standard Huffman tables
    // can make it a little larger than a source whose tables were fitted to it.
    output.Reserve(input.Size() + input.Size() / 4 + 65536);
    if (!TransformJpegStreamLossless(input, output, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif,
                                     Reason))
      return false;
    if (const int error = ReplaceFileContents(OutFileName, output.Memory(), size_t(output.Size())))
      return Failed(Reason, "Cannot create file \"" + OutFileName + "\". " + std::strerror(error));
    return true;
  } catch (const std::bad_alloc&) {
    // A file too large to hold in memory twice.
    return Failed(Reason, "There is not enough memory to hold the file twice.");
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool TransformJpegStreamLossless(TStream& InStream, TStream& OutStream, Integer Transform, bool ForceGrayscale,
                                 Integer CopyMarkers, TRect CropRect, bool UpdateExif, std::string* Reason) {
  TAbortFlag failed{false};
  TFailureReason why;
  TProgressRec progress;
  progress.Aborting = &failed;
  progress.Reason = &why;
  try {
    TransformJpeg(InStream, OutStream, progress, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif);
  } catch (const Exception& e) {
    // A stream that fails or a damaged EXIF block met in the refresh.
    progress.Fail(e.Message());
  } catch (const std::bad_alloc&) {
    progress.Fail("JPEG: there is not enough memory for the picture's coefficients");
  }
  if (!failed) return true;
  const std::string text = why.Text();
  return Failed(Reason, text.empty() ? "JPEG: the picture could not be transformed" : text);
}

bool TransformJpegFileLossless(const std::string& InFileName, const std::string& OutFileName, Integer Transform,
                               bool ForceGrayscale, Integer CopyMarkers, TRect CropRect, bool UpdateExif) {
  // Writing the output over the input would destroy the only copy if anything went wrong
  // between the two; the in-place form is there for that.
  if (SameFile(InFileName, OutFileName)) return false;
  return TransformFileInto(InFileName, OutFileName, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif,
                           nullptr);
}

bool TransformJpegFileInPlace(const std::string& FileName, Integer Transform, bool ForceGrayscale,
                              Integer CopyMarkers, TRect CropRect, bool UpdateExif, std::string* Reason) {
  return TransformFileInto(FileName, FileName, Transform, ForceGrayscale, CopyMarkers, CropRect, UpdateExif, Reason);
}
