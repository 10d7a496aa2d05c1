#include "codecs/photo/exif/exif_patch.h"

#include <algorithm>
#include <map>
#include <optional>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_layout.h"
#include "codecs/photo/exif/exif_thumbnail.h"
#include "codecs/photo/tiff/tiff.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/metadata/tiff_directory.h"
#include "imagebase/params/params.h"

namespace {

// Values by tag, in the byte order of the block they were read from.
using TValues = std::map<Word, TExifValue>;
// What to do to a tag: set it to the value, or remove it (none).
using TChanges = std::map<Word, std::optional<TExifValue>>;

// The tags the TIFF writer makes of a parameters object's EXIF fields, by directory.
struct TFieldTags {
  TValues Main, Exif, Gps;
  bool HasGps = false;
};

TValues ValuesOf(const TExifBlockBytes& b, const TExifDirectory& d) {
  TValues values;
  for (const TExifEntry& e : d.Entries) {
    if (e.Tag == tagExifIFD || e.Tag == tagGpsIFD) continue;
    if (const auto v = b.Value(e)) values[e.Tag] = *v;
  }
  return values;
}

TFieldTags FieldTags(TIOParamsVals& Params) {
  TMemoryStream stream;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  EncodeTiff(stream, false, nullptr, Params, progress);
  TFieldTags tags;
  TExifBlockBytes b;
  if (aborting || !b.Open(stream.Release())) return tags;
  const auto main = b.ReadDirectory(b.FirstDirectory());
  if (!main) return tags;
  tags.Main = ValuesOf(b, *main);
  if (const auto exif = b.ReadPointed(*main, tagExifIFD)) tags.Exif = ValuesOf(b, *exif);
  if (const auto gps = b.ReadPointed(*main, tagGpsIFD)) {
    tags.Gps = ValuesOf(b, *gps);
    tags.HasGps = true;
  }
  return tags;
}

// The tags whose values differ, with the values Now has.
TChanges Differences(const TValues& Now, const TValues& Before) {
  TChanges changes;
  for (const auto& [tag, value] : Now) {
    const auto old = Before.find(tag);
    if (old == Before.end() || !(old->second == value)) changes[tag] = value;
  }
  for (const auto& [tag, value] : Before)
    if (!Now.count(tag)) changes[tag] = std::nullopt;
  return changes;
}

// The writer's resolution is per inch: a changed resolution takes the writer's unit with
// it, and the other axis is written in that unit too.
void ResolutionTogether(TChanges& Changes, const TValues& Now) {
  if (!Changes.count(tagXResolution) && !Changes.count(tagYResolution)) return;
  for (Word tag : {tagXResolution, tagYResolution, tagResolutionUnit}) {
    const auto v = Now.find(tag);
    Changes[tag] = v == Now.end() ? std::nullopt : std::optional<TExifValue>(v->second);
  }
}

void ApplyChanges(TExifBlockBytes& b, TExifDirectory& d, const TChanges& Changes) {
  for (const auto& [tag, value] : Changes) {
    auto it = std::find_if(d.Entries.begin(), d.Entries.end(), [tag = tag](const TExifEntry& e) { return e.Tag == tag; });
    if (!value) {
      if (it != d.Entries.end()) d.Entries.erase(it);
      continue;
    }
    const TExifValue v = b.FromLittleEndian(*value);
    if (it != d.Entries.end() && b.Overwrite(*it, v)) continue;
    const TExifEntry e = b.Store(tag, v);
    if (it != d.Entries.end()) *it = e;
    else d.Entries.push_back(e);
  }
}

// Applies Changes to the directory (a new one when there is none) and writes it back;
// answers where it now stands, none when nothing is left in it.
std::optional<Cardinal> PatchDirectory(TExifBlockBytes& b, const std::optional<TExifDirectory>& Old,
                                       const TChanges& Changes) {
  TExifDirectory d = Old ? *Old : TExifDirectory{};
  ApplyChanges(b, d, Changes);
  if (d.Entries.empty()) return std::nullopt;
  return b.WriteDirectory(d, 0);
}

// Where the old thumbnail's directory, values and picture begin, when they come after
// everything else the block is known to hold and run to its end; none otherwise (their
// bytes then stay, unused).
std::optional<size_t> ThumbnailTail(const TExifBlockBytes& b, const TExifDirectory& Thumbnail,
                                    const std::vector<const TExifDirectory*>& Others) {
  if (Thumbnail.Next != 0) return std::nullopt;
  TExifSpan tail = Thumbnail.Place();
  const auto take = [&tail](Int64 first, Int64 end) {
    tail.First = std::min(tail.First, first);
    tail.End = std::max(tail.End, end);
  };
  for (const TExifEntry& e : Thumbnail.Entries)
    if (const auto range = b.ValueRange(e)) take(range->first, range->second);
  const auto picture = [&](Word start, Word length) {
    const TExifEntry* s = Thumbnail.Find(start);
    const TExifEntry* n = Thumbnail.Find(length);
    if (s && n && s->Count == 1 && n->Count == 1)
      take(Int64(b.FieldNumber(*s)), Int64(b.FieldNumber(*s)) + Int64(b.FieldNumber(*n)));
  };
  picture(tagJPEGInterchangeFormat, tagJPEGInterchangeFormatLength);
  picture(tagStripOffsets, tagStripByteCounts);
  // Values of four bytes or fewer stand in their entries, which the directories' spans hold.
  Int64 others_end = 8;
  for (const TExifDirectory* d : Others) {
    others_end = std::max(others_end, d->Place().End);
    for (const TExifEntry& e : d->Entries)
      if (const auto range = b.ValueRange(e)) others_end = std::max(others_end, range->second);
  }
  // A word of padding may follow the thumbnail.
  if (tail.First < others_end || tail.End + 4 < Int64(b.Bytes().size())) return std::nullopt;
  return size_t(tail.First);
}

// Readers take a block whose version number (42) is damaged for the TIFF structure its byte
// order mark begins, ours among them: the copy written says 42 again.
std::vector<Byte> WithTiffVersion(std::vector<Byte> Bytes) {
  if (Bytes.size() < 8 || Bytes[0] != Bytes[1] || (Bytes[0] != 'I' && Bytes[0] != 'M')) return Bytes;
  const bool intel = Bytes[0] == 'I';
  Bytes[2] = intel ? 42 : 0;
  Bytes[3] = intel ? 0 : 42;
  return Bytes;
}

}  // namespace

