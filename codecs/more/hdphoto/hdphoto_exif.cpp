#include "codecs/more/hdphoto/hdphoto_exif.h"

namespace {

using namespace hdp_le;

// The library writes the texts that need room outside their entries (more than four bytes
// with the zero) one after the other, so that a text after one of an odd length stands at an
// odd offset. And it counts every text among the directory's entries, but writes the texts'
// entries only when some text needs room: when all are that short, the directory has fewer
// entries than it states, and the library stops the program on its own check of the layout
// (built without that check, it would write a directory ending in entries of zeros). So the
// texts go with one more that needs room, under a tag none of ours uses, long enough to give
// each of the others an even offset; Finish lays the texts out again in their room and takes
// that text's entry out of the directory.
constexpr Word kPlaceholderTag = tagDocumentName;
constexpr char kPlaceholder[] = "padding";
// The texts the descriptive metadata holds.
constexpr Word kTextTags[] = {tagImageDescription, tagMake,   tagModel,    tagSoftware,
                              tagDateTime,         tagArtist, tagCopyright};
static_assert(sizeof kPlaceholder >= std::size(kTextTags), "room for a byte of padding after each text");

// The file's one directory, as the encoder writes it: little-endian, after an 8-byte header.
struct TContainerDirectory {
  size_t at = 0;
  size_t count = 0;

  bool Read(const std::vector<Byte>& file) {
    if (file.size() < 8 || file[0] != 'I' || file[1] != 'I' || Get16(file, 2) != 0x01BC) return false;
    at = Get32(file, 4);
    if (at < 8 || at + 2 > file.size()) return false;
    count = Get16(file, at);
    return at + 2 + kEntrySize * count + 4 <= file.size();
  }
  size_t Entry(size_t i) const { return at + 2 + kEntrySize * i; }
  // The index of the entry of tag; none when the directory has no such entry.
  std::optional<size_t> Find(const std::vector<Byte>& file, Word tag) const {
    for (size_t i = 0; i < count; ++i)
      if (Get16(file, Entry(i)) == tag) return i;
    return std::nullopt;
  }
  // The entries after i move up over it, the next directory's offset with them.
  void Remove(std::vector<Byte>& file, size_t i) {
    const auto first = file.begin() + Int64(Entry(i));
    std::copy(first + kEntrySize, file.begin() + Int64(Entry(count) + 4), first);
    std::fill(file.begin() + Int64(Entry(count) + 4 - kEntrySize), file.begin() + Int64(Entry(count) + 4), 0);
    Put16(file, at, Cardinal(--count));
  }
};

// The texts that need room, laid out again in the room the encoder gave them all, each at an
// even offset, and the placeholder's entry taken out of the directory; its bytes are left as
// zeros. False when the directory holds them otherwise than the encoder lays them out.
bool LayTexts(std::vector<Byte>& file, TContainerDirectory& directory) {
  const std::optional<size_t> placeholder = directory.Find(file, kPlaceholderTag);
  if (!placeholder) return false;
  // The entries of texts with room, in the directory's order, and the room of all together.
  std::vector<size_t> entries;
  size_t first = file.size(), room = 0;
  for (size_t i = 0; i < directory.count; ++i) {
    const size_t e = directory.Entry(i);
    const Word tag = Word(Get16(file, e));
    if (i != *placeholder && std::find(std::begin(kTextTags), std::end(kTextTags), tag) == std::end(kTextTags))
      continue;
    const size_t count = Get32(file, e + 4), at = Get32(file, e + 8);
    if (Get16(file, e + 2) != ttAscii) return false;
    if (count <= 4) continue;
    if (at + count > file.size()) return false;
    first = std::min(first, at);
    room += count;
    if (i != *placeholder) entries.push_back(e);
  }
  const size_t own = directory.Entry(*placeholder), own_at = Get32(file, own + 8);
  if (Get32(file, own + 4) != sizeof kPlaceholder || own_at + sizeof kPlaceholder > file.size() ||
      std::memcmp(&file[own_at], kPlaceholder, sizeof kPlaceholder) != 0 || first % 2)
    return false;
  std::vector<std::vector<Byte>> texts;
  std::vector<size_t> places;
  size_t next = first;
  for (size_t t : entries) {
    const size_t from = Get32(file, t + 8), count = Get32(file, t + 4);
    if (from < first || from + count > first + room) return false;
    texts.emplace_back(file.begin() + Int64(from), file.begin() + Int64(from + count));
    next += next % 2;
    places.push_back(next);
    next += count;
  }
  if (next > first + room) return false;
  std::fill(file.begin() + Int64(first), file.begin() + Int64(first + room), 0);
  for (size_t k = 0; k < entries.size(); ++k) {
    Put32(file, entries[k] + 8, Cardinal(places[k]));
    std::copy(texts[k].begin(), texts[k].end(), file.begin() + Int64(places[k]));
  }
  directory.Remove(file, *placeholder);
  return true;
}

DPKPROPVARIANT Text(std::string& s) {
  DPKPROPVARIANT v{};
  if (s.empty()) return v;
  v.vt = DPKVT_LPSTR;
  v.VT.pszVal = s.data();
  return v;
}

}  // namespace

