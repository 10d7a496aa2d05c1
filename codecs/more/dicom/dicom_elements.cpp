#include "codecs/more/dicom/dicom_elements.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "imagebase/metadata/dicom_dictionary.h"
#include "platform/core/text.h"

namespace {

constexpr Cardinal kUndefinedLength = 0xFFFFFFFF;
constexpr Word kItemGroup = 0xFFFE;
constexpr Word kItem = 0xE000;
constexpr Word kSequenceDelimiter = 0xE0DD;
// Sequences nest a few levels in real files; a file nesting deeper is damaged or hostile,
// and its deeper levels stay unread instead of taking the stack.
constexpr int kMaxDepth = 32;

enum class TElementResult { kMore, kPixelData, kEnd };

struct TLevel {
  Int64 end;   // the position the level ends at
  int depth;   // 0 for the data set itself, 1 for a sequence's first item, ...
};

bool IsUpper(Byte b) { return b >= 'A' && b <= 'Z'; }

bool VrIs(const char* vr, const char* name) { return vr[0] == name[0] && vr[1] == name[1]; }

// Representations whose explicit form has two reserved bytes and a 4-byte length.
bool HasLongLength(const char* vr) {
  static constexpr const char* kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
  return std::any_of(std::begin(kLong), std::end(kLong), [vr](const char* n) { return VrIs(vr, n); });
}

// The size of one value of a number representation, 0 for the others (bytes and text).
int SwapUnit(const char* vr) {
  if (VrIs(vr, "US") || VrIs(vr, "SS") || VrIs(vr, "OW") || VrIs(vr, "AT")) return 2;
  if (VrIs(vr, "UL") || VrIs(vr, "SL") || VrIs(vr, "FL") || VrIs(vr, "OF") || VrIs(vr, "OL")) return 4;
  if (VrIs(vr, "FD") || VrIs(vr, "OD") || VrIs(vr, "SV") || VrIs(vr, "UV") || VrIs(vr, "OV")) return 8;
  return 0;
}

// The container holds numbers in the host's order whatever the file's.
void SwapValues(std::vector<Byte>& data, int unit) {
  if (unit < 2) return;
  for (size_t i = 0; i + size_t(unit) <= data.size(); i += size_t(unit)) std::reverse(&data[i], &data[i + size_t(unit)]);
}

std::string ValueText(const std::vector<Byte>& data) {
  std::string text(data.begin(), data.end());
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return Trim(text);
}

// The first value of a decimal string as a number, with '.' as its decimal point.
Double FirstDecimal(const std::vector<Byte>& data, Double absent) {
  std::string text = ValueText(data);
  const size_t slash = text.find('\\');
  if (slash != std::string::npos) text.resize(slash);
  double v = 0;
  return TryStrToFloat(Trim(text), v) ? v : absent;
}

Cardinal NumberOf(const std::vector<Byte>& data) {
  if (data.size() == 1) return data[0];
  if (data.size() == 2 || data.size() == 3) {
    Word w;
    std::memcpy(&w, data.data(), 2);
    return w;
  }
  if (data.size() >= 4) {
    Cardinal c;
    std::memcpy(&c, data.data(), 4);
    return c;
  }
  return 0;
}

// The image attributes among the data set's own elements (group 2 and 0x28).
void NoteAttribute(TDICOMContext& c, Word group, Word element, const std::vector<Byte>& data) {
  if (group == 0x0002 && element == 0x0010) {
    c.TransferSyntax = ValueText(data);
    if (c.TransferSyntax == dicom_ts::kExplicitBE) c.LittleEndian = false;
    return;
  }
  if (group != 0x0028) return;
  const Integer n = Integer(NumberOf(data));
  const auto raiseBytes = [&c](Integer bits) { c.BytesPerChannel = std::max(c.BytesPerChannel, (bits + 7) / 8); };
  switch (element) {
    case 0x0002: c.SamplesPerPixel = n; break;
    case 0x0004: c.PhotometricInterpretation = UpperCase(ValueText(data)); break;
    case 0x0006: c.PlanarConfiguration = n; break;
    case 0x0008: {
      // A count that is no number, or no positive one, means the one frame every image has.
      const Integer frames = StrToIntDef(ValueText(data), 1);
      c.FrameCount = frames > 0 ? frames : 1;
      break;
    }
    case 0x0010: c.Height = n; break;
    case 0x0011: c.Width = n; break;
    case 0x0100:
      c.BitsAllocated = n;
      if (c.BitsStored == 0) c.BitsStored = n;
      raiseBytes(n);
      break;
    case 0x0101:
      c.BitsStored = n;
      if (c.BitsAllocated == 0) c.BitsAllocated = n;
      raiseBytes(n);
      break;
    case 0x0103: c.PixelRepresentation = n; break;
    case 0x1050: {
      c.WindowCenter = FirstDecimal(data, -1);
      if (c.WindowCenter == 0) c.WindowCenter = -1;
      break;
    }
    case 0x1051: c.WindowWidth = FirstDecimal(data, -1); break;
    // A rescale that is no number leaves the samples as stored.
    case 0x1052: c.RescaleIntercept = FirstDecimal(data, 0); break;
    case 0x1053: c.RescaleSlope = FirstDecimal(data, 1); break;
    case 0x1201:
    case 0x1202:
    case 0x1203: {
      // As many entries as the value holds: a table shorter than its bit depth promises is
      // looked up only where it has entries.
      std::vector<Word>& map = element == 0x1201 ? c.RMap : element == 0x1202 ? c.GMap : c.BMap;
      map.resize(std::min<size_t>(data.size() / 2, 65536));
      if (!map.empty()) std::memcpy(map.data(), data.data(), map.size() * 2);
      break;
    }
    default: break;
  }
}

class TElementReader {
 public:
  explicit TElementReader(TDICOMContext& c) : c_(c), in_(c.In) {}

