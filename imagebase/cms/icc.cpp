/*
 * Holds an ICC profile as raw bytes plus the engine's open handle, and converts pixel rows from it
 * to a destination profile. Loading clears the object, stores the bytes, then opens the handle and
 * reads the header texts. Transform builds the engine's transform on first use and keeps it for
 * following rows with the same forms, settings and destination; the bitmap methods call it row by
 * row. FreeTransform ends a conversion and marks the profile as applied, and Clear removes that
 * mark.
 */
#include "imagebase/cms/icc.h"

#include <lcms2.h>

#include <cstring>

#include "imagebase/cms/cms_formats.h"
#include "platform/core/stream_reader.h"
#include "platform/pximage/bitmap.h"

namespace {

// Every profile is opened with the perceptual intent, as the files we read expect. The
// engine's default precalculation: a finer grid costs four times the set-up of every
// CMYK image's transform and gains nothing visible in 8-bit rows.
constexpr cmsUInt32Number kEngineIntent = INTENT_PERCEPTUAL;
constexpr cmsUInt32Number kEngineFlags = 0;

}  // namespace

TPxICC::TPxICC(bool) {}

TPxICC::~TPxICC() { Clear(); }

// FreeTransform must run before fApplied is reset, because it sets the mark whenever a transform
// exists.
void TPxICC::Clear() {
  FreeTransform();
  CloseProfile();
  fRaw.clear();
  fRaw.shrink_to_fit();
  fIsSRGB = false;
  fInputFormat = fOutputFormat = -1;
  fIntent = fFlags = 0;
  fApplied = false;
  fCopyright.clear();
  fDescription.clear();
  fInputColorSpace.clear();
  fOutputColorSpace.clear();
}

void TPxICC::CloseProfile() {
  if (fProfile) cmsCloseProfile(fProfile);
  fProfile = nullptr;
}

// The header is parsed apart from the engine's opening, so the text fields do not depend on
// fProfile being set.
void TPxICC::OpenProfileFromRaw() {
  CloseProfile();
  if (!fRaw.empty()) fProfile = cmsOpenProfileFromMem(fRaw.data(), cmsUInt32Number(fRaw.size()));
  const TIccHeaderInfo info = ParseProfileHeader(fRaw.data(), fRaw.size());
  fInputColorSpace = info.InputColorSpace;
  fOutputColorSpace = info.OutputColorSpace;
  fCopyright = info.Copyright;
  fDescription = info.Description;
}

// A null buffer or a length of 0 or less leaves an object without a profile. The buffer must not
// point into this object's own bytes, which Clear drops before the copy.
void TPxICC::LoadFromBuffer(const void* buffer, Integer bufferlen) {
  Clear();
  const Byte* p = static_cast<const Byte*>(buffer);
  if (p && bufferlen > 0) fRaw.assign(p, p + bufferlen);
  OpenProfileFromRaw();
}

// A standard stream is read from its position to its end; the other form starts with a four-byte
// little-endian count. The old profile is already gone when a short read throws.
void TPxICC::LoadFromStream(TStream& Stream, bool StandardICC) {
  Clear();
  TStreamReader in(Stream);
  Int64 length = in.Remaining();
  if (!StandardICC) {
    uint32_t stored = 0;
    if (!in.U32LE(stored)) throw EReadError("Stream read error");
    length = stored;
  }
  if (!in.Block(fRaw, length)) throw EReadError("Stream read error");
  OpenProfileFromRaw();
}

void TPxICC::SaveToStream(TStream& Stream, bool StandardICC) const {
  if (!StandardICC) {
    const uint32_t n = uint32_t(fRaw.size());
    // The count is written low byte first, as LoadFromStream reads it: 560 gives 30 02 00 00 in
    // hex.
    const Byte len[4] = {Byte(n), Byte(n >> 8), Byte(n >> 16), Byte(n >> 24)};
    Stream.WriteBuffer(len, 4);
  }
  // An sRGB profile made by the engine keeps no raw bytes, so nothing is written here for it.
  if (!fRaw.empty()) Stream.WriteBuffer(fRaw.data(), Int64(fRaw.size()));
}

void TPxICC::LoadFromFile(const std::string& FileName) {
  TPxWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file, true);
}

// The copy opens its own handle, so either object can be cleared without closing the other's. The
// cached transform and the applied mark are not copied; a null source just clears.
void TPxICC::Assign(const TPxICC* source) {
  // Without this return, Clear would destroy the bytes about to be copied.
  if (source == this) return;
  if (source && source->fIsSRGB) {
    // The engine's sRGB has no bytes to copy: a copy must be the engine's sRGB again.
    Assign_sRGBProfile();
    return;
  }
  Clear();
  if (!source) return;
  fRaw = source->fRaw;
  OpenProfileFromRaw();
}

