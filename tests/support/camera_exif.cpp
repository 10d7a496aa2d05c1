/*
 * Builds a camera-like EXIF block byte by byte, wraps it in a JPEG, and reads metadata back for
 * comparison. BuildCameraExif first measures the directories with zero pointers, derives the
 * positions from those sizes, then lays the directories again with the real ones; the maker's note
 * is built twice in the same way, since its offsets can depend on where it stands.
 * WriteCameraPhoto passes that block through Damage and hands it to JpegWithExif. ExifBytes reads
 * or patches fields in such a block, while ExifToolTags turns printed lines into a map that the
 * filters and ExifToolChanges work on.
 */
#include "tests/support/camera_exif.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/jpeg_segments.h"
#include "tests/support/maker_note_builder.h"
#include "tests/support/test_support.h"

namespace bwtest {

namespace {

enum : uint16_t { tByte = 1, tAscii = 2, tShort = 3, tLong = 4, tRational = 5, tUndefined = 7, tSLong = 9, tSRational = 10 };

using Bytes = std::vector<uint8_t>;

class Order {
 public:
  explicit Order(bool big) : big_(big) {}
  Bytes U16(uint16_t v) const { return big_ ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)}; }
  Bytes U32(uint32_t v) const {
    Bytes b{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    if (!big_) std::reverse(b.begin(), b.end());
    return b;
  }
  // Signed numbers are cast to uint32_t and keep their two's complement bits, so the same function
  // serves tRational and tSRational: -1 is written as FFFFFFFF.
  Bytes Rationals(std::initializer_list<std::pair<int32_t, int32_t>> values) const {
    Bytes b;
    for (const auto& [n, d] : values) {
      Append(b, U32(uint32_t(n)));
      Append(b, U32(uint32_t(d)));
    }
    return b;
  }
  static void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }
  bool big() const { return big_; }

 private:
  bool big_;
};

Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

struct Entry {
  uint16_t tag, type;
  uint32_t count;
  Bytes value;  // already in the directory's byte order
};

// The count includes the closing zero that Text adds, as TIFF wants for ASCII values: "N" counts
// 2.
Entry Ascii(uint16_t tag, const std::string& s) { return {tag, tAscii, uint32_t(s.size() + 1), Text(s)}; }
// The count is in units of the type, not bytes, and is not checked against the value: three
// tRational need 24 bytes. The maker note's entry differs, counting the note's bytes while its
// value is a four-byte offset.
Entry Raw(uint16_t tag, uint16_t type, uint32_t count, Bytes value) { return {tag, type, count, std::move(value)}; }

// A directory and its out-of-line values, to stand at position At of the enclosing bytes;
// offsets are written as positions minus Base.
Bytes Directory(std::vector<Entry> entries, size_t at, size_t base, const Order& o, uint32_t next = 0) {
  // TIFF wants ascending tags, while callers add entries as they come, such as 0x011A after
  // 0x8825. Sorting first also puts the out-of-line values in tag order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  Bytes out;
  Order::Append(out, o.U16(uint16_t(entries.size())));
  Bytes data;
  // The values start after the count, the 12-byte entries and the next pointer. With 6 entries at
  // position 8 that is 8 + 2 + 72 + 4 = 86, so a make of "Canon" with its zero takes 86 to 91 and
  // the next value starts at 92.
  const size_t data_at = at + 2 + 12 * entries.size() + 4;
  for (const Entry& e : entries) {
    Order::Append(out, o.U16(e.tag));
    Order::Append(out, o.U16(e.type));
    Order::Append(out, o.U32(e.count));
    if (e.value.size() <= 4) {
      Bytes field = e.value;
      field.resize(4, 0);
      Order::Append(out, field);
    } else {
      Order::Append(out, o.U32(uint32_t(data_at + data.size() - base)));
      Order::Append(data, e.value);
      if (data.size() % 2) data.push_back(0);
    }
  }
  Order::Append(out, o.U32(next));
  Order::Append(out, data);
  return out;
}

// The size depends on the number of entries and the lengths of their values alone, so position,
// base and byte order can be arbitrary here. That is what lets BuildCameraExif measure with
// placeholder pointers.
size_t DirectorySize(const std::vector<Entry>& entries) {
  Order o(false);
  return Directory(entries, 0, 0, o).size();
}

