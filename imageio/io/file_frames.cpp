/*
 * Counts or removes the images inside a file by passing its name, or a stream opened on it, to the
 * codec of its format. CountFileFrames picks the codec from the extension alone and never looks at
 * the content to choose it. Failures differ by format: the GIF count turns exceptions into 0,
 * while the stream-based counts let them through.
 */
#include "imageio/io/file_frames.h"

#include "codecs/more/dicom/dicom.h"
#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/ico/ico.h"
#include "codecs/more/pcx/pcx.h"
#include "codecs/photo/gif/gif.h"
#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/tiff/tiff_delete.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/hdphoto_available.h"
#include "imagebase/registry/registry.h"
#include "imagebase/registry/registry_name_extension.h"
#include "platform/core/stream.h"

namespace {

// Other programs may read the file during the count but not write to it. The stream closes on
// return and also when count raises.
template <class Count>
Integer CountInFile(const std::string& file_name, Count count) {
  TPxWideFileStream file(file_name, fmOpenRead | fmShareDenyWrite);
  return count(file);
}

}  // namespace

Integer CountTiffFileFrames(const std::string& FileName) { return CountInFile(FileName, CountTiffFrames); }
Integer CountDcxFileFrames(const std::string& FileName) { return CountInFile(FileName, CountDcxFrames); }
Integer CountIcoFileFrames(const std::string& FileName) { return CountInFile(FileName, CountIcoFrames); }

Integer CountGifFileFrames(const std::string& FileName) {
  try {
    // Index -1 with False makes the walk count only; deletion uses the same walk with a real index
    // and True.
    return WalkGifFrames(FileName, -1, false);
  } catch (...) {
    return 0;
  }
}

Integer DeleteTiffFileFrame(const std::string& FileName, Integer Index) {
  return DeleteTiffFileFrames(FileName, {Index});
}

Integer DeleteGifFileFrame(const std::string& FileName, Integer Index) { return WalkGifFrames(FileName, Index, true); }

Integer FileTypeFromExtension(std::string_view Ext) {
  const TPxFileFormatInfo* info = FindFormatByExtension(Ext);
  return info ? info->FileType : ftUnknown;
}

Integer CountFileFrames(const std::string& FileName) {
  const Integer type = FileTypeFromExtension(FileNameExtension(FileName));
  switch (type) {
    case ftUnknown:
    case ftAVI: return 0;
    case ftTIFF: return CountTiffFileFrames(FileName);
    case ftGIF: return CountGifFileFrames(FileName);
    case ftICO: return CountIcoFileFrames(FileName);
    case ftDCX: return CountDcxFileFrames(FileName);
    case ftDICOM: return CountDicomFileFrames(FileName);
    // Without WIC the file is not opened and counts 0.
    case ftHDPhoto: return IsWicAvailable() ? CountHdPhotoFileFrames(FileName) : 0;
    // The file is not touched here, so even a missing "a.png" counts 1.
    default: return 1;
  }
}