// The colour space texts stay empty, so CheckTransform accepts any form for this profile.
void TPxICC::Assign_sRGBProfile() {
  Clear();
  fProfile = cmsCreate_sRGBProfile();
  fIsSRGB = fProfile != nullptr;
}

const std::vector<Byte>& SRGBProfileBytes() {
  static const std::vector<Byte> bytes = [] {
    std::vector<Byte> out;
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only asks for the size; the second fills the bytes. A
    // failure of either gives an empty vector, which is kept for the life of the process.
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
      out.resize(size);
      if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
    }
    if (profile) cmsCloseProfile(profile);
    return out;
  }();
  return bytes;
}

bool IsSRGBProfileBytes(const Byte* raw, size_t rawlen) {
  const std::vector<Byte>& srgb = SRGBProfileBytes();
  // Equal lengths are required before comparing, so the ranges below stay inside both buffers.
  if (srgb.size() < 128 || rawlen != srgb.size()) return false;
  // Header bytes 24..35 hold the creation date, 84..99 the profile's identifier.
  auto same = [&](size_t from, size_t to) { return std::memcmp(raw + from, srgb.data() + from, to - from) == 0; };
  return same(0, 24) && same(36, 84) && same(100, rawlen);
}

void TPxICC::Assign_LabProfile(Double, Double, Double) { Clear(); }
void TPxICC::Assign_LabProfileFromTemp(Integer) { Clear(); }
void TPxICC::Assign_LabProfileD50() { Clear(); }
void TPxICC::Assign_XYZProfile() { Clear(); }

// Deletes the transform without marking the profile as applied; Transform relies on this when it
// rebuilds.
void TPxICC::DropTransform() {
  if (fTransform) cmsDeleteTransform(fTransform);
  fTransform = nullptr;
  fTransformDest = nullptr;
}

// With no transform there was no conversion to finish, so the mark stays as it was.
void TPxICC::FreeTransform() {
  if (!fTransform) return;
  DropTransform();
  fApplied = true;
}

bool TPxICC::CheckTransform(Integer InputFormat) const {
  // A profile with no known colour space is not refused here; the engine decides when the
  // transform is made.
  if (fInputColorSpace.empty()) return true;
  if (InputFormat < 0 || InputFormat > pxcmsYCBCR) return false;
  // CMYK and CMYK6 both need "CMYK", so one profile serves both. The trailing space in "RGB "
  // counts.
  return fInputColorSpace == IccSignatureOf(InputFormat);
}

bool TPxICC::Transform(TPxICC* Destination, Integer InputFormat, Integer OutputFormat, Integer Intent,
                       Integer Flags, const void* InputBuffer, void* OutputBuffer, Integer ImageWidth) {
  if (!Destination || !fProfile || !Destination->fProfile || ImageWidth < 1 || !InputBuffer || !OutputBuffer)
    return false;
  const uint32_t in_format = EngineFormatOf(InputFormat);
  const uint32_t out_format = EngineFormatOf(OutputFormat);
  if (in_format == 0 || out_format == 0) return false;
  // Intent and Flags only take part in this comparison; the engine is given kEngineIntent and
  // kEngineFlags. The destination is compared by its handle, not by its object.
  if (!fTransform || InputFormat != fInputFormat || OutputFormat != fOutputFormat || Intent != fIntent ||
      Flags != fFlags || Destination->fProfile != fTransformDest) {
    // A rebuild for other forms does not mean the image was converted: no applied mark.
    DropTransform();
    // The engine refuses forms that do not match a profile's colour space: no transform.
    fTransform = cmsCreateTransform(fProfile, in_format, Destination->fProfile, out_format, kEngineIntent,
                                    kEngineFlags);
    // fTransform is now null, so the next call tries again whatever the remembered forms are.
    if (!fTransform) return false;
    fTransformDest = Destination->fProfile;
    fInputFormat = InputFormat;
    fOutputFormat = OutputFormat;
    fIntent = Intent;
    fFlags = Flags;
  }
  const bool lab_in = InputFormat == pxcmsCIELab;
  const bool lab_out = OutputFormat == pxcmsCIELab;
  if (!lab_in) {
    cmsDoTransform(fTransform, InputBuffer, OutputBuffer, cmsUInt32Number(ImageWidth));
  } else {
    // Lab rows are signed in the container; the caller's row stays as it is.
    std::vector<Byte> row(static_cast<const Byte*>(InputBuffer),
                          static_cast<const Byte*>(InputBuffer) + size_t(ImageWidth) * 3);
    FlipLabSign(row.data(), ImageWidth);
    cmsDoTransform(fTransform, row.data(), OutputBuffer, cmsUInt32Number(ImageWidth));
  }
  // The engine has written a and b offset by 128; flipping them gives the signed bytes the
  // container stores.
  if (lab_out) FlipLabSign(static_cast<Byte*>(OutputBuffer), ImageWidth);
  return true;
}

