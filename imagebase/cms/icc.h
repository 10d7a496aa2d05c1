// An ICC profile held as the bytes read from a file, opened in the colour engine, with a
// cached transform to another profile that converts pixel rows.
#pragma once

#include <string>
#include <vector>

#include "platform/pximage/color_space.h"
#include "platform/core/stream.h"
#include "platform/core/types.h"
#include "platform/pximage/pixel_format.h"

class TPxBitmap;

class TPxICC {
 public:
  // The argument is kept for callers that pass it; there is one engine.
  explicit TPxICC(bool UseLCMS = false);
  ~TPxICC();
  TPxICC(const TPxICC&) = delete;
  TPxICC& operator=(const TPxICC&) = delete;

  // Releases the transform and the profile, forgets the bytes and the applied mark.
  void Clear();
  void LoadFromBuffer(const void* buffer, Integer bufferlen);
  // StandardICC: the whole stream is the profile. Otherwise a 32-bit little-endian length
  // comes first (the parameters stream form). A length the stream cannot hold raises
  // EReadError and leaves the profile empty.
  void LoadFromStream(TStream& Stream, bool StandardICC);
  void SaveToStream(TStream& Stream, bool StandardICC) const;
  void LoadFromFile(const std::string& FileName);
  // nullptr clears.
  void Assign(const TPxICC* source);

  bool IsValid() const { return fProfile != nullptr; }
  // The colour engine's own sRGB profile: no raw bytes, no parsed header.
  void Assign_sRGBProfile();
  bool IsSRGB() const { return fIsSRGB; }
  // These leave the object without a profile.
  void Assign_LabProfile(Double WhitePoint_x, Double WhitePoint_y, Double WhitePoint_Y_);
  void Assign_LabProfileFromTemp(Integer TempK);
  void Assign_LabProfileD50();
  void Assign_XYZProfile();

  // Drops the cached transform and, when there was one, marks the profile applied.
  void FreeTransform();
  bool IsTransforming() const { return fTransform != nullptr; }
  // Whether rows of the form match the profile's data colour space (a profile without a
  // parsed header accepts every form).
  bool CheckTransform(Integer InputFormat) const;
  // Converts one row of ImageWidth pixels through this profile into Destination. Intent
  // and Flags only decide when the cached transform is rebuilt. Answers False when no row
  // was written: no transform, an output form it cannot write, a width below 1.
  bool Transform(TPxICC* Destination, Integer InputFormat, Integer OutputFormat, Integer Intent,
                 Integer Flags, const void* InputBuffer, void* OutputBuffer, Integer ImageWidth);
  // Row by row into DestinationBitmap (given the source's size); stops at the first row
  // that fails. False for an image without rows.
  bool Apply(TPxBitmap& SourceBitmap, Integer SourceFormat, TPxBitmap& DestinationBitmap,
             Integer DestinationFormat, TPxICC* DestinationProfile, Integer Intent, Integer Flags);
  // The same in place.
  bool Apply2(TPxBitmap& Bitmap, Integer SourceFormat, Integer DestinationFormat,
              TPxICC* DestinationProfile, Integer Intent, Integer Flags);
  // Replaces the image by its conversion to DestPixelFormat (px8g, px24RGB, pxCMYK,
  // px48RGB, pxCIELab). False, with the image unchanged, for other formats or a failure.
  bool ConvertBitmap(TPxBitmap& Bitmap, TPxPixelFormat DestPixelFormat, TPxICC* DestProfile);

  const Byte* Raw() const { return fRaw.data(); }
  Integer RawLength() const { return Integer(fRaw.size()); }
  bool IsApplied() const { return fApplied; }
  // The engine's handles (cmsHPROFILE, cmsHTRANSFORM); nullptr when none.
  void* Profile() const { return fProfile; }
  void* MSTransform() const { return fTransform; }
  const std::string& Copyright() const { return fCopyright; }
  const std::string& Description() const { return fDescription; }
  const std::string& InputColorSpace() const { return fInputColorSpace; }
  const std::string& OutputColorSpace() const { return fOutputColorSpace; }

 private:
  void OpenProfileFromRaw();
  void CloseProfile();
  void DropTransform();

  std::vector<Byte> fRaw;
  void* fProfile = nullptr;
  bool fIsSRGB = false;
  bool fApplied = false;
  void* fTransform = nullptr;
  Integer fInputFormat = -1;
  Integer fOutputFormat = -1;
  Integer fIntent = 0;
  Integer fFlags = 0;
  void* fTransformDest = nullptr;  // the destination profile the transform was made for
  std::string fCopyright;
  std::string fDescription;
  std::string fInputColorSpace;
  std::string fOutputColorSpace;
};

// The colour engine's sRGB profile as ICC bytes, for a record that must carry it: the
// engine's own sRGB profile has no bytes of its own.
const std::vector<Byte>& SRGBProfileBytes();
// Whether the bytes are that profile; its header's creation date and identifier may differ.
bool IsSRGBProfileBytes(const Byte* raw, size_t rawlen);

// The text fields read from a profile's header and its "cprt" and "desc" tags. Every
// read is bounded by the profile's length; a bad tag entry ends the walk.
struct TIccHeaderInfo {
  std::string InputColorSpace;
  std::string OutputColorSpace;
  std::string Copyright;
  std::string Description;
};
TIccHeaderInfo ParseProfileHeader(const Byte* raw, size_t rawlen);