THdpMetadata::THdpMetadata(TIOParamsVals& IOParams, bool QuarterTurned) {
  present_ = IOParams.EXIF_HasEXIFData();
  if (!present_) return;
  THdpExifDirectories directories = HdpExifDirectories(IOParams, QuarterTurned);
  exif_ = std::move(directories.Exif);
  gps_ = std::move(directories.Gps);
  // What the encoder copies stands where Finish lays the directories out again.
  if (exif_) exif_bytes_ = exif_->Handed();
  if (gps_) gps_bytes_ = gps_->Handed();
  description_ = IOParams.EXIF_ImageDescription();
  make_ = IOParams.EXIF_Make();
  model_ = IOParams.EXIF_Model();
  software_ = IOParams.EXIF_Software();
  date_time_ = IOParams.EXIF_DateTime();
  artist_ = IOParams.EXIF_Artist();
  copyright_ = IOParams.EXIF_Copyright();
  for (const std::string* t : {&description_, &make_, &model_, &software_, &date_time_, &artist_, &copyright_})
    placeholder_ = placeholder_ || !t->empty();
  if (placeholder_) placeholder_text_ = kPlaceholder;
}

bool THdpMetadata::Apply(PKImageEncode* Encoder, std::string& why) {
  if (!present_) return true;
  DESCRIPTIVEMETADATA texts{};
  texts.pvarImageDescription = Text(description_);
  texts.pvarCameraMake = Text(make_);
  texts.pvarCameraModel = Text(model_);
  texts.pvarSoftware = Text(software_);
  texts.pvarDateTime = Text(date_time_);
  texts.pvarArtist = Text(artist_);
  texts.pvarCopyright = Text(copyright_);
  if (placeholder_) texts.pvarDocumentName = Text(placeholder_text_);
  ERR err = Encoder->SetDescriptiveMetadata(Encoder, &texts);
  if (!Failed(err) && exif_)
    err = PKImageEncode_SetEXIFMetadata_WMP(Encoder, exif_bytes_.data(), U32(exif_bytes_.size()));
  if (!Failed(err) && gps_)
    err = PKImageEncode_SetGPSInfoMetadata_WMP(Encoder, gps_bytes_.data(), U32(gps_bytes_.size()));
  if (!Failed(err)) return true;
  why = "the EXIF data cannot be written (" + JxrErrorText(err) + ")";
  return false;
}

bool THdpMetadata::Finish(std::vector<Byte>& File, std::string& why) const {
  why = "the encoder's directory is not as expected";
  TContainerDirectory directory;
  if (!directory.Read(File)) return false;
  if (placeholder_ && !LayTexts(File, directory)) return false;
  // The encoder keeps as much room for each directory as it was handed, at an even offset.
  for (const auto& [tag, laid, handed] :
       {std::tuple{tagExifIFD, &exif_, &exif_bytes_}, std::tuple{tagGpsIFD, &gps_, &gps_bytes_}}) {
    if (!*laid) continue;
    const auto i = directory.Find(File, tag);
    if (!i) return false;
    const size_t at = Get32(File, directory.Entry(*i) + 8), room = handed->size();
    if (at % 2 || at + room > File.size() || Get16(File, at) != Get16(*handed, 0)) return false;
    // A maker note is moved to where it now stands, or left out rather than broken.
    std::optional<std::vector<Byte>> bytes = (*laid)->Lay(Cardinal(at), true);
    if (!bytes) bytes = (*laid)->WithoutNote().Lay(Cardinal(at), true);
    if (!bytes || bytes->size() > room) return false;
    std::copy(bytes->begin(), bytes->end(), File.begin() + Int64(at));
    std::fill(File.begin() + Int64(at + bytes->size()), File.begin() + Int64(at + room), 0);
  }
  why.clear();
  return true;
}