  // Reads elements up to the level's end into tags.
  bool ReadLevel(TPxDICOMTags& tags, const TLevel& level) {
    while (in_.Position() + 8 <= level.end) {
      const TElementResult r = ReadElement(tags, level);
      if (r == TElementResult::kPixelData) return true;
      if (r == TElementResult::kEnd) return false;
    }
    return false;
  }

 private:
  Word Swap(Word v) const { return c_.LittleEndian ? v : Word((v >> 8) | (v << 8)); }
  Cardinal Swap(Cardinal v) const { return c_.LittleEndian ? v : __builtin_bswap32(v); }

  // Elements of the image's own data set: not inside any sequence.
  bool AtTop(const TLevel& level) const { return level.depth == 0 && open_sequences_ == 0; }

  TElementResult ReadElement(TPxDICOMTags& tags, const TLevel& level) {
    Word group = 0, element = 0;
    in_.U16LE(group);
    in_.U16LE(element);
    if (group != 0x0002) group = Swap(group), element = Swap(element);
    const bool group2 = group == 0x0002;
    const bool le = group2 || c_.LittleEndian;

    char vr[2];
    std::memcpy(vr, DicomTableVR(group, element), 2);
    Byte two[2];
    if (!in_.Bytes(two, 2)) return TElementResult::kEnd;
    // A file that says it has no explicit representations is taken at its word: a length
    // whose bytes happen to be two capitals must not pass for one.
    const bool implicitSyntax = !group2 && (c_.TransferSyntax == dicom_ts::kImplicitLE);
    const bool isExplicit = !implicitSyntax && (group2 || (IsUpper(two[0]) && IsUpper(two[1])));
    Cardinal length = 0;
    const auto read32 = [&](Cardinal& v) {
      if (le) return in_.U32LE(v);
      return in_.U32BE(v);
    };
    if (isExplicit && !VrIs(vr, "!!")) {
      const char fileVr[2] = {char(two[0]), char(two[1])};
      if (VrIs(vr, "xs")) vr[0] = fileVr[0], vr[1] = fileVr[1];
      if (HasLongLength(fileVr)) {
        if (!in_.Skip(2) || !read32(length)) return TElementResult::kEnd;
      } else {
        Word l16 = 0;
        if (!(le ? in_.U16LE(l16) : in_.U16BE(l16))) return TElementResult::kEnd;
        length = l16;
      }
    } else {
      if (!in_.Seek(in_.Position() - 2) || !read32(length)) return TElementResult::kEnd;
    }
    // Without an explicit representation, what the dictionary leaves open follows from the
    // image: words or bytes of pixel data, signed or unsigned numbers.
    if (VrIs(vr, "xs") && FindDicomDictEntry(group, element)) {
      const char* resolved = group == 0x7FE0 && element == 0x0010
                                 ? (length == kUndefinedLength || c_.BitsAllocated <= 8 ? "OB" : "OW")
                                 : (c_.PixelRepresentation == 1 ? "SS" : "US");
      vr[0] = resolved[0], vr[1] = resolved[1];
    }
    const std::string vrText(vr, 2);
    const Int64 valueStart = in_.Position();

    if (group == 0x7FE0 && element == 0x0010 && AtTop(level)) {
      Byte peek[4] = {};
      const bool peeked = in_.Has(4) && in_.Bytes(peek, 4) && in_.Seek(valueStart);
      const Byte jfif[4] = {0xFF, 0xD8, 0xFF, 0xE0}, swapped[4] = {0xD8, 0xFF, 0xE0, 0xFF};
      if (peeked && (std::memcmp(peek, jfif, 4) == 0 || std::memcmp(peek, swapped, 4) == 0)) {
        c_.ThumbPos = valueStart;
      } else {
        c_.ImagePos = valueStart;
        c_.PixelDataLength = length;
        c_.PixelDataInWords = VrIs(vr, "OW");
        tags.AddTag(group, element, vrText, nullptr, 0);
        return TElementResult::kPixelData;
      }
    }

    if (length == kUndefinedLength) {
      // Not read as a value: the elements inside follow in the same container.
      if (VrIs(vr, "SQ")) ++open_sequences_;
      if (group == kItemGroup && element == kSequenceDelimiter && open_sequences_ > 0) --open_sequences_;
      tags.AddTag(group, element, vrText, nullptr, 0);
      return TElementResult::kMore;
    }
    if (group == kItemGroup && element == kSequenceDelimiter && open_sequences_ > 0) --open_sequences_;
    if (Int64(length) > level.end - valueStart) {
      // The value runs past its item or the file: the rest cannot be told apart from damage.
      tags.AddTag(group, element, vrText, nullptr, 0);
      return TElementResult::kEnd;
    }
    if (VrIs(vr, "SQ")) return ReadSequence(tags, group, element, vrText, valueStart, length, level);

    std::vector<Byte> data;
    if (!in_.Block(data, length)) return TElementResult::kEnd;
    if (!le) SwapValues(data, SwapUnit(vr));
    if (AtTop(level)) NoteAttribute(c_, group, element, data);
    tags.AddTag(group, element, vrText, std::move(data));
    return TElementResult::kMore;
  }

