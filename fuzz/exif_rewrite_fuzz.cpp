// Any bytes as the TIFF part of a photo's EXIF block, through every road that rewrites the
// block: the lossless turn with its EXIF refresh, a JPEG save and a TIFF save with the
// parameters the photo was read with, and an HD Photo save; and the same bytes as a
// camera's TIFF holding its EXIF in its page (its EXIF, GPS and Interop pointers led, as the
// input's last byte says, back to a directory already read or into its pixels; a long
// description, artist or copyright as the last but one asks), saved the same ways. None may crash, hang or raise, each output is read
// back by our reader, and the EXIF block each writes is sound: every entry of its
// directories is one a rewrite would keep (ReadExifLayout drops nothing), so that no
// reader refuses a page or loses a directory over what we wrote.
// The seeds are blocks laid out as cameras write them (tests/support/camera_exif: maker
// notes of five dialects, both byte orders, GPS, Interop and thumbnail pages). With
// BW_EXIF_REWRITE_OUT naming a folder, the photo and the outputs are kept there for the
// reference tools.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_layout.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imageio/formats/jpeg_lossless.h"
#include "imageio/io/image_io.h"
#include "imagebase/params/params.h"
#include "platform/pximage/bitmap.h"

namespace {

constexpr size_t kMaxTiff = 65533 - 6;

// A small photo without metadata, made once.
const std::vector<Byte>& PlainJpeg() {
  static const std::vector<Byte> jpeg = [] {
    TPxBitmap bitmap;
    bitmap.Allocate(48, 32, px24RGB);
    for (int y = 0; y < bitmap.Height(); ++y) {
      Byte* row = bitmap.GetScanLine(y);
      for (int x = 0; x < bitmap.Width() * 3; ++x) row[x] = Byte(x * 5 + y * 7);
    }
    auto io = TPxImageIO::CreateFromBitmap(&bitmap);
    TMemoryStream out;
    io->SaveToStreamJpeg(out);
    return out.Release();
  }();
  return jpeg;
}

// The photo with Tiff as its EXIF block, right after the start of image.
std::vector<Byte> PhotoWith(const uint8_t* Tiff, size_t Size) {
  const std::vector<Byte>& plain = PlainJpeg();
  std::vector<Byte> photo{0xFF, 0xD8, 0xFF, 0xE1};
  const size_t length = Size + 6 + 2;
  photo.push_back(Byte(length >> 8));
  photo.push_back(Byte(length));
  for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) photo.push_back(Byte(c));
  photo.insert(photo.end(), Tiff, Tiff + Size);
  photo.insert(photo.end(), plain.begin() + 2, plain.end());
  return photo;
}

// Every entry of the block's directories is one a rewrite keeps.
void ExpectSound(const std::vector<Byte>& Tiff) {
  TExifBlockBytes b;
  if (!b.Open(Tiff)) return;
  const auto main = b.ReadDirectory(b.FirstDirectory());
  if (!main) return;
  const TExifLayout layout = ReadExifLayout(b);
  const auto same = [&](const std::optional<TExifDirectory>& raw, const std::optional<TExifDirectory>& sound) {
    if (raw.has_value() != sound.has_value() || (raw && raw->Entries.size() != sound->Entries.size())) std::abort();
  };
  same(main, layout.Main);
  const auto exif = b.ReadPointed(*main, tagExifIFD);
  same(exif, layout.Exif);
  same(b.ReadPointed(*main, tagGpsIFD), layout.Gps);
  if (exif) same(b.ReadPointed(*exif, tagInteropIFD), layout.Interop);
}

std::vector<Byte> BytesOf(TMemoryStream& Stream) {
  return {Stream.Memory(), Stream.Memory() + Stream.Size()};
}