std::vector<Byte> PatchExifBlock(TIOParamsVals& Params, const TPxBitmap* Thumbnail) {
  if (Params.EXIF_SourceBlock().empty() || !Params.EXIF_HasEXIFData()) return {};
  const std::vector<Byte> source_bytes = WithTiffVersion(Params.EXIF_SourceBlock());
  TExifBlockBytes source;
  if (!source.Open(source_bytes)) return {};
  // Only what can be read is kept: every directory is written back below, whether a field
  // changed it or not, so that the entries left out are gone from it.
  const TExifLayout layout = ReadExifLayout(source);
  if (!layout.Main) return {};

  // What the block itself gives, against what the fields hold now: a tag is only written
  // where the two differ, so that a field nobody changed leaves its tag as the camera
  // stored it (or absent, when the block had none).
  TIOParamsVals as_read;
  DecodeExifFields(source_bytes.data(), source_bytes.size(), as_read);
  const TFieldTags now = FieldTags(Params), before = FieldTags(as_read);
  TChanges main_changes = Differences(now.Main, before.Main);
  ResolutionTogether(main_changes, now.Main);
  TChanges exif_changes = Differences(now.Exif, before.Exif);
  // The writer would move the maker note and make its offsets wrong: it stays where it
  // is, unless it was taken away.
  exif_changes.erase(tagMakerNote);
  if (Params.EXIF_MakerNote().Data().Size() == 0 && as_read.EXIF_MakerNote().Data().Size() > 0)
    exif_changes[tagMakerNote] = std::nullopt;
  const TChanges gps_changes = Differences(now.Gps, before.Gps);

  TExifBlockBytes b;
  b.Open(source_bytes);
  if (layout.Thumbnail) {
    std::vector<const TExifDirectory*> others = layout.All();
    std::erase(others, &*layout.Thumbnail);
    if (const auto cut = ThumbnailTail(source, *layout.Thumbnail, others)) b.Truncate(*cut);
  }

  TExifDirectory new_main = *layout.Main;
  const auto point = [&](Word tag, std::optional<Cardinal> at) {
    std::erase_if(new_main.Entries, [tag](const TExifEntry& e) { return e.Tag == tag; });
    if (at) new_main.Entries.push_back(b.Long(tag, *at));
  };
  std::optional<TExifDirectory> exif = layout.Exif;
  if (exif && layout.Interop) {
    // Nothing changes in it but what could not be read; it keeps its place.
    const Cardinal at = b.WriteDirectory(*layout.Interop, 0);
    std::erase_if(exif->Entries, [](const TExifEntry& e) { return e.Tag == tagInteropIFD; });
    exif->Entries.push_back(b.Long(tagInteropIFD, at));
  }
  point(tagExifIFD, PatchDirectory(b, exif, exif_changes));
  if (before.HasGps && !now.HasGps) point(tagGpsIFD, std::nullopt);
  else point(tagGpsIFD, PatchDirectory(b, layout.Gps, gps_changes));
  const Cardinal thumbnail = Thumbnail && !Thumbnail->IsEmpty()
                                 ? AppendExifThumbnail(b, *Thumbnail, &source, layout.Thumbnail)
                                 : 0;
  ApplyChanges(b, new_main, main_changes);
  const Cardinal at = b.WriteDirectory(new_main, thumbnail);
  if (at != layout.Main->Offset) b.SetFirstDirectory(at);
  return b.Release();
}
