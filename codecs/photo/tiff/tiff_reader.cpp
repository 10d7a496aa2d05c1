#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/exif/exif_sound_directory.h"
#include "codecs/photo/exif/exif_tiff_page.h"
#include "imagebase/metadata/tiff_directory.h"
#include "codecs/photo/tiff/tiff_params.h"
#include "codecs/photo/tiff/tiff_pixels.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "codecs/photo/tiff/tiff_vars.h"
#include "imagebase/params/params.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

constexpr Word kLittleEndian = 0x4949;  // "II"
constexpr Word kBigEndian = 0x4D4D;     // "MM"

// A page that had colour management set up for its rows keeps no transform once the
// reader returns, whichever way it leaves.
class TIccTransformRelease {
 public:
  explicit TIccTransformRelease(TIOParamsVals* p) : p_(p) {}
  ~TIccTransformRelease() {
    if (p_ && p_->fInputICCProfile && p_->fInputICCProfile->IsTransforming())
      p_->fInputICCProfile->FreeTransform();
  }
  TIccTransformRelease(const TIccTransformRelease&) = delete;
  TIccTransformRelease& operator=(const TIccTransformRelease&) = delete;

 private:
  TIOParamsVals* p_;
};

// A directory reached through a pointer of the page (EXIF, GPS, a sub-image); it shares
// the page's byte order and stream.
bool LoadLinkedDirectory(const TTIFFEnv& page, Cardinal offset, Int64 base, TTIFFEnv& out) {
  out.Intel = page.Intel;
  out.Stream = page.Stream;
  out.StreamBase = base;
  Integer count = 0;
  return ReadTiffIFDChain(0, offset, out, count);
}

// The directory a pointer tag of the page names, loaded into out with its readable
// entries and added to read; nullptr when the page has no such pointer, or it leads to no
// sound directory or to one already read (a loop), whose bytes would fill the fields with
// values the photo never held.
const TTIFFEnv* LoadPointedDirectory(const TTIFFEnv& page, Word tag, Int64 base, TExifDirectoryKind kind,
                                     std::vector<const TTIFFEnv*>& read, TTIFFEnv& out) {
  const Cardinal offset = Cardinal(GetTiffTagInteger(page, tag, 0));
  if (offset == 0 || !LoadLinkedDirectory(page, offset, base, out) || !KeepSoundLinkedDirectory(kind, out, read))
    return nullptr;
  read.push_back(&out);
  return &out;
}

// Why the directory of page index was not met on the chain that starts at first and holds
// pages directories.
std::string MissingPageReason(const TTIFFEnv& main, Cardinal first, Integer index, Integer pages) {
  if (pages > 0) return Format("TIFF: the file holds %d page(s); there is no page of index %d", pages, index);
  if (first == 0) return "TIFF: the header names no image directory";
  if (Int64(first) + main.StreamBase + 2 > main.Stream->Size())
    return Format("TIFF: the first image directory, at offset %u, lies outside the file", first);
  return Format("TIFF: the first image directory, at offset %u, holds no entries", first);
}

}  // namespace

void DecodeTiff(TPxBitmap* Bitmap, TStream& Stream, Integer& PageCount, TIOParamsVals* IOParams,
                TProgressRec& Progress, Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask,
                Boolean RelativeOffsets, Boolean IgnoreAlpha, Boolean IsThumbnail,
                Boolean ExifOffsetsFromBase, const Byte* Header) {
  DecodeTiff(Bitmap, Stream, PageCount, IOParams, Progress, AlphaMask,
             {.Preview = Preview,
              .RelativeOffsets = RelativeOffsets,
              .IgnoreAlpha = IgnoreAlpha,
              .IsThumbnail = IsThumbnail,
              .ExifOffsetsFromBase = ExifOffsetsFromBase,
              .Header = Header});
}