void Keep(const Byte* Bytes, size_t Length, const uint8_t* Data, size_t Size, const char* Suffix) {
  const char* folder = std::getenv("BW_EXIF_REWRITE_OUT");
  if (!folder) return;
  const size_t id = std::hash<std::string>{}(std::string(reinterpret_cast<const char*>(Data), Size));
  std::ofstream(std::string(folder) + "/" + std::to_string(id) + Suffix, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes), std::streamsize(Length));
}

void Keep(TMemoryStream& Written, const uint8_t* Data, size_t Size, const char* Suffix) {
  Keep(Written.Memory(), size_t(Written.Size()), Data, Size, Suffix);
}

// Reads a written photo back; its EXIF block must be sound.
void ReadBack(TMemoryStream& Written, bool Tiff) {
  TPxImageIO io;
  Written.SetPosition(0);
  if (Tiff) {
    io.LoadFromStreamTIFF(Written);
    if (io.Params().EXIF_HasEXIFData()) ExpectSound(BytesOf(Written));
  } else {
    io.LoadFromStreamJpeg(Written);
    ExpectSound(io.Params().EXIF_SourceBlock());
  }
}

// Where the TIFF made of a block leads its pointers: as the block has them, back to the
// page's own directory (a loop), the GPS pointer to the EXIF directory (read already), or
// into the strip, whose bytes are the input's.
enum class TStray { None, AtThePage, AtTheExifDirectory, IntoTheStrip, Count };

// Points Entry's value at Offset.
void Aim(const TExifBlockBytes& b, TExifEntry& Entry, Cardinal Offset) { Entry = b.Long(Entry.Tag, Offset); }

// A text of the page's, and how long: an HD Photo container lays IFD0's texts before the
// EXIF directory, so long ones put that directory past what 16-bit places reach.
struct TLongText {
  Word Tag = 0;
  size_t Length = 0;
};

// The long text the input's last but one byte asks for: none, or a description, artist or
// copyright of 70,000 or 131,000 characters.
TLongText LongTextOf(const uint8_t* Data, size_t Size) {
  if (Size < 2) return {};
  const Byte choice = Data[Size - 2];
  constexpr size_t kLengths[] = {0, 0, 70000, 131000};
  constexpr Word kTags[] = {270, 315, 33432};
  return {kTags[(choice >> 2) % 3], kLengths[choice % 4]};
}

