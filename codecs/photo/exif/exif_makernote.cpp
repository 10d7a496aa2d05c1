#include "codecs/photo/exif/exif_makernote.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tiff_directory.h"

namespace {

using namespace std::string_view_literals;

// Notes whose offsets count from the note itself (or from a TIFF header of its own).
constexpr std::string_view kSelfContained[] = {
    "Nikon\0\x02"sv, "OLYMPUS\0"sv, "OM SYSTEM\0"sv, "Apple iOS\0"sv, "FUJIFILM"sv, "PENTAX \0"sv, "LEICA\0\0\0"sv,
};

enum class TOrder { Exif, Big, FromNote };

// Notes whose offsets count from the TIFF structure's start, after a signature: where
// their directory starts and in which byte order it is.
struct TAbsoluteDialect {
  std::string_view Signature;
  size_t Directory;
  TOrder Order;
};
constexpr TAbsoluteDialect kAbsolute[] = {
    {"SONY DSC \0\0\0"sv, 12, TOrder::Exif}, {"SONY CAM \0\0\0"sv, 12, TOrder::Exif},
    {"Panasonic\0\0\0"sv, 12, TOrder::Exif}, {"OLYMP\0"sv, 8, TOrder::Exif},
    {"CAMER\0"sv, 8, TOrder::Exif},          {"MINOL\0"sv, 8, TOrder::Exif},
    {"SANYO\0"sv, 8, TOrder::Exif},          {"EPSON\0"sv, 8, TOrder::Exif},
    {"Nikon\0\x01\0"sv, 8, TOrder::Exif},    {"QVC\0\0\0"sv, 6, TOrder::Big},
    {"AOC\0"sv, 6, TOrder::FromNote},
};

bool StartsWith(const std::vector<Byte>& note, std::string_view signature) {
  return note.size() >= signature.size() && std::memcmp(note.data(), signature.data(), signature.size()) == 0;
}

constexpr size_t kEntrySize = 12;
// More entries than any maker writes: such a count is not a directory.
constexpr Word kMostEntries = 1024;

// Where the offsets of a directory's out-of-line values stand, and the values' extents.
struct TOffsets {
  struct TValue {
    size_t Entry;  // position of the entry in the note
    Int64 First, End;  // [offset, offset + size) as written
  };
  std::vector<TValue> Values;
};

// The directory at At, read in the byte order intel; none when the bytes are no directory.
std::optional<TOffsets> ReadOffsets(const std::vector<Byte>& note, size_t at, bool intel) {
  if (at + 2 > note.size()) return std::nullopt;
  const Word count = tiff_bytes::Get16(&note[at], intel);
  if (count == 0 || count > kMostEntries || at + 2 + count * kEntrySize > note.size()) return std::nullopt;
  TOffsets o;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = at + 2 + i * kEntrySize;
    const Byte* e = &note[entry];
    const Word type = tiff_bytes::Get16(e + 2, intel);
    if (type < ttByte || type > ttLongOffset) return std::nullopt;
    const Int64 size = Int64(TiffTagTypeSize(type)) * Int64(tiff_bytes::Get32(e + 4, intel));
    if (size <= 4) continue;
    const Int64 offset = tiff_bytes::Get32(e + 8, intel);
    o.Values.push_back({entry, offset, offset + size});
  }
  return o;
}

bool Inside(const TOffsets::TValue& v, Int64 base, size_t size) { return v.First >= base && v.End <= base + Int64(size); }

// How many values lie inside the note when offsets count from Base (the note's place).
size_t CountInside(const TOffsets& o, Int64 base, size_t size) {
  return size_t(std::count_if(o.Values.begin(), o.Values.end(), [&](const auto& v) { return Inside(v, base, size); }));
}

// The note with the offsets of its values moved by To - From. A value that lay outside
// the note (a preview the camera stored further on in its file) does not come along: its
// entry keeps no value rather than point at whatever will stand there. The entry stays:
// readers check a maker's offsets against the size of its directory.
std::vector<Byte> Shifted(std::vector<Byte> note, const TOffsets& o, bool intel, Cardinal from, Cardinal to) {
  const Cardinal delta = to - from;  // wraps for a move towards the start, as the sums do
  for (const TOffsets::TValue& v : o.Values) {
    Byte* e = &note[v.Entry];
    if (Inside(v, from, note.size())) tiff_bytes::Put32(e + 8, tiff_bytes::Get32(e + 8, intel) + delta, intel);
    else tiff_bytes::Put32(e + 4, 0, intel);
  }
  // Some makers end their note with a TIFF byte-order mark and the place the note had, so
  // that a reader can find its offsets again after a move: it follows the note.
  if (note.size() >= 8) {
    Byte* trailer = &note[note.size() - 8];
    for (const bool order : {true, false}) {
      const bool mark = order ? trailer[0] == 'I' && trailer[1] == 'I' : trailer[0] == 'M' && trailer[1] == 'M';
      if (mark && tiff_bytes::Get16(trailer + 2, order) == 42 && tiff_bytes::Get32(trailer + 4, order) == from)
        tiff_bytes::Put32(trailer + 4, to, order);
    }
  }
  return note;
}

}  // namespace

std::optional<std::vector<Byte>> MoveMakerNote(const std::vector<Byte>& Note, bool Intel, Cardinal From, Cardinal To) {
  for (std::string_view s : kSelfContained)
    if (StartsWith(Note, s)) return Note;
  if (From == To) return Note;

  for (const TAbsoluteDialect& d : kAbsolute) {
    if (!StartsWith(Note, d.Signature)) continue;
    bool intel = Intel;
    if (d.Order == TOrder::Big) intel = false;
    if (d.Order == TOrder::FromNote) {
      if (Note.size() < 6) return std::nullopt;
      if (Note[4] == 'I' && Note[5] == 'I') intel = true;
      else if (Note[4] == 'M' && Note[5] == 'M') intel = false;
    }
    // A note keeps the byte order its camera wrote it in, whatever order the structure
    // around it was turned to since.
    auto offsets = ReadOffsets(Note, d.Directory, intel);
    if (!offsets && d.Order == TOrder::Exif) offsets = ReadOffsets(Note, d.Directory, intel = !intel);
    // Values of which none lies inside the note tell that it is not laid out this way.
    if (!offsets || (!offsets->Values.empty() && CountInside(*offsets, From, Note.size()) == 0)) return std::nullopt;
    return Shifted(Note, *offsets, intel, From, To);
  }

  // No signature: a directory right at the start, in the EXIF byte order. Its offsets count
  // from the TIFF structure's start, as makers without a signature count them, unless they
  // make more sense from the note's own start; the reading taken leaves at most half of its
  // values outside the note.
  bool intel = Intel;
  auto offsets = ReadOffsets(Note, 0, intel);
  if (!offsets) offsets = ReadOffsets(Note, 0, intel = !intel);
  if (!offsets) return std::nullopt;
  const size_t values = offsets->Values.size();
  const size_t absolute = CountInside(*offsets, From, Note.size()), relative = CountInside(*offsets, 0, Note.size());
  if (absolute == values || (absolute > relative && 2 * absolute >= values)) return Shifted(Note, *offsets, intel, From, To);
  if (relative == values) return Note;
  return std::nullopt;
}