namespace {

// Whether rows of the bitmap hold pixels of the form.
bool RowsHold(const TPxBitmap& bitmap, int cs) {
  // Only the pixel size is compared, not the channel order: a 24-bit bitmap passes as RGB, BGR or
  // Lab.
  const int bytes = ColorSpaceBytesPerPixel(cs);
  return bytes > 0 && !bitmap.IsEmpty() && bitmap.BitCount() == bytes * 8;
}

}  // namespace

// The transform stays cached afterwards and the profile is not marked as applied; that is left to
// FreeTransform.
bool TPxICC::Apply(TPxBitmap& SourceBitmap, Integer SourceFormat, TPxBitmap& DestinationBitmap,
                   Integer DestinationFormat, TPxICC* DestinationProfile, Integer Intent, Integer Flags) {
  if (!RowsHold(SourceBitmap, SourceFormat)) return false;
  // The destination takes the source's size in a format whose rows fit the output form.
  TPxPixelFormat pf = DestinationBitmap.PixelFormat();
  // A destination format of the right size is kept. A 32-bit one asked for BGR does not fit 24
  // bits and is replaced by px24RGB; a form with no container format, such as CMYK6, then fails
  // below.
  if (pf == pxnull || PixelFormatBitCount(pf) != ColorSpaceBytesPerPixel(DestinationFormat) * 8)
    pf = PixelFormatOfColorSpace(DestinationFormat);
  if (pf == pxnull || !DestinationBitmap.Allocate(SourceBitmap.Width(), SourceBitmap.Height(), pf)) return false;
  bool ok = false;
  for (int y = 0; y < SourceBitmap.Height(); ++y) {
    ok = Transform(DestinationProfile, SourceFormat, DestinationFormat, Intent, Flags, SourceBitmap.GetScanLine(y),
                   DestinationBitmap.GetScanLine(y), SourceBitmap.Width());
    if (!ok) break;
  }
  return ok;
}

// Source and destination forms must have the same pixel size: BGR to Lab works, while CMYK to BGR
// is refused. On failure, rows already converted stay converted.
bool TPxICC::Apply2(TPxBitmap& Bitmap, Integer SourceFormat, Integer DestinationFormat, TPxICC* DestinationProfile,
                    Integer Intent, Integer Flags) {
  // In place only between forms of the bitmap's own pixel size.
  if (!RowsHold(Bitmap, SourceFormat) || !RowsHold(Bitmap, DestinationFormat)) return false;
  bool ok = false;
  for (int y = 0; y < Bitmap.Height(); ++y) {
    Byte* row = Bitmap.GetScanLine(y);
    ok = Transform(DestinationProfile, SourceFormat, DestinationFormat, Intent, Flags, row, row, Bitmap.Width());
    if (!ok) break;
  }
  return ok;
}

// The rows go to a separate bitmap, so the caller's bitmap keeps its pixels and format when any
// step fails.
bool TPxICC::ConvertBitmap(TPxBitmap& Bitmap, TPxPixelFormat DestPixelFormat, TPxICC* DestProfile) {
  const int from = ColorSpaceOfPixelFormat(Bitmap.PixelFormat());
  const int to = ColorSpaceOfPixelFormat(DestPixelFormat);
  if (from < 0 || to < 0 || Bitmap.IsEmpty()) return false;
  TPxBitmap converted;
  if (!converted.Allocate(Bitmap.Width(), Bitmap.Height(), DestPixelFormat)) return false;
  bool ok = true;
  for (int y = 0; y < Bitmap.Height() && ok; ++y)
    ok = Transform(DestProfile, from, to, 0, 0, Bitmap.GetScanLine(y), converted.GetScanLine(y), Bitmap.Width());
  // Ends the conversion and, if a transform was made, marks the profile as applied, which keeps
  // ConvertThroughProfile from using it again.
  FreeTransform();
  if (!ok) return false;
  // Alpha is not colour, so it is carried over unchanged. This must precede Bitmap.Assign, which
  // replaces the bitmap it is read from.
  if (Bitmap.HasAlphaChannel()) {
    converted.AlphaChannel().Assign(Bitmap.AlphaChannel());
    converted.SetFull(Bitmap.Full());
  }
  Bitmap.Assign(converted);
  return true;
}