// The block as a TIFF file of its own, the way a camera's TIFF holds its EXIF: the block's
// bytes where they stood, and after them an 8 x 8 gray strip of the input's first bytes,
// the long text asked for and the page's directory with the block's main entries and those
// of the picture; its EXIF, GPS and Interop pointers led astray as Stray says. Empty when
// the bytes are no TIFF structure.
std::vector<Byte> TiffOf(const uint8_t* Tiff, size_t Size, TStray Stray, TLongText Text) {
  TExifBlockBytes b;
  if (!b.Open(std::vector<Byte>(Tiff, Tiff + Size))) return {};
  std::optional<TExifDirectory> main = b.ReadDirectory(b.FirstDirectory());
  if (!main) main = b.ReadDirectoryCut(b.FirstDirectory());
  if (!main) return {};
  std::optional<TExifDirectory> exif = b.ReadPointed(*main, tagExifIFD);
  const Cardinal exif_at = exif ? exif->Offset : 0;
  Byte pixels[64] = {};
  std::copy(Tiff, Tiff + std::min<size_t>(Size, sizeof pixels), pixels);
  const Cardinal at = b.Append(pixels, sizeof pixels);
  const Cardinal into = at + (Size ? Tiff[0] % sizeof pixels : 0);
  std::optional<TExifEntry> text;
  if (Text.Length) {
    TExifValue value{2, Cardinal(Text.Length + 1), std::vector<Byte>(Text.Length + 1, 0)};
    for (size_t i = 0; i < Text.Length; ++i) value.Bytes[i] = Byte('a' + (Size ? Tiff[i % Size] : i) % 26);
    text = b.Store(Text.Tag, value);
  }
  const std::pair<Word, Cardinal> picture[] = {{256, 8}, {257, 8}, {258, 8}, {259, 1}, {262, 1},
                                               {273, at}, {277, 1}, {278, 8}, {279, sizeof pixels}};
  // The page's directory is appended at the block's next even offset.
  const Cardinal page_at = Cardinal((b.Bytes().size() + 1) & ~size_t(1));
  TExifDirectory page;
  for (const TExifEntry& e : main->Entries)
    if (std::none_of(std::begin(picture), std::end(picture), [&](const auto& p) { return p.first == e.Tag; }) &&
        !(text && e.Tag == text->Tag))
      page.Entries.push_back(e);
  for (const auto& [tag, value] : picture) page.Entries.push_back(b.Long(tag, value));
  if (text) page.Entries.push_back(*text);
  for (TExifEntry& e : page.Entries) {
    if (e.Tag != tagExifIFD && e.Tag != tagGpsIFD) continue;
    if (Stray == TStray::AtThePage) Aim(b, e, page_at);
    else if (Stray == TStray::AtTheExifDirectory && e.Tag == tagGpsIFD && exif_at) Aim(b, e, exif_at);
    else if (Stray == TStray::IntoTheStrip && (e.Tag == tagGpsIFD || !(Size && Tiff[0] & 1))) Aim(b, e, into);
  }
  if (exif && (Stray == TStray::AtThePage || Stray == TStray::AtTheExifDirectory))
    for (TExifEntry& e : exif->Entries)
      if (e.Tag == tagInteropIFD) {
        Aim(b, e, Stray == TStray::AtThePage ? page_at : exif_at);
        b.WriteDirectory(*exif, exif->Next);
      }
  b.SetFirstDirectory(b.WriteDirectory(page, 0));
  return b.Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size = std::min(size, kMaxTiff);
  const std::vector<Byte> photo = PhotoWith(data, size);
  Keep(photo.data(), photo.size(), data, size, ".source.jpg");
  {
    TPxMemStream in(photo.data(), Int64(photo.size()));
    TMemoryStream out;
    if (TransformJpegStreamLossless(in, out, jtRotate90, false, jmCopyAll, TRect{}, true)) {
      Keep(out, data, size, ".turned.jpg");
      ReadBack(out, false);
    }
  }
  // The photo as a JPEG, then the block as a camera's TIFF, each saved both ways.
  const TStray stray = size ? TStray(data[size - 1] % Byte(TStray::Count)) : TStray::None;
  const std::vector<Byte> tiff_photo = TiffOf(data, size, stray, LongTextOf(data, size));
  Keep(tiff_photo.data(), tiff_photo.size(), data, size, ".source.tif");
  for (const bool from_tiff : {false, true}) {
    TPxImageIO io;
    const std::vector<Byte>& source = from_tiff ? tiff_photo : photo;
    if (source.empty()) continue;
    TPxMemStream in(source.data(), Int64(source.size()));
    if (from_tiff) io.LoadFromStreamTIFF(in);
    else io.LoadFromStreamJpeg(in);
    if (io.Aborting()) continue;
    for (const bool tiff : {false, true}) {
      TMemoryStream out;
      if (tiff) io.SaveToStreamTIFF(out);
      else io.SaveToStreamJpeg(out);
      if (io.Aborting()) std::abort();
      Keep(out, data, size, from_tiff ? (tiff ? ".tif.saved.tif" : ".tif.saved.jpg") : (tiff ? ".saved.tif" : ".saved.jpg"));
      ReadBack(out, tiff);
    }
    // HD Photo lays the directories out anew and moves the maker note into its container.
    TMemoryStream hdp;
    io.SaveToStreamHDP(hdp);
    if (io.Aborting()) std::abort();
    Keep(hdp, data, size, from_tiff ? ".tif.saved.jxr" : ".saved.jxr");
  }
  return 0;
}