  // A sequence of known length: its first item's elements become the tag's children (when
  // that item has a known, non-zero length); the other items are passed over.
  TElementResult ReadSequence(TPxDICOMTags& tags, Word group, Word element, const std::string& vr, Int64 start,
                              Cardinal length, const TLevel& level) {
    const Int64 end = start + length;
    std::unique_ptr<TPxDICOMTags> childs;
    Word itemGroup = 0, itemElement = 0;
    Cardinal itemLength = 0;
    const bool le = c_.LittleEndian;
    if (length >= 8 && in_.U16LE(itemGroup) && in_.U16LE(itemElement) &&
        (le ? in_.U32LE(itemLength) : in_.U32BE(itemLength)) && Swap(itemGroup) == kItemGroup &&
        Swap(itemElement) == kItem && itemLength != 0 && itemLength != kUndefinedLength &&
        level.depth < kMaxDepth) {
      childs = std::make_unique<TPxDICOMTags>();
      const Int64 itemEnd = std::min<Int64>(in_.Position() + itemLength, end);
      ReadLevel(*childs, TLevel{itemEnd, level.depth + 1});
    }
    tags.AddTag(group, element, vr, nullptr, 0, std::move(childs));
    return in_.Seek(end) ? TElementResult::kMore : TElementResult::kEnd;
  }

  TDICOMContext& c_;
  TStreamReader& in_;
  int open_sequences_ = 0;
};

}  // namespace

bool ReadDicomDataSet(TDICOMContext& Ctx, TPxDICOMTags& Tags) {
  TElementReader reader(Ctx);
  return reader.ReadLevel(Tags, TLevel{Ctx.StreamSize, 0});
}