void DecodeTiff(TPxBitmap* Bitmap, TStream& Stream, Integer& PageCount, TIOParamsVals* IOParams,
                TProgressRec& Progress, std::unique_ptr<TPxMask>& AlphaMask, const TTiffDecodeOptions& Options) {
  PageCount = 0;
  TIccTransformRelease release(IOParams);

  TTIFFEnv main;
  main.Stream = &Stream;
  TTIFFHeader header;
  Byte head[8];
  if (Options.Header) {
    std::memcpy(head, Options.Header, sizeof head);
    // The caller has read the header already: the TIFF starts 8 bytes back.
    main.StreamBase = Options.RelativeOffsets ? std::max<Int64>(Stream.Position() - 8, 0) : 0;
  } else {
    main.StreamBase = Options.RelativeOffsets ? Stream.Position() : 0;
    if (Stream.Read(head, sizeof head) != Int64(sizeof head)) {
      Progress.Fail("TIFF: the file is shorter than a TIFF header");
      return;
    }
  }
  header.Id = Word(head[0] | (head[1] << 8));
  if (header.Id != kLittleEndian && header.Id != kBigEndian) {
    Progress.Fail("TIFF: the file does not start with a TIFF byte-order mark");
    return;
  }
  main.Intel = header.Id == kLittleEndian;
  header.Ver = main.Get16(head + 2);
  header.PosIFD = main.Get32(head + 4);

  // Without parameters the chain is only counted: no page is asked for.
  const Integer index = IOParams ? IOParams->TIFF_ImageIndex() : -1;
  if (!ReadTiffIFDChain(index, header.PosIFD, main, PageCount)) {
    if (IOParams) Progress.Fail(MissingPageReason(main, header.PosIFD, index, PageCount));
    return;
  }
  if (!IOParams) return;
  TIOParamsVals& params = *IOParams;

  if (params.TIFF_SubIndex() >= 0) {
    const Integer offset = GetTiffTagIntegerIndexed(main, tagSubIFDs, params.TIFF_SubIndex(), 0);
    if (offset != 0) {
      // The sub-image asked for is the page; a sub-directory that cannot be read leaves
      // nothing to show, and the main image in its place would be the wrong picture.
      TTIFFEnv sub;
      if (!LoadLinkedDirectory(main, Cardinal(offset), main.StreamBase, sub)) {
        Progress.Fail("TIFF: the sub-image's directory cannot be read");
        return;
      }
      main.IFD = std::move(sub.IFD);
      main.Offset = sub.Offset;
    }
  }

  // Sub-directory offsets of a TIFF count from its header, so the GPS directory takes the
  // same base as the EXIF one.
  const Int64 exif_base = Options.ExifOffsetsFromBase ? main.StreamBase : 0;
  TTIFFEnv exif, gps;
  std::vector<const TTIFFEnv*> read{&main};
  const TTIFFEnv* exif_env = LoadPointedDirectory(main, tagExifIFD, exif_base, TExifDirectoryKind::Exif, read, exif);
  const TTIFFEnv* exif_directory = exif_env;
  if (exif_env)
    params.SetEXIF_HasEXIFData(true);
  else if (Options.ExifOffsetsFromBase)
    exif_env = &main;
  const TTIFFEnv* gps_env = LoadPointedDirectory(main, tagGpsIFD, exif_base, TExifDirectoryKind::Gps, read, gps);

  const TPxGlobalSettings& settings = PxGlobalSettings();
  TTIFFVars vars;
  if (!ReadTiffVars(main, vars, params.TIFF_GetTile() != -1, settings.DefaultDPIX, settings.DefaultDPIY)) {
    Progress.Fail("TIFF: the samples of a pixel differ in their bits per sample, which is not supported");
    return;
  }
  StoreTiffMainParams(main, vars, PageCount, params);
  StoreTiffExifParams(exif_env, params);
  StoreTiffGpsParams(gps_env, params);
  StoreTiffMetadata(main, vars, params);
  StoreTiffResolution(vars, params, settings.DefaultDPIX, settings.DefaultDPIY);
  if (Options.KeepExifBlock) {
    params.fEXIF_SourceBlock = ExifBlockOfTiffPage(main, exif_directory, gps_env);
    if (!params.fEXIF_SourceBlock.empty()) params.SetEXIF_HasEXIFData(true);
  }

  if ((params.Width() == 0 || params.Height() == 0) && !Options.IsThumbnail) {
    Progress.Fail("TIFF: the page has no width or no height");
    return;
  }
  vars.RefParams = &params;
  DecodeTiffPixels(vars, Bitmap, AlphaMask, Options.Preview, Options.IgnoreAlpha, Options.IsThumbnail, Progress);
}

Integer CountTiffFrames(TStream& Stream) {
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TPxMask> mask;
  Integer count = 0;
  DecodeTiff(nullptr, Stream, count, nullptr, progress, mask, {.RelativeOffsets = true, .IgnoreAlpha = true});
  return count;
}
