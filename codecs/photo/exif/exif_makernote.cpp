#include "codecs/photo/exif/exif_makernote.h"

#include <cstring>
#include <string_view>

#include "codecs/photo/exif/exif_makernote_map.h"
#include "imagebase/metadata/tiff_byte_order.h"

namespace {

using namespace std::string_view_literals;

bool StartsWith(const std::vector<Byte>& note, std::string_view signature, size_t at = 0) {
  return note.size() >= at + signature.size() && std::memcmp(&note[at], signature.data(), signature.size()) == 0;
}

// The byte order a TIFF-like mark at At states; none where there is no mark.
std::optional<bool> OrderMark(const std::vector<Byte>& note, size_t at) {
  if (StartsWith(note, "II"sv, at)) return true;
  if (StartsWith(note, "MM"sv, at)) return false;
  return std::nullopt;
}

// What the walk must know of some makers' notes beyond their plain values.
constexpr Word kOlympusDirectories[] = {0x2010, 0x2020, 0x2030, 0x2031, 0x2040, 0x2050, 0x3000, 0x4000, 0x5000};
constexpr TNoteOffsetPair kOlympusPreviews[] = {{0x0088, 0x0089}, {0x1036, 0x1037}};
constexpr TNoteOffsetPair kOlympusSettingsPreview[] = {{0x0101, 0x0102}};
constexpr TNoteFamily kOlympus{kOlympusDirectories, kOlympusPreviews, 0x2020, kOlympusSettingsPreview, {}};
constexpr Word kNikonDirectories[] = {0x0011, 0x0E10};
constexpr TNoteFamily kNikon{kNikonDirectories, {}, 0, {}, {}};
// Pentax's and Casio's preview pair.
constexpr TNoteOffsetPair kPreviewAt4[] = {{0x0004, 0x0003}};
constexpr TNoteFamily kPreviewAt4Family{{}, kPreviewAt4, 0, {}, {}};
// Notes of no signature: Minolta's preview pair, and the decision data of the notes that
// keep their place in a trailer.
constexpr TNoteOffsetPair kPreviewAt88[] = {{0x0088, 0x0089}};
constexpr TNoteFamily kNoSignature{{}, kPreviewAt88, 0, {}, {}};
constexpr Word kDecisionData[] = {0x0083};
constexpr TNoteFamily kCanon{{}, kPreviewAt88, 0, {}, kDecisionData};
constexpr TNoteFamily kPlain{};

// Notes whose offsets count from the note itself, or from a TIFF header of its own: they
// read right wherever they stand.
enum class TFind { At, Header, Stored };  // the directory at, behind the header at, or at the offset stored at
struct TSelfContained {
  std::string_view Signature;
  TFind Find;
  size_t Directory;
  size_t Mark;  // where "II" or "MM" states the byte order; 0: little-endian
  const TNoteFamily* Family;
};
constexpr TSelfContained kSelfContained[] = {
    {"Nikon\0\x02"sv, TFind::Header, 10, 10, &kNikon},  {"OLYMPUS\0"sv, TFind::At, 12, 8, &kOlympus},
    {"OM SYSTEM\0"sv, TFind::At, 16, 12, &kOlympus},    {"Apple iOS\0"sv, TFind::At, 14, 12, &kPlain},
    {"PENTAX \0"sv, TFind::At, 10, 8, &kPreviewAt4Family},         {"FUJIFILM"sv, TFind::Stored, 8, 0, &kPlain},
    {"GENERALE"sv, TFind::Stored, 8, 0, &kPlain},
};

enum class TOrder { Exif, Big, FromNote };

// Notes whose offsets count from the TIFF structure's start, after a signature: where
// their directory starts and in which byte order it is.
struct TAbsoluteDialect {
  std::string_view Signature;
  size_t Directory;
  TOrder Order;
  const TNoteFamily* Family;
};
constexpr TAbsoluteDialect kAbsolute[] = {
    {"SONY DSC \0\0\0"sv, 12, TOrder::Exif, &kPlain}, {"SONY CAM \0\0\0"sv, 12, TOrder::Exif, &kPlain},
    {"Panasonic\0\0\0"sv, 12, TOrder::Exif, &kPlain}, {"OLYMP\0"sv, 8, TOrder::Exif, &kOlympus},
    {"CAMER\0"sv, 8, TOrder::Exif, &kOlympus},        {"MINOL\0"sv, 8, TOrder::Exif, &kOlympus},
    {"SANYO\0"sv, 8, TOrder::Exif, &kPlain},          {"EPSON\0"sv, 8, TOrder::Exif, &kOlympus},
    {"Nikon\0\x01\0"sv, 8, TOrder::Exif, &kPlain},    {"QVC\0\0\0"sv, 6, TOrder::Big, &kPreviewAt4Family},
    {"AOC\0"sv, 6, TOrder::FromNote, &kPreviewAt4Family},
};

// Layouts that are no directory, so hold no offsets: fixed binary records and texts.
bool HoldsNoOffsets(const std::vector<Byte>& note) {
  const auto at = [&](size_t i) { return note.size() > i ? note[i] : Byte(0); };
  const auto letter = [](Byte b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
  if (StartsWith(note, "KDK"sv) || StartsWith(note, "VER:"sv) || StartsWith(note, "RECONYXUF\0"sv) ||
      StartsWith(note, "RECONYXH2\0"sv) || StartsWith(note, "Eastman Kodak"sv, 8))
    return true;
  // Reconyx's record, and a Kodak one that opens with its version.
  if (at(0) == 0x01 && at(1) == 0xF1 && (at(2) == 2 || at(2) == 3) && at(3) == 0) return true;
  if (StartsWith(note, "\x01\0"sv) && at(2) <= 1 && StartsWith(note, "\0\0\0\x04\0"sv, 3) && letter(at(8)) &&
      letter(at(9)) && letter(at(10)) && letter(at(11)))
    return true;
  // A Kodak record that names the picture's file.
  if (StartsWith(note, "JPG"sv, 41) && !OrderMark(note, 0) && !StartsWith(note, "AOC"sv)) return true;
  // A text, maybe closed by zeros.
  size_t text = 0;
  while (text < note.size() && (note[text] == '\t' || note[text] == '\n' || note[text] == '\r' ||
                                (note[text] >= 0x20 && note[text] < 0x7F)))
    ++text;
  if (text == 0) return false;
  for (size_t i = text; i < note.size(); ++i)
    if (note[i] != 0) return false;
  return true;
}

// Some makers end their note with a TIFF byte-order mark, 42 and the place the note had
// when its offsets were written, so that a reader finds its values again after an editor
// moved it: its offsets count from there.
struct TTrailer {
  bool Intel;
  Cardinal Place;
};
std::optional<TTrailer> Trailer(const std::vector<Byte>& note) {
  if (note.size() < 8) return std::nullopt;
  const size_t at = note.size() - 8;
  const std::optional<bool> intel = OrderMark(note, at);
  if (!intel || tiff_bytes::Get16(&note[at + 2], *intel) != 42) return std::nullopt;
  return TTrailer{*intel, tiff_bytes::Get32(&note[at + 4], *intel)};
}

// The readings tried of a note, and the best of them: the one that finds the most of its
// offsets inside it.
class TReadings {
 public:
  TReadings(const std::vector<Byte>& note, Cardinal from, Cardinal to)
      : note_(note), trailer_(Trailer(note)), from_(from), to_(to) {}

  // Offsets counted from the structure's start: from the place a trailer keeps, or from
  // where the note stood.
  void Structure(bool intel, size_t directory, const TNoteFamily& family) {
    if (trailer_ && trailer_->Place != from_) Try({intel, directory, -Int64(trailer_->Place), true}, family);
    Try({intel, directory, -Int64(from_), true}, family);
  }
  // Offsets counted from a place inside the note, or from each one's own entry.
  void Own(bool intel, size_t directory, Int64 origin, const TNoteFamily& family) {
    Try({intel, directory, origin, false, false}, family);
  }
  void FromEntries(bool intel, size_t directory, const TNoteFamily& family) {
    Try({intel, directory, 0, false, true}, family);
  }

  bool Found() const { return best_.has_value(); }
  // The note moved as its best reading tells; none when no reading was plausible.
  std::optional<std::vector<Byte>> Moved() const {
    if (!best_) return std::nullopt;
    const Cardinal delta = best_->Reading.Moves ? Cardinal(Int64(to_) + best_->Reading.Origin) : 0;
    std::vector<Byte> moved = best_->Map.Moved(note_, delta);
    if (best_->Reading.Moves && trailer_) tiff_bytes::Put32(&moved[moved.size() - 4], to_, trailer_->Intel);
    return moved;
  }
  // Whether the best reading finds any offset at all.
  bool HoldsOffsets() const { return best_ && best_->Map.Offsets() > 0; }

 private:
  struct TBest {
    TNoteReading Reading;
    TMakerNoteMap Map;
  };

  void Try(const TNoteReading& reading, const TNoteFamily& family) {
    std::optional<TMakerNoteMap> map = TMakerNoteMap::Read(note_, reading, family);
    if (!map || !map->Plausible()) return;
    // More offsets inside wins; of as many, the one leaving fewer outside, then the first.
    const auto outside = [](const TMakerNoteMap& m) { return m.Offsets() - m.Inside(); };
    if (!best_ || map->Inside() > best_->Map.Inside() ||
        (map->Inside() == best_->Map.Inside() && outside(*map) < outside(best_->Map)))
      best_ = TBest{reading, std::move(*map)};
  }

  const std::vector<Byte>& note_;
  std::optional<TTrailer> trailer_;
  Cardinal from_, to_;
  std::optional<TBest> best_;
};

// A directory found after a signature no dialect above names: at an even place past the
// signature's text, or behind a TIFF header of its own.
constexpr size_t kLongestSignature = 32;
std::optional<std::vector<Byte>> AfterUnknownSignature(const std::vector<Byte>& note, bool intel, Cardinal from,
                                                       Cardinal to) {
  const auto printable = [&](size_t i) { return note.size() > i && note[i] >= 0x20 && note[i] < 0x7F; };
  if (!printable(0) || !printable(1)) return std::nullopt;
  for (size_t at = 2; at < kLongestSignature && at + 2 <= note.size(); at += 2) {
    TReadings readings(note, from, to);
    if (const std::optional<bool> mark = OrderMark(note, at);
        mark && note.size() >= at + 8 && tiff_bytes::Get16(&note[at + 2], *mark) == 42) {
      const size_t directory = at + tiff_bytes::Get32(&note[at + 4], *mark);
      readings.Own(*mark, directory, Int64(at), kPlain);
      readings.Own(*mark, directory, 0, kPlain);
      readings.Structure(*mark, directory, kPlain);
    } else {
      for (const bool order : {intel, !intel}) {
        readings.Structure(order, at, kPlain);
        readings.Own(order, at, 0, kPlain);
        readings.Own(order, at, Int64(at), kPlain);
        readings.FromEntries(order, at, kPlain);
      }
    }
    // A directory with nothing out of line tells nothing of how its offsets count, and
    // is as likely a record's bytes that happen to read as one.
    if (readings.HoldsOffsets()) return readings.Moved();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<Byte>> MoveMakerNote(const std::vector<Byte>& Note, bool Intel, Cardinal From, Cardinal To) {
  for (const TSelfContained& d : kSelfContained) {
    if (!StartsWith(Note, d.Signature)) continue;
    if (Note.size() < d.Directory + 8) return Note;
    const bool intel = d.Mark == 0 || OrderMark(Note, d.Mark).value_or(Intel);
    size_t directory = d.Directory;
    Int64 origin = 0;
    if (d.Find == TFind::Header) {
      directory += tiff_bytes::Get32(&Note[d.Directory + 4], intel);
      origin = Int64(d.Directory);
    } else if (d.Find == TFind::Stored) {
      directory = tiff_bytes::Get32(&Note[d.Directory], true);
    }
    TReadings readings(Note, From, To);
    readings.Own(intel, directory, origin, *d.Family);
    if (readings.Found()) return readings.Moved();
    // Unreadable, it is carried as it stands: nothing in it counts from outside. Readable,
    // with most of its values outside it, it is no note of this layout.
    if (!TMakerNoteMap::Read(Note, {intel, directory, origin, false, false}, *d.Family)) return Note;
    return std::nullopt;
  }
  if (HoldsNoOffsets(Note)) return Note;

  for (const TAbsoluteDialect& d : kAbsolute) {
    if (!StartsWith(Note, d.Signature)) continue;
    bool intel = Intel;
    if (d.Order == TOrder::Big) intel = false;
    if (d.Order == TOrder::FromNote) intel = OrderMark(Note, 4).value_or(Intel);
    TReadings readings(Note, From, To);
    readings.Structure(intel, d.Directory, *d.Family);
    // A note keeps the byte order its camera wrote it in, whatever order the structure
    // around it was turned to since.
    if (d.Order == TOrder::Exif) readings.Structure(!intel, d.Directory, *d.Family);
    return readings.Moved();
  }

  // No signature: a directory right at the start. Its offsets count from the TIFF
  // structure's start, as makers without a signature count them, unless they make more
  // sense from the note's own start.
  TReadings readings(Note, From, To);
  const TNoteFamily& family = Trailer(Note) ? kCanon : kNoSignature;
  for (const bool order : {Intel, !Intel}) {
    readings.Structure(order, 0, family);
    readings.Own(order, 0, 0, family);
    readings.FromEntries(order, 0, family);
  }
  if (readings.Found()) return readings.Moved();
  return AfterUnknownSignature(Note, Intel, From, To);
}
