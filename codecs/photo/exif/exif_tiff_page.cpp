#include "codecs/photo/exif/exif_tiff_page.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_makernote.h"
#include "codecs/photo/exif/exif_sound_directory.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/metadata/tiff_byte_order.h"

namespace {

// Far more than any camera's EXIF (a JPEG segment holds 64 KB): a page that claims more
// is damaged, and its claims do not size an allocation.
constexpr Int64 kBudget = Int64(4) << 20;

constexpr Word kPhotoshopResources = 34377;
constexpr Word kPhotoshopLayers = 37724;

// Tags of the main directory the parameters carry on their own, or that lead elsewhere.
bool CarriedApart(Word Tag) {
  return Tag == tagIPTC || Tag == tagXMP || Tag == kPhotoshopResources || Tag == kPhotoshopLayers ||
         Tag == tagExifIFD || Tag == tagGpsIFD || Tag == tagInteropIFD || Tag == tagSubIFDs;
}

// Tags of the HD Photo container's own (pixel format, transformation, sizes, resolutions,
// where its image and alpha data lie...), which describe its coded picture as a TIFF page's
// own tags describe its strips: they are the file's, not the camera's.
bool IsHdPhotoImageTag(Word Tag) { return Tag >= 0xBC00 && Tag <= 0xBCFF; }

// What writers of any TIFF state, camera or none: alone they are no EXIF.
bool StatedByEveryWriter(Word Tag) {
  switch (Tag) {
    case tagImageDescription: case tagOrientation: case tagXResolution: case tagYResolution:
    case tagResolutionUnit: case tagSoftware: case tagWhitePoint: case tagPrimaryChromaticities:
    case tagYCbCrCoefficients: case tagYCbCrPositioning: case tagReferenceBlackWhite:
      return true;
    default:
      return false;
  }
}

enum TDirectory { dMain, dExif, dInterop, dGps, dCount };

class TPageBlock {
 public:
  TPageBlock(const TTIFFEnv& Main) : main_(Main) {
    block_.Open(Main.Intel ? std::vector<Byte>{'I', 'I', 42, 0, 8, 0, 0, 0}
                           : std::vector<Byte>{'M', 'M', 0, 42, 0, 0, 0, 8});
  }

  void Take(TDirectory d, const TTIFFEnv* Env) {
    if (!Env) return;
    env_[d] = Env;
    std::set<Word> seen;
    for (const TTIFFTAG& t : Env->IFD) {
      if (!seen.insert(t.IdTag).second) continue;
      if (d == dMain && (IsTiffPageTag(t.IdTag) || IsHdPhotoImageTag(t.IdTag) || CarriedApart(t.IdTag))) continue;
      if (d == dExif && t.IdTag == tagInteropIFD) continue;
      // GPSVersionID is tag 0; anywhere else a 0 is no tag.
      if (t.IdTag == 0 && d != dGps) continue;
      tags_[d].push_back(&t);
    }
  }

  std::vector<Byte> Build() {
    // Each directory is placed before the values, with room for every entry it may keep,
    // and written once its values and the directories it points at have their places.
    std::array<Cardinal, dCount> at{};
    for (int d = 0; d < dCount; ++d)
      if (d == dMain || !tags_[size_t(d)].empty()) at[size_t(d)] = Reserve(tags_[size_t(d)].size() + 2);
    std::array<std::vector<TExifEntry>, dCount> entries;
    for (int d = 0; d < dCount; ++d)
      for (const TTIFFTAG* t : tags_[size_t(d)])
        if (auto e = Copy(*env_[size_t(d)], *t, d == dExif && t->IdTag == tagMakerNote)) entries[size_t(d)].push_back(*e);
    const auto point = [&](TDirectory from, Word tag, TDirectory to) {
      if (!entries[to].empty()) entries[from].push_back(block_.Long(tag, at[to]));
    };
    point(dExif, tagInteropIFD, dInterop);
    point(dMain, tagExifIFD, dExif);
    point(dMain, tagGpsIFD, dGps);
    // A picture stored turned says so in its EXIF too: a JPEG made of it shows it upright.
    const auto turned = [&](const TExifEntry& e) {
      return e.Tag == tagOrientation && e.Type == ttShort && e.Count == 1 &&
             tiff_bytes::Get16(e.Field, block_.Intel()) != 1;
    };
    const bool camera = !entries[dExif].empty() || !entries[dGps].empty() ||
                        std::any_of(entries[dMain].begin(), entries[dMain].end(),
                                    [&](const TExifEntry& e) { return !StatedByEveryWriter(e.Tag) || turned(e); });
    if (!camera) return {};
    for (int d = 0; d < dCount; ++d)
      if (at[size_t(d)])
        block_.WriteDirectory({at[size_t(d)], entries[size_t(d)], 0, Cardinal(tags_[size_t(d)].size() + 2)}, 0);
    return block_.Release();
  }