struct MakerNote {
  std::string make, model;
  Bytes bytes;
  // What its entry states of its size, when that is less than the bytes laid.
  size_t stated = 0;
  size_t Stated() const { return stated ? stated : bytes.size(); }
};

// A JPEG picture of the least bytes a preview holds.
const Bytes kTinyJpeg{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01, 0xFF, 0xD9};

// "Nikon", version 2.10 and a big-endian TIFF header of its own at 10, its directory at
// 18: its offsets count from the header.
MakerNote NikonNote(std::string model, const NoteDirectory& d, size_t at) {
  Bytes note{'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
  Order::Append(note, d.Lay(at + note.size(), int64_t(at) + 10));
  return {"NIKON CORPORATION", std::move(model), note};
}

// The maker's note to stand at position At of the block.
MakerNote BuildMakerNote(MakerNoteKind kind, size_t at, const Order& block) {
  switch (kind) {
    case MakerNoteKind::Canon: {
      // The note has no signature and its base is 0, so offsets count from the start of the whole
      // block and change with at. Moving the finished bytes elsewhere would leave them pointing at
      // the wrong place.
      const Order& o = block;
      std::vector<Entry> e{Ascii(0x0006, "Canon EOS TEST JPEG"), Ascii(0x0007, "Firmware Version 1.2.3"),
                           Ascii(0x0009, "Maker Note Owner"), Raw(0x0010, tLong, 1, o.U32(0x80000218))};
      return {"Canon", "Canon EOS TEST", Directory(e, at, 0, o)};
    }
    case MakerNoteKind::Olympus: {
      const Order& o = block;
      Bytes note{'O', 'L', 'Y', 'M', 'P', 0, 1, 0};
      Bytes special;
      for (uint32_t v : {0u, 1u, 2u}) Order::Append(special, o.U32(v));
      std::vector<Entry> e{Raw(0x0200, tLong, 3, special), Raw(0x0201, tShort, 1, o.U16(2)),
                           Raw(0x0204, tRational, 1, o.Rationals({{3, 2}})), Ascii(0x0207, "D4029TEST")};
      Order::Append(note, Directory(e, at + note.size(), 0, o));
      return {"OLYMPUS OPTICAL CO.,LTD", "C2020Z", note};
    }
    case MakerNoteKind::Sony: {
      const Order& o = block;
      Bytes note{'S', 'O', 'N', 'Y', ' ', 'D', 'S', 'C', ' ', 0, 0, 0};
      std::vector<Entry> e{Raw(0x0102, tLong, 1, o.U32(2)), Raw(0x0104, tSRational, 1, o.Rationals({{-1, 3}})),
                           Ascii(0xB020, "Standard")};
      Order::Append(note, Directory(e, at + note.size(), 0, o));
      return {"SONY", "DSC-TEST", note};
    }
    case MakerNoteKind::Nikon: {
      // A TIFF of its own, big-endian whatever the block is.
      const Order o(true);
      Bytes note{'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8};
      std::vector<Entry> e{Raw(0x0001, tUndefined, 4, {'0', '2', '1', '0'}),
                           Raw(0x0002, tShort, 2, [&] { Bytes b = o.U16(0); Order::Append(b, o.U16(200)); return b; }()),
                           Ascii(0x0004, "FINE   "), Ascii(0x0005, "AUTO        ")};
      // With base at + 10 the offsets do not depend on at: four entries put the first long value
      // at 18 + 2 + 48 + 4 = 72 in the note, written as 62.
      Order::Append(note, Directory(e, at + note.size(), at + 10, o));
      return {"NIKON CORPORATION", "NIKON D70", note};
    }
    case MakerNoteKind::Apple: {
      const Order o(true);
      Bytes note{'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0, 0, 1, 'M', 'M'};
      std::vector<Entry> e{Raw(0x0001, tSLong, 1, o.U32(14)),
                           Raw(0x0008, tSRational, 3, o.Rationals({{-1, 2}, {1, 4}, {3, 8}})),
                           Ascii(0x000B, "BURST-UUID-0001")};
      Order::Append(note, Directory(e, at + note.size(), at, o));
      return {"Apple", "iPhone TEST", note};
    }
    case MakerNoteKind::CanonEdited: {
      // Settings of 11 SHORTs whose first states their size, as Canon's checked records do.
      NoteDirectory d(block.big());
      d.Shorts(0x0001, {22, 2, 0, 3, 4, 0, 1, 0, 4, 0, 1})
          .Ascii(0x0006, "Canon EOS TEST JPEG")
          .Ascii(0x0007, "Firmware Version 1.2.3")
          .Ascii(0x0009, "Maker Note Owner")
          .Long(0x0010, 0x80000218);
      constexpr int64_t kEditorsShift = 128;
      // A base of -128 makes the offsets 128 larger than the positions of their values, as though
      // the note had stood further on. A note at 1000 with a value at 1100 states 1228, and the
      // trailer is given 1128: the difference of 100 is the value's true distance into the note.
      Bytes note = d.Lay(at, -kEditorsShift);
      Order::Append(note, NoteTrailer(block.big(), uint32_t(at + kEditorsShift)));
      return {"Canon", "Canon EOS TEST", note};
    }
    case MakerNoteKind::OlympusE1: {
      const bool big = block.big();
      NoteDirectory equipment(big);
      equipment.Bytes(0x0000, tUndefined, {'0', '1', '0', '0'})
          .Ascii(0x0100, "E-1")
          .Ascii(0x0101, "SERIAL-0042")
          .Bytes(0x0103, tRational, block.Rationals({{216, 10}}))
          .Bytes(0x0201, tByte, {0, 5, 0, 0, 0, 0})
          .Ascii(0x0202, "LENS-0007");
      NoteDirectory settings(big);
      settings.Bytes(0x0000, tUndefined, {'0', '1', '0', '0'})
          .Long(0x0100, 1)
          .Data(0x0101, 0x0102, kTinyJpeg)
          .Short(0x0200, 2)
          .Bytes(0x0401, tSRational, block.Rationals({{-1, 3}}));
      NoteDirectory main(big);
      main.Bytes(0x0200, tLong, [&] { Bytes b = block.U32(0); Order::Append(b, block.U32(1)); Order::Append(b, block.U32(2)); return b; }())
          .Ascii(0x0207, "SX151")
          .Held(0x2010, equipment)
          .Held(0x2020, settings);
      Bytes note{'O', 'L', 'Y', 'M', 'P', 0, 1, 0};
      Order::Append(note, main.Lay(at + note.size(), 0));
      return {"OLYMPUS OPTICAL CO.,LTD", "E-1", note};
    }
    case MakerNoteKind::Sigma: {
      NoteDirectory d(block.big());
      d.Ascii(0x0002, "SERIAL0042").Ascii(0x0003, "SINGLE").Ascii(0x0005, "AF-S").Ascii(0x0007, "Daylight");
      Bytes note{'S', 'I', 'G', 'M', 'A', 0, 0, 0, 1, 0};
      Order::Append(note, d.Lay(at + note.size(), 0));
      return {"SIGMA", "SIGMA SD10", note};
    }
    case MakerNoteKind::JvcText: {
      const std::string text = "VER:0100QTY:FINE";
      return {"JVC", "GC-X1E", Bytes(text.begin(), text.end())};
    }
    case MakerNoteKind::KodakRecord: {
      // Fixed big-endian fields after the signature: model, quality, burst, size, date.
      Bytes note{'K', 'D', 'K', ' ', 'I', 'N', 'F', 'O', 'D', 'X', '4', '9', '0', '0', 0, 0,
                 0,   1,   0,   0,   0x09, 0x90, 0x06, 0x60, 0x07, 0xD2, 5, 1, 10, 22, 28, 62};
      // 32 bytes are given and the rest up to 64 are zero. Among the given ones 0x09, 0x90 is 2448
      // and 0x06, 0x60 is 1632, high byte first even in a little-endian block.
      note.resize(64, 0);
      return {"EASTMAN KODAK COMPANY", "KODAK DX4900 ZOOM DIGITAL CAMERA", note};
    }
    case MakerNoteKind::NikonShortStated: {
      NoteDirectory scan(true);
      scan.Ascii(0x0002, "Negative");
      NoteDirectory d(true);
      d.Bytes(0x0001, tUndefined, {'0', '2', '1', '0'})
          .Ascii(0x0004, "FINE   ")
          .Ascii(0x0005, "AUTO        ")
          .Ascii(0x0007, "AF-S  ")
          .Ascii(0x0008, "NORMAL      ")
          .Pointer(0x0E10, kNoteDirectory, scan)
          .Shorts(0x0E22, {0, 0, 0, 0});
      MakerNote note = NikonNote("COOLPIX P6000", d, at);
      // The depth's value is laid last before the scan directory.
      note.stated = note.bytes.size() - scan.Size() - 4;
      return note;
    }
    case MakerNoteKind::NikonPreviewOutside: {
      NoteDirectory preview(true);
      preview.Short(0x0103, 6).Data(0x0201, 0x0202, kTinyJpeg);
      NoteDirectory d(true);
      d.Bytes(0x0001, tUndefined, {'0', '2', '1', '0'}).Ascii(0x0004, "FINE   ").Pointer(0x0011, kNoteLong, preview);
      MakerNote note = NikonNote("NIKON D2Hs", d, at);
      // The preview is laid last.
      note.stated = note.bytes.size() - kTinyJpeg.size();
      return note;
    }
  }
  return {};
}

}  // namespace

std::string MakerNoteKindName(MakerNoteKind Kind) {
  switch (Kind) {
    case MakerNoteKind::Canon: case MakerNoteKind::CanonEdited: return "Canon";
    case MakerNoteKind::Olympus: case MakerNoteKind::OlympusE1: return "Olympus";
    case MakerNoteKind::Sony: return "Sony";
    case MakerNoteKind::Nikon: case MakerNoteKind::NikonShortStated: case MakerNoteKind::NikonPreviewOutside: return "Nikon";
    case MakerNoteKind::Apple: return "Apple";
    case MakerNoteKind::Sigma: return "Sigma";
    case MakerNoteKind::JvcText: return "JVC";
    case MakerNoteKind::KodakRecord: return "Kodak";
  }
  return "?";
}

namespace {

// Names the variants one by one and leaves plain kinds to MakerNoteKindName. A new variant that
// shares a maker needs a case here, or its label equals that of the plain kind.
std::string KindLabel(MakerNoteKind Kind) {
  switch (Kind) {
    case MakerNoteKind::CanonEdited: return "CanonEdited";
    case MakerNoteKind::OlympusE1: return "OlympusE1";
    case MakerNoteKind::JvcText: return "JvcText";
    case MakerNoteKind::KodakRecord: return "KodakRecord";
    case MakerNoteKind::NikonShortStated: return "NikonShortStated";
    case MakerNoteKind::NikonPreviewOutside: return "NikonPreviewOutside";
    default: return MakerNoteKindName(Kind);
  }
}

}  // namespace

// Lays header, main, Exif, interoperability and GPS directories, maker's note and thumbnail in
// that order. The positions are sums of sizes, so the parts must be appended in the same order in
// which the positions were added up.
std::vector<uint8_t> BuildCameraExif(const CameraExif& X, const std::vector<uint8_t>& ThumbnailJpeg) {
  const Order o(X.BigEndian);
  const Bytes user_comment = [] {
    Bytes b{'A', 'S', 'C', 'I', 'I', 0, 0, 0};
    const std::string text = "A comment from the camera";
    b.insert(b.end(), text.begin(), text.end());
    return b;
  }();
  // The maker note's make and model are fixed before the positions: only its bytes move.
  const MakerNote probe = BuildMakerNote(X.Kind, 0, o);

  std::vector<Entry> interop{Ascii(0x0001, "R98"), Raw(0x0002, tUndefined, 4, {'0', '1', '0', '0'})};
  std::vector<Entry> gps{Raw(0x0000, tByte, 4, {2, 3, 0, 0}), Ascii(0x0001, "N"),
                         Raw(0x0002, tRational, 3, o.Rationals({{48, 1}, {51, 1}, {2916, 100}})), Ascii(0x0003, "E"),
                         Raw(0x0004, tRational, 3, o.Rationals({{2, 1}, {17, 1}, {4020, 100}}))};
  if (X.FullGps) {
    // The first eight bytes name the character set, and no zero closes the text, so the count is 8
    // + 3 = 11.
    Bytes method{'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'G', 'P', 'S'};
    gps.push_back(Raw(0x001B, tUndefined, uint32_t(method.size()), method));
    gps.push_back(Ascii(0x001D, "2024:05:06"));
  }
  // Pointers and the maker note's offset are placeholders until the positions are known.
  const auto exif_entries = [&](uint32_t note_at, uint32_t interop_at) {
    // The entry 0x927C counts the note's stated bytes but holds a ready offset; as that value is
    // four bytes long, Directory writes it into the entry as it stands. The sizes 64 and 48 match
    // the picture WriteCameraPhoto makes.
    return std::vector<Entry>{Raw(0x829A, tRational, 1, o.Rationals({{1, 250}})),
                              Raw(0x829D, tRational, 1, o.Rationals({{28, 10}})),
                              Raw(0x9000, tUndefined, 4, {'0', '2', '3', '1'}),
                              Ascii(0x9003, "2024:05:06 07:08:09"),
                              Raw(0x9101, tUndefined, 4, {1, 2, 3, 0}),
                              Raw(0x927C, tUndefined, uint32_t(probe.Stated()), o.U32(note_at)),
                              Raw(0x9286, tUndefined, uint32_t(user_comment.size()), user_comment),
                              Raw(0xA000, tUndefined, 4, {'0', '1', '0', '0'}),
                              Raw(0xA001, tShort, 1, o.U16(1)),
                              Raw(0xA002, tLong, 1, o.U32(64)),
                              Raw(0xA003, tLong, 1, o.U32(48)),
                              Raw(0xA005, tLong, 1, o.U32(interop_at)),
                              Raw(0xA401, tShort, 1, o.U16(1)),
                              Ascii(0xA430, "Owner Name"),
                              Ascii(0xA431, "BODY-0042"),
                              Ascii(0xA433, "Lens Maker"),
                              Ascii(0xA434, "Lens Model 35mm F1.4"),
                              Ascii(0xA435, "LENS-0007")};
  };
  const auto main_entries = [&](uint32_t exif_at, uint32_t gps_at) {
    std::vector<Entry> e{Ascii(0x010F, probe.make), Ascii(0x0110, probe.model),
                         Raw(0x0112, tShort, 1, o.U16(uint16_t(X.Orientation))), Ascii(0x0131, "Camera Firmware"),
                         Raw(0x8769, tLong, 1, o.U32(exif_at)), Raw(0x8825, tLong, 1, o.U32(gps_at))};
    if (X.Resolution) {
      e.push_back(Raw(0x011A, tRational, 1, o.Rationals({{300, 1}})));
      e.push_back(Raw(0x011B, tRational, 1, o.Rationals({{300, 1}})));
      e.push_back(Raw(0x0128, tShort, 1, o.U16(2)));
    }
    return e;
  };
  // The maker note's value is the note itself, not an offset: it is placed by hand.
  const auto without_note = [](std::vector<Entry> e) {
    for (Entry& x : e)
      if (x.tag == 0x927C) x.value = {0, 0, 0, 0};
    return e;
  };

  const size_t main_at = 8;
  const size_t exif_at = main_at + DirectorySize(main_entries(0, 0));
  const size_t interop_at = exif_at + DirectorySize(without_note(exif_entries(0, 0)));
  const size_t gps_at = interop_at + DirectorySize(interop);
  const size_t note_at = gps_at + DirectorySize(gps);
  // The second build must come out as long as the probe, whose stated size goes into the entry;
  // the offsets inside may differ.
  const MakerNote note = BuildMakerNote(X.Kind, note_at, o);
  size_t thumbnail_at = note_at + note.bytes.size();
  // Directory gives an even length, so just the note can leave an odd position here. The padding
  // after the note further down must match this step, or the main directory's next pointer would
  // miss the thumbnail directory by a byte.
  thumbnail_at += thumbnail_at % 2;

  Bytes block{uint8_t(X.BigEndian ? 'M' : 'I'), uint8_t(X.BigEndian ? 'M' : 'I')};
  Order::Append(block, o.U16(42));
  Order::Append(block, o.U32(uint32_t(main_at)));
  Order::Append(block, Directory(main_entries(uint32_t(exif_at), uint32_t(gps_at)), main_at, 0, o,
                                 X.Thumbnail ? uint32_t(thumbnail_at) : 0));
  std::vector<Entry> exif = without_note(exif_entries(0, uint32_t(interop_at)));
  for (Entry& e : exif)
    if (e.tag == 0x927C) e.value = o.U32(uint32_t(note_at));
  Order::Append(block, Directory(exif, exif_at, 0, o));
  Order::Append(block, Directory(interop, interop_at, 0, o));
  Order::Append(block, Directory(gps, gps_at, 0, o));
  Order::Append(block, note.bytes);
  if (block.size() % 2) block.push_back(0);
  if (X.Thumbnail) {
    const auto thumbnail = [&](size_t picture_at) {
      return std::vector<Entry>{Raw(0x0103, tShort, 1, o.U16(6)), Raw(0x011A, tRational, 1, o.Rationals({{72, 1}})),
                                Raw(0x011B, tRational, 1, o.Rationals({{72, 1}})), Raw(0x0128, tShort, 1, o.U16(2)),
                                Raw(0x0201, tLong, 1, o.U32(uint32_t(picture_at))),
                                Raw(0x0202, tLong, 1, o.U32(uint32_t(ThumbnailJpeg.size())))};
    };
    // Six entries and two eight-byte fractions take 2 + 72 + 4 + 16 = 94 bytes, so the picture
    // starts 94 after thumbnail_at. The offset in 0x0201 counts from the start of the block.
    const size_t picture_at = thumbnail_at + DirectorySize(thumbnail(0));
    Order::Append(block, Directory(thumbnail(picture_at), thumbnail_at, 0, o));
    Order::Append(block, ThumbnailJpeg);
  }
  return block;
}

const std::vector<CameraExif>& CameraExifCases() {
  // Fields are given by position, so a reordering of CameraExif would quietly swap the flags. The
  // static list outlives the call, so the reference stays valid.
  static const std::vector<CameraExif> cases{
      {MakerNoteKind::Canon, false, 6, false, false, true},  {MakerNoteKind::Olympus, true, 1, true, true, false},
      {MakerNoteKind::Sony, false, 8, false, true, false},   {MakerNoteKind::Nikon, false, 1, false, false, true},
      {MakerNoteKind::Apple, true, 6, true, false, false},
  };
  return cases;
}

const std::vector<CameraExif>& CarriedNoteCases() {
  static const std::vector<CameraExif> cases{
      {MakerNoteKind::CanonEdited, false, 1, false, false, true}, {MakerNoteKind::OlympusE1, true, 1, true, false, false},
      {MakerNoteKind::OlympusE1, false, 1, false, true, false},   {MakerNoteKind::Sigma, false, 1, false, false, false},
      {MakerNoteKind::JvcText, false, 1, false, false, false},    {MakerNoteKind::KodakRecord, true, 1, false, false, false},
  };
  return cases;
}

const std::vector<CameraExif>& OutsideValueCases() {
  static const std::vector<CameraExif> cases{{MakerNoteKind::NikonShortStated, false, 1, false, false, false},
                                             {MakerNoteKind::NikonPreviewOutside, true, 1, false, false, false}};
  return cases;
}

// Kind and byte order alone make the name, so cases that differ just in other fields would share
// one. Test parameters in one suite need unique names.
std::string CameraExifName(const CameraExif& Exif) {
  return KindLabel(Exif.Kind) + (Exif.BigEndian ? "BigEndian" : "LittleEndian");
}

void PrintTo(const CameraExif& Exif, std::ostream* Out) { *Out << CameraExifName(Exif); }

bool WriteCameraPhoto(const std::string& Path, const CameraExif& Exif) {
  return WriteCameraPhoto(Path, Exif, [](std::vector<uint8_t>&) {});
}

bool WriteCameraPhoto(const std::string& Path, const CameraExif& Exif,
                      const std::function<void(std::vector<uint8_t>&)>& Damage) {
  const std::string base = Path + ".base.jpg", thumb = Path + ".thumb.jpg";
  // The second command runs only if the first succeeds, so one exit code covers both. If it is not
  // zero, nothing is written at Path.
  const bool made = Run(std::string(kConvert) + " -size 64x48 gradient:red-blue -sampling-factor 2x2 " + Quote(base) +
                        " && " + kConvert + " -size 32x24 xc:gray " + Quote(thumb))
                        .exit_code == 0;
  if (made) {
    Bytes tiff = BuildCameraExif(Exif, ReadFileBytes(thumb));
    // Damage works on the block before it is wrapped, so it may also change the length:
    // JpegWithExif takes the size from what it receives.
    Damage(tiff);
    WriteFileBytes(Path, JpegWithExif(ReadFileBytes(base), tiff));
  }
  std::filesystem::remove(base);
  std::filesystem::remove(thumb);
  return made;
}

uint16_t ExifBytes::Get16(size_t At) const {
  // EXPECT_LE records the failure but goes on, hence the separate test, which returns 0 rather
  // than read past the end.
  EXPECT_LE(At + 2, t_.size());
  if (At + 2 > t_.size()) return 0;
  return big_ ? uint16_t(t_[At] << 8 | t_[At + 1]) : uint16_t(t_[At + 1] << 8 | t_[At]);
}

uint32_t ExifBytes::Get32(size_t At) const {
  return big_ ? uint32_t(Get16(At)) << 16 | Get16(At + 2) : uint32_t(Get16(At + 2)) << 16 | Get16(At);
}

void ExifBytes::Put16(size_t At, uint16_t Value) {
  // ASSERT_LE leaves the function at once, so a position too near the end fails the test and
  // changes nothing. It can stand here because the function returns void.
  ASSERT_LE(At + 2, t_.size());
  const Bytes b = Order(big_).U16(Value);
  std::copy(b.begin(), b.end(), t_.begin() + std::ptrdiff_t(At));
}

void ExifBytes::Put32(size_t At, uint32_t Value) {
  ASSERT_LE(At + 4, t_.size());
  const Bytes b = Order(big_).U32(Value);
  std::copy(b.begin(), b.end(), t_.begin() + std::ptrdiff_t(At));
}

// Follows pointers from the header: 0 means the main directory, whose offset stands at byte 4.
// 0xA005 lives in the Exif directory, so that is found first through 0x8769; other pointers are
// sought in main. The value field is 8 bytes into an entry, after tag, type and count.
size_t ExifBytes::Directory(uint16_t Pointer) const {
  const size_t main = Get32(4);
  if (Pointer == 0) return main;
  if (Pointer == 0xA005) return Get32(Entry(Directory(0x8769), Pointer) + 8);
  return Get32(Entry(main, Pointer) + 8);
}

// Scans without relying on sorted tags. The third entry of a directory at 8 is at 8 + 2 + 24 = 34.
// When the tag is missing, the test is marked as failed and At is a mere filler.
size_t ExifBytes::Entry(size_t At, uint16_t Tag) const {
  const uint16_t count = Get16(At);
  for (size_t i = 0; i < count; ++i)
    if (Get16(At + 2 + 12 * i) == Tag) return At + 2 + 12 * i;
  ADD_FAILURE() << "no entry " << Tag << " in the directory at " << At;
  return At;
}

// Puts the new Exif segment ahead of the others and copies the rest in their order. A segment
// states its length in 16 bits, so the block with its six signature bytes has to stay below 64
// KiB.
std::vector<uint8_t> JpegWithExif(const std::vector<uint8_t>& Jpeg, const std::vector<uint8_t>& Tiff) {
  JpegParts parts;
  SplitJpeg(Jpeg, parts);
  TPxMarkerList markers;
  Bytes payload{'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), Tiff.begin(), Tiff.end());
  markers.AddMarker(0xE1, payload.data(), Word(payload.size()));
  for (Integer i = 0; i < parts.markers.Count(); ++i) {
    const Byte type = parts.markers.GetMarkerType(i);
    const Byte* data = parts.markers.GetMarkerData(i);
    const Integer length = parts.markers.GetMarkerLength(i);
    // 0xE1 also carries other data such as XMP, so the old segment is dropped by its "Exif"
    // signature; the length test keeps the comparison inside short segments.
    if (type == 0xE1 && length >= 4 && std::equal(data, data + 4, "Exif")) continue;
    markers.AddMarker(type, data, Word(length));
  }
  return JoinJpeg(markers, parts.rest);
}

// Options enters the command unquoted and may hold several switches. With -a a tag can be printed
// more than once, hence a list of values for each key, in the order printed.
std::map<std::string, std::vector<std::string>> ExifToolTags(const std::string& Path, const std::string& Options) {
  const CommandResult r = Run("exiftool -a -G1 -s " + Options + " " + Quote(Path));
  std::map<std::string, std::vector<std::string>> tags;
  std::istringstream lines(r.out);
  std::string line;
  static const std::set<std::string> kFileGroups{"[ExifTool]", "[System]", "[File]", "[Composite]"};
  while (std::getline(lines, line)) {
    const size_t group_end = line.find(']');
    const size_t colon = line.find(" : ");
    if (group_end == std::string::npos || colon == std::string::npos) continue;
    const std::string group = line.substr(0, group_end + 1);
    if (kFileGroups.count(group)) continue;
    // Cuts the name from between the bracket and the first " : ", then trims the column padding:
    // "[IFD0]    Make    : Canon" becomes the key "[IFD0] Make" with the value "Canon". Later
    // colons stay in the value.
    std::string tag = line.substr(group_end + 1, colon - group_end - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    tags[group + " " + tag].push_back(line.substr(colon + 3));
  }
  return tags;
}

// Orientation, resolution and the thumbnail's directory are left out, since from [IFD0] just the
// listed keys pass. MakerGroup is given with its brackets, like "[Canon]"; when it is empty no
// maker's group is kept.
std::map<std::string, std::vector<std::string>> ExifToolCameraMetadata(
    const std::map<std::string, std::vector<std::string>>& Tags, const std::string& MakerGroup) {
  static const std::set<std::string> kCameraTexts{"[IFD0] Make",   "[IFD0] Model",     "[IFD0] Software",
                                                  "[IFD0] ModifyDate", "[IFD0] Artist", "[IFD0] Copyright",
                                                  "[IFD0] ExposureTime"};
  std::map<std::string, std::vector<std::string>> kept;
  for (const auto& [key, values] : Tags) {
    const std::string group = key.substr(0, key.find(']') + 1);
    if (group == "[ExifIFD]" || group == "[GPS]" || group == "[InteropIFD]" || (!MakerGroup.empty() && group == MakerGroup) ||
        kCameraTexts.count(key))
      kept[key] = values;
  }
  return kept;
}

std::string ExifToolPixelSize(const std::string& Path) {
  // -s3 prints bare values, one to a line, so 64 and 48 on two lines become "64 48". If neither
  // tag is printed the result is empty.
  const CommandResult r = Run("exiftool -s3 -ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight " + Quote(Path));
  std::string size;
  for (char c : r.out) size += c == '\n' ? ' ' : c;
  while (!size.empty() && size.back() == ' ') size.pop_back();
  return size;
}

std::vector<std::string> ExifToolWarnings(const std::string& Path) {
  const CommandResult r = Run("exiftool -validate -warning -a -s " + Quote(Path));
  // The set drops repeats and sorts, so the result does not depend on the order of printing.
  std::set<std::string> seen;
  std::istringstream lines(r.out);
  std::string line;
  // The closing count ("Validate") follows from the warnings themselves.
  while (std::getline(lines, line))
    if (line.rfind("Warning", 0) == 0) seen.insert(line);
  return {seen.begin(), seen.end()};
}

std::map<std::string, std::vector<std::string>> ExifToolGroup(const std::map<std::string, std::vector<std::string>>& Tags,
                                                              const std::string& Group) {
  std::map<std::string, std::vector<std::string>> group;
  for (const auto& [key, values] : Tags)
    if (key.rfind(Group + " ", 0) == 0) group[key] = values;
  return group;
}

// Compares value lists as wholes: if one value of a key differs, or the order does, all its old
// values are listed with "-" and all new ones with "+". Orientation going from 6 to 1 gives "-
// [IFD0] Orientation: 6" and "+ [IFD0] Orientation: 1".
std::vector<std::string> ExifToolChanges(const std::map<std::string, std::vector<std::string>>& Before,
                                         const std::map<std::string, std::vector<std::string>>& After,
                                         const std::set<std::string>& OnPurpose) {
  // An entry of OnPurpose can be a full key or a bracketed group such as "[IFD1]", which skips the
  // whole group.
  const auto skipped = [&](const std::string& key) {
    return OnPurpose.count(key) || OnPurpose.count(key.substr(0, key.find(']') + 1));
  };
  std::vector<std::string> changes;
  const auto list = [&](const char* sign, const std::string& key, const std::vector<std::string>& values) {
    for (const std::string& v : values) changes.push_back(std::string(sign) + " " + key + ": " + v);
  };
  for (const auto& [key, values] : Before) {
    if (skipped(key)) continue;
    const auto now = After.find(key);
    if (now == After.end()) {
      list("-", key, values);
    } else if (now->second != values) {
      list("-", key, values);
      list("+", key, now->second);
    }
  }
  for (const auto& [key, values] : After)
    if (!skipped(key) && !Before.count(key)) list("+", key, values);
  return changes;
}

// Warnings that vanish are not reported, and a changed wording counts as new.
std::vector<std::string> NewWarnings(const std::vector<std::string>& Before, const std::vector<std::string>& After) {
  std::vector<std::string> added;
  for (const std::string& w : After)
    if (std::find(Before.begin(), Before.end(), w) == Before.end()) added.push_back(w);
  return added;
}

}  // namespace bwtest
