/*
 * Tells TIFF-shaped formats apart by the first directory at the stream's position, without reading
 * pixels. Each public test loads that directory through FirstDirectory, using the page reader's
 * own ReadTiffIFDChain, and then checks which tags it holds. The probe named restore is declared
 * first in each of them, so it is destroyed last, after the buffered reader and the directory are
 * gone.
 */
#include "codecs/photo/tiff/tiff_detect.h"

#include "imagebase/metadata/tiff_directory.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "codecs/common/signature_probe.h"

namespace {

constexpr int kProbeBuffer = 1024;

enum : Word {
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
  // The first directory must lie inside the data, which turns away most text that happens to begin
  // with II: four spaces in this field read as 538,976,288.
  if (header[0] == 'I' && header[1] == 'I') return PeekLE32(header + 4) < probe.Available();
  if (header[0] == 'M' && header[1] == 'M')
    return PeekBE32(header + 4) < probe.Available() && header[8] != 0xBA;
  return false;
}

// The first directory of the TIFF structure at the stream's position, loaded as the reader
// loads it (offsets count from that position).
bool FirstDirectory(TStream& stream, TTIFFEnv& env) {
  TSignatureProbe probe(stream);
  Byte header[8];
  if (!probe.ReadAt(0, header, sizeof header)) return false;
  if (header[0] == 'I' && header[1] == 'I') env.Intel = true;
  else if (header[0] == 'M' && header[1] == 'M') env.Intel = false;
  else return false;
  // env keeps a pointer to the stream, so callers declare the stream before env and keep it alive
  // while tags are looked up.
  env.Stream = &stream;
  env.StreamBase = probe.Start();
  Integer count = 0;
  return ReadTiffIFDChain(0, env.Get32(header + 4), env, count);
}

bool Has(const TTIFFEnv& env, Word tag) { return FindTiffTag(env, tag) >= 0; }

}  // namespace

// The tests do not exclude one another: a raw file whose first directory has a width and a length
// can pass this one too, so a caller that tells them apart has to ask the narrower test as well.
Boolean IsTiffStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  if (!PlausibleTiffHeader(Stream)) return false;
  // The few scattered small reads become one or two reads of the source.
  TPxBufferedReadStream buffered(Stream, kProbeBuffer);
  TTIFFEnv dir;
  return FirstDirectory(buffered, dir) && Has(dir, tagImageWidth) && Has(dir, tagImageLength);
}

Boolean IsRawTiffStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  TTIFFEnv dir;
  if (!FirstDirectory(Stream, dir)) return false;
  const Integer dng = FindTiffTag(dir, tagDngVersion);
  // The tag counts only in its proper form of four BYTEs; in another form the remaining checks
  // decide.
  if (dng >= 0 && dir.IFD[size_t(dng)].DataType == ttByte && dir.IFD[size_t(dng)].DataNum == 4) return true;
  const Integer photometric = FindTiffTag(dir, tagPhotometric);
  if (photometric >= 0 && dir.IFD[size_t(photometric)].DataType == ttShort &&
      dir.IFD[size_t(photometric)].DataNum == 1) {
    const Word value = Word(GetTiffTagInteger(dir, tagPhotometric, 0));
    if (value == kPhotometricCfa || value == kPhotometricLinearRaw) return true;
  }
  // The last case is a TIFF/EP file whose first directory holds just a small picture beside
  // SubIFDs: 160 by 120 passes, 4000 by 3000 does not. A missing size reads as 0 and passes, while
  // a negative one becomes huge as a Cardinal and fails.
  return Has(dir, tagSubIFDs) && Has(dir, tagTiffEpStandardId) &&
         Cardinal(GetTiffTagInteger(dir, tagImageWidth, 0)) < 200 &&
         Cardinal(GetTiffTagInteger(dir, tagImageLength, 0)) < 200;
}

Boolean IsHdPhotoStream(TStream& Stream) {
  TSignatureProbe restore(Stream);
  if (restore.Available() <= 8) return false;
  TPxBufferedReadStream buffered(Stream, kProbeBuffer);
  TTIFFEnv dir;
  // Only the little-endian form is accepted, and the five tags must be present together.
  return FirstDirectory(buffered, dir) && dir.Intel && Has(dir, tagHdImageWidth) && Has(dir, tagHdImageHeight) &&
         Has(dir, tagHdPixelFormat) && Has(dir, tagHdImageOffset) && Has(dir, tagHdImageByteCount);
}
