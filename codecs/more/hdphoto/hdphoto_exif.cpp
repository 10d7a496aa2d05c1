#include "codecs/more/hdphoto/hdphoto_exif.h"

#include "imagebase/metadata/tiff_directory.h"

namespace {

constexpr Word kExifPointer = 0x8769;
constexpr Word kGpsPointer = 0x8825;
constexpr Word kInteropPointer = 0xA005;

Cardinal Get16(const std::vector<Byte>& d, size_t at) { return Cardinal(d[at] | (d[at + 1] << 8)); }
Cardinal Get32(const std::vector<Byte>& d, size_t at) { return Get16(d, at) | (Get16(d, at + 2) << 16); }
void Put16(std::vector<Byte>& d, size_t at, Cardinal v) { d[at] = Byte(v), d[at + 1] = Byte(v >> 8); }
void Put32(std::vector<Byte>& d, size_t at, Cardinal v) { Put16(d, at, v & 0xFFFF), Put16(d, at + 2, v >> 16); }

// The offset the main directory gives for a pointer tag; 0 when absent.
Cardinal PointedDirectory(const std::vector<Byte>& tiff, Word tag) {
  if (tiff.size() < 8 || tiff[0] != 'I' || tiff[1] != 'I') return 0;
  const size_t ifd = Get32(tiff, 4);
  if (ifd + 2 > tiff.size()) return 0;
  const size_t n = Get16(tiff, ifd);
  for (size_t i = 0; i < n && ifd + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (Get16(tiff, e) == tag) return Get32(tiff, e + 8);
  }
  return 0;
}

// The library counts every text among the directory's entries, but writes the texts' entries
// only when some text needs room outside its entry (more than four bytes with its zero):
// when all are that short, the directory has fewer entries than it states, and the library
// stops the program on its own check of the layout (built without that check, it would
// write a directory ending in entries of zeros). Such texts go with one more that needs
// room, under a tag none of ours uses, whose entry Finish takes out of the written directory
// again; its text stays behind unread, as zeros.
constexpr Word kPlaceholderTag = 0x010D;  // the document name
constexpr char kPlaceholder[] = "placeholder";

constexpr size_t kEntrySize = 12;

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

DPKPROPVARIANT Text(std::string& s) {
  DPKPROPVARIANT v{};
  if (s.empty()) return v;
  v.vt = DPKVT_LPSTR;
  v.VT.pszVal = s.data();
  return v;
}

}  // namespace

std::vector<Byte> THdpMetadata::StandaloneDirectory(const std::vector<Byte>& Tiff, Cardinal Offset) {
  if (Offset == 0 || size_t(Offset) + 2 > Tiff.size()) return {};
  const size_t n = Get16(Tiff, Offset);
  if (size_t(Offset) + 2 + 12 * n + 4 > Tiff.size()) return {};
  std::vector<size_t> kept;
  for (size_t i = 0; i < n; ++i)
    if (Get16(Tiff, Offset + 2 + 12 * i) != kInteropPointer) kept.push_back(Offset + 2 + 12 * i);
  std::vector<Byte> out(2 + 12 * kept.size() + 4, 0);
  Put16(out, 0, Cardinal(kept.size()));
  for (size_t k = 0; k < kept.size(); ++k) {
    const size_t e = kept[k], o = 2 + 12 * k;
    std::copy(Tiff.begin() + Int64(e), Tiff.begin() + Int64(e + 12), out.begin() + Int64(o));
    const Int64 bytes = Int64(TiffTagTypeSize(Word(Get16(Tiff, e + 2)))) * Get32(Tiff, e + 4);
    if (bytes <= 4) continue;
    const size_t from = Get32(Tiff, e + 8);
    if (from + size_t(bytes) > Tiff.size()) return {};
    if (out.size() % 2) out.push_back(0);
    Put32(out, o + 8, Cardinal(out.size()));
    out.insert(out.end(), Tiff.begin() + Int64(from), Tiff.begin() + Int64(from + size_t(bytes)));
  }
  return out;
}

THdpMetadata::THdpMetadata(TIOParamsVals& IOParams) {
  present_ = IOParams.EXIF_HasEXIFData();
  if (!present_) return;
  // The directories are taken apart below, which only a little-endian block allows.
  const std::vector<Byte> tiff = EncodeNewExifBlock(IOParams);
  exif_ = StandaloneDirectory(tiff, PointedDirectory(tiff, kExifPointer));
  gps_ = StandaloneDirectory(tiff, PointedDirectory(tiff, kGpsPointer));
  description_ = IOParams.EXIF_ImageDescription();
  make_ = IOParams.EXIF_Make();
  model_ = IOParams.EXIF_Model();
  software_ = IOParams.EXIF_Software();
  date_time_ = IOParams.EXIF_DateTime();
  artist_ = IOParams.EXIF_Artist();
  copyright_ = IOParams.EXIF_Copyright();
  // Texts are written in their entries' own four bytes up to three characters long.
  bool some = false, room = false;
  for (const std::string* t : {&description_, &make_, &model_, &software_, &date_time_, &artist_, &copyright_}) {
    some = some || !t->empty();
    room = room || std::strlen(t->c_str()) + 1 > 4;
  }
  placeholder_ = some && !room;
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
  if (!Failed(err) && !exif_.empty())
    err = PKImageEncode_SetEXIFMetadata_WMP(Encoder, exif_.data(), U32(exif_.size()));
  if (!Failed(err) && !gps_.empty()) err = PKImageEncode_SetGPSInfoMetadata_WMP(Encoder, gps_.data(), U32(gps_.size()));
  if (!Failed(err)) return true;
  why = "the EXIF data cannot be written (" + JxrErrorText(err) + ")";
  return false;
}

bool THdpMetadata::Finish(std::vector<Byte>& File, std::string& why) const {
  why = "the encoder's directory is not as expected";
  TContainerDirectory directory;
  if (!directory.Read(File)) return false;
  if (placeholder_) {
    const auto i = directory.Find(File, kPlaceholderTag);
    if (!i) return false;
    const size_t entry = directory.Entry(*i);
    const size_t count = Get32(File, entry + 4), text = Get32(File, entry + 8);
    if (Get16(File, entry + 2) != ttAscii || count != placeholder_text_.size() + 1 || text + count > File.size() ||
        std::memcmp(&File[text], placeholder_text_.c_str(), count) != 0)
      return false;
    std::fill(File.begin() + Int64(text), File.begin() + Int64(text + count), 0);
    directory.Remove(File, *i);
  }
  why.clear();
  return true;
}
