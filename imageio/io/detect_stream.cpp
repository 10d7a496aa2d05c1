// The ordered tests of content detection. Order matters twice over: cheap tests with exact
// signatures run first, and weak tests (Targa has no signature at all) run only after the
// formats that would otherwise be mistaken for them. The first match ends the search.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "codecs/more/bmp/metafile_detect.h"
#include "codecs/more/dicom/dicom_detect.h"
#include "codecs/more/ico/ico_detect.h"
#include "codecs/more/jpeg2000/jpeg2000_detect.h"
#include "codecs/more/pcx/dcx_detect.h"
#include "codecs/more/pnm/pxm_detect.h"
#include "codecs/more/raw/raw_detect.h"
#include "codecs/more/tga/tga_detect.h"
#include "codecs/photo/jpeg/jpeg_detect.h"
#include "codecs/photo/png/png_detect.h"
#include "codecs/photo/psd/psd_detect.h"
#include "codecs/photo/tiff/tiff_detect.h"
#include "codecs/common/signature_probe.h"
#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"

namespace {

// A tag of the 12-byte header that the I/O object's stream savers may put in front of the
// image data: the text of the first bytes up to the first NUL.
bool HasTag(const Byte* head, size_t tag_bytes, std::string_view tag) {
  const auto* text = reinterpret_cast<const char*>(head);
  return std::string_view(text, strnlen(text, tag_bytes)) == tag;
}

// Stream-header tags and the signatures that need only the first few bytes. Each size
// condition is strict: the stream must be longer than what its test reads.
Integer DetectByHeader(const Byte* head, Int64 n) {
  if (n > 12 && HasTag(head, 5, "JFIF")) return ftJPEG;
  if (n > 13 && std::memcmp(head, "GIF", 3) == 0) return ftGIF;
  if (n > 12 && HasTag(head, 5, "PCX2")) return ftPCX;
  if (n > 4 && HasTag(head, 4, "PCX")) return ftPCX;
  if (n > 14 && PeekLE16(head) == 0x4D42) return ftBMP;
  if (n > 128 && head[0] == 0x0A && head[1] <= 5) return ftPCX;
  if (n > 12 && HasTag(head, 5, "TIFF")) return ftTIFF;
  return ftUnknown;
}

struct TCodecTest {
  bool (*Test)(TStream& stream, Int64 n);
  Integer FileType;
};

// The vector-object and layer files of the platform view have no reader in this library,
// so nothing is tested for them.
constexpr std::array<TCodecTest, 15> kCodecTests{{
    {[](TStream& s, Int64) { return IsHdPhotoStream(s); }, ftHDPhoto},
    {[](TStream& s, Int64) { return IsTiffStream(s) && !IsRawTiffStream(s); }, ftTIFF},
    {[](TStream& s, Int64 n) { return n > 8 && IsPngStream(s); }, ftPNG},
    {[](TStream& s, Int64) { return IsDicomStream(s); }, ftDICOM},
    {[](TStream& s, Int64) { return IsIcoStream(s); }, ftICO},
    {[](TStream& s, Int64) { return IsCurStream(s); }, ftCUR},
    {[](TStream& s, Int64) { return IsTargaStream(s); }, ftTGA},
    {[](TStream& s, Int64) { return IsPxmStream(s); }, ftPXM},
    {[](TStream& s, Int64) { return IsJp2Stream(s); }, ftJP2},
    {[](TStream& s, Int64) { return IsJ2kStream(s); }, ftJ2K},
    {[](TStream& s, Int64) { return IsAviStream(s); }, ftAVI},
    {[](TStream& s, Int64) { return IsDcxStream(s); }, ftDCX},
    {[](TStream& s, Int64) { return IsWmfStream(s); }, ftWMF},
    {[](TStream& s, Int64) { return IsEmfStream(s); }, ftEMF},
    {[](TStream& s, Int64) { return IsPhotoshopStream(s); }, ftPSD},
}};

// Plug-in formats answer through their own tests; built-in records carry the marker, which
// answers False.
Integer DetectByRegistry(TStream& stream, Int64 start) {
  for (const auto& info : FileFormats()) {
    if (!info->TryFunction) continue;
    stream.Seek(start, soBeginning);
    if (info->TryFunction(stream, info->FileType)) return info->FileType;
  }
  return ftUnknown;
}

Integer DetectFrom(TSignatureProbe& probe, TStream& stream) {
  const Int64 n = probe.Available();
  Byte head[16] = {};
  if (!probe.ReadAt(0, head, std::min<Int64>(n, sizeof head))) return ftUnknown;
  if (const Integer type = DetectByHeader(head, n)) return type;
  // Every test starts at the position detection was called at.
  const Int64 start = probe.Start();
  for (const TCodecTest& test : kCodecTests) {
    stream.Seek(start, soBeginning);
    if (test.Test(stream, n)) return test.FileType;
  }
  // A JPEG without stream header is found only after every other built-in test failed.
  stream.Seek(start, soBeginning);
  if (IsJpegStream(stream, true) >= 0) return ftJPEG;
  if (const Integer type = DetectByRegistry(stream, start)) return type;
  stream.Seek(start, soBeginning);
  return IsCameraRawStream(stream) ? ftCameraRAW : ftUnknown;
}

}  // namespace

Integer DetectStreamFileType(TStream& Stream) {
  try {
    TSignatureProbe probe(Stream);
    try {
      return DetectFrom(probe, Stream);
    } catch (...) {
      // A failing read ends the search with nothing found; the probe puts the position back.
      return ftUnknown;
    }
  } catch (...) {
    // The stream could not even tell its position or size.
    return ftUnknown;
  }
}