 private:
  Cardinal Reserve(size_t Entries) {
    TExifDirectory place;
    place.Entries.resize(Entries);
    return block_.WriteDirectory(place, 0);
  }

  // The entry as it stands in the page, its value copied into the block.
  std::optional<TExifEntry> Copy(const TTIFFEnv& Env, const TTIFFTAG& T, bool MakerNote) {
    if (T.DataType < ttByte || T.DataType > ttDouble || T.DataNum == 0) return std::nullopt;
    TExifValue v{T.DataType, T.DataNum, {}};
    const Int64 size = Int64(TiffTagTypeSize(T.DataType)) * Int64(T.DataNum);
    if (size <= 4) {
      // The value field as the file holds it: the reader turned it as one number.
      Byte field[4];
      tiff_bytes::Put32(field, T.DataPos, Env.Intel);
      v.Bytes.assign(field, field + size);
      return block_.Store(T.IdTag, v);
    }
    if (spent_ + size > kBudget || Env.StreamBase + Int64(T.DataPos) + size > Env.Stream->Size()) return std::nullopt;
    v.Bytes.resize(size_t(size));
    if (!Env.ReadAt(T.DataPos, v.Bytes.data(), size)) return std::nullopt;
    spent_ += size;
    if (!MakerNote) return block_.Store(T.IdTag, v);
    // The note's offsets may count from the start of the TIFF it stood in.
    const Cardinal from = Cardinal(Env.StreamBase + Int64(T.DataPos) - main_.StreamBase);
    const Cardinal to = Cardinal((block_.Bytes().size() + 1) & ~size_t(1));
    const std::optional<std::vector<Byte>> moved = MoveMakerNote(v.Bytes, Env.Intel, from, to);
    if (!moved) return std::nullopt;
    TExifEntry e{T.IdTag, T.DataType, T.DataNum, {}};
    tiff_bytes::Put32(e.Field, block_.Append(moved->data(), moved->size()), Env.Intel);
    return e;
  }

  const TTIFFEnv& main_;
  TExifBlockBytes block_;
  std::array<const TTIFFEnv*, dCount> env_{};
  std::array<std::vector<const TTIFFTAG*>, dCount> tags_;
  Int64 spent_ = 0;
};

}  // namespace

std::vector<Byte> ExifBlockOfTiffPage(const TTIFFEnv& Main, const TTIFFEnv* Exif, const TTIFFEnv* Gps) {
  if (!Main.Stream) return {};
  TPageBlock block(Main);
  block.Take(dMain, &Main);
  block.Take(dExif, Exif);
  block.Take(dGps, Gps);
  TTIFFEnv interop;
  if (Exif) {
    const Cardinal offset = Cardinal(GetTiffTagInteger(*Exif, tagInteropIFD, 0));
    interop.Intel = Exif->Intel;
    interop.Stream = Exif->Stream;
    interop.StreamBase = Exif->StreamBase;
    Integer count = 0;
    if (offset != 0 && ReadTiffIFDChain(0, offset, interop, count) &&
        KeepSoundLinkedDirectory(TExifDirectoryKind::Interop, interop, {&Main, Exif, Gps}))
      block.Take(dInterop, &interop);
  }
  return block.Build();
}
