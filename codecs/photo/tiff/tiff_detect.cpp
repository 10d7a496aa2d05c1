#include "codecs/photo/tiff/tiff_detect.h"

#include "codecs/photo/tiff/tiff_first_directory.h"
#include "codecs/signature_probe.h"

namespace {

constexpr int kProbeBuffer = 1024;

enum : Word {
  tagImageWidth = 256,
  tagImageLength = 257,
  tagPhotometric = 262,
  tagSubIFDs = 330,
  tagTiffEpStandardId = 37398,
  tagDngVersion = 50706,
  tagHdPixelFormat = 48129,
  tagHdImageWidth = 48256,
  tagHdImageHeight = 48257,
  tagHdImageOffset = 48320,
  tagHdImageByteCount = 48321,
};

constexpr Word kPhotometricCfa = 32803;
constexpr Word kPhotometricLinearRaw = 34892;

// The header checks of the plain TIFF test, on the 9 bytes at the position.
bool PlausibleTiffHeader(TStream& stream) {
  TSignatureProbe probe(stream);
  Byte header[9];
  if (probe.Available() <= 8 || !probe.ReadAt(0, header, sizeof header)) return false;
  if (header[0] == 'I' && header[1] == 'I') return PeekLE32(header + 4) < probe.Available();
  if (header[0] == 'M' && header[1] == 'M')
    return PeekBE32(header + 4) < probe.Available() && header[8] != 0xBA;
  return false;
}

// The first directory, read through a small buffer: the few scattered small reads become
// one or two reads of the source.
std::optional<TTiffFirstDirectory> FirstDirectory(TStream& stream) {
  TPxBufferedReadStream buffered(stream, kProbeBuffer);
  return TTiffFirstDirectory::Load(buffered);
}

}  // namespace

Boolean IsTiffStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  if (!PlausibleTiffHeader(Stream)) return false;
  const auto dir = FirstDirectory(Stream);
  return dir && dir->Has(tagImageWidth) && dir->Has(tagImageLength);
}

Boolean IsRawTiffStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  const auto dir = FirstDirectory(Stream);
  if (!dir) return false;
  const TTiffDirectoryEntry* dng = dir->Find(tagDngVersion);
  if (dng && dng->Type == 1 && dng->Count == 4) return true;
  const TTiffDirectoryEntry* photometric = dir->Find(tagPhotometric);
  if (photometric && photometric->Type == 3 && photometric->Count == 1) {
    const Cardinal value = dir->Integer(tagPhotometric, 0);
    if (value == kPhotometricCfa || value == kPhotometricLinearRaw) return true;
  }
  return dir->Has(tagSubIFDs) && dir->Has(tagTiffEpStandardId) &&
         dir->Integer(tagImageWidth, 0) < 200 && dir->Integer(tagImageLength, 0) < 200;
}

Boolean IsHdPhotoStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  if (restore.Available() <= 8) return false;
  const auto dir = FirstDirectory(Stream);
  return dir && dir->Intel() && dir->Has(tagHdImageWidth) && dir->Has(tagHdImageHeight) &&
         dir->Has(tagHdPixelFormat) && dir->Has(tagHdImageOffset) &&
         dir->Has(tagHdImageByteCount);
}
