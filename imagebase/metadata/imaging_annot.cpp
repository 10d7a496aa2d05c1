/*
 * Converts between a flat buffer of image annotations and a list of mark objects. Loading collects
 * the named blocks that follow a mark's attributes and builds the object once the next mark or the
 * end of the data shows that the set is complete. Blocks given as defaults fill in for those a
 * mark lacks. Saving walks the objects and writes attributes and blocks in the same layout, so the
 * offsets used by FinishMark and WriteMarkBlocks must stay in step.
 */
#include "imagebase/metadata/imaging_annot.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "imagebase/metadata/imaging_annot_text.h"
#include "imagebase/metadata/packed_dib.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "platform/core/stream.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"

namespace {

enum : Cardinal { kDefaultBlock = 2, kMarkAttributes = 5, kMarkBlock = 6 };

constexpr const char* kAnoDat = "OiAnoDat";
constexpr const char* kFilNam = "OiFilNam";
constexpr const char* kDib = "OiDIB";
constexpr const char* kGroup = "OiGroup";
constexpr const char* kIndex = "OiIndex";
constexpr const char* kAnText = "OiAnText";

// Embedded pictures are written at this resolution; a new picture's rotation record names
// this screen resolution.
constexpr Integer kDibDpi = 200;
constexpr Integer kScreenDpi = 96;
constexpr Integer kRotationRecordSize = 56;
constexpr Integer kTextHeaderSize = 16;

using TBlockSet = std::map<std::string, std::vector<Byte>>;

bool IsTextMark(Cardinal type) { return type >= annTypedText && type <= annAttachANote; }
bool IsLineMark(Cardinal type) { return type == annStraightLine || type == annFreehandLine; }
bool HasRotation(Cardinal type) { return type == annEmbeddedImage || type == annImageReference || type == annForm; }

// The caller must make sure that four bytes exist at that position; nothing is checked here.
Cardinal Le32(const std::vector<Byte>& b, size_t at) { return tiff_bytes::Get32(b.data() + at, true); }

// The zero-terminated text at the start of a block; a block without the zero is all text.
std::string BlockText(const std::vector<Byte>& b) {
  const char* s = reinterpret_cast<const char*>(b.data());
  return Latin1ToUtf8(std::string_view(s, strnlen(s, b.size())));
}

// The mark's own block wins over a default of the same name. The pointer leads into one of the
// sets and is good only until that set changes.
const std::vector<Byte>* FindBlock(const TBlockSet& current, const TBlockSet& defaults, const char* name) {
  if (auto it = current.find(name); it != current.end()) return &it->second;
  if (auto it = defaults.find(name); it != defaults.end()) return &it->second;
  return nullptr;
}

// A mark is complete when its attributes and blocks have all come; False when a block
// it needs claims more than the block holds.
bool FinishMark(const OIAN_MARK_ATTRIBUTES& attrib, const TBlockSet& current, const TBlockSet& defaults,
                std::unique_ptr<TPxImagingObject>& out) {
  auto o = std::make_unique<TPxImagingObject>();
  o->attrib = attrib;
  const Cardinal type = attrib.uType;
  const std::vector<Byte>* data = FindBlock(current, defaults, kAnoDat);
  if (data && HasRotation(type)) o->rotation = *data;
  if (data && IsLineMark(type)) {
    if (data->size() < 8) return false;
    const Cardinal count = Le32(*data, 4);
    // Points start at byte 8 and take 8 bytes each, so a 24-byte block holds at most (24 - 8) / 8
    // = 2. Dividing the size, instead of multiplying the count, keeps a huge count from
    // overflowing.
    if (count > (data->size() - 8) / 8) return false;
    for (Cardinal i = 0; i < count; ++i)
      o->points.push_back({Integer(Le32(*data, 8 + i * 8)), Integer(Le32(*data, 12 + i * 8))});
  }
  if (IsTextMark(type)) {
    if (const std::vector<Byte>* t = FindBlock(current, defaults, kAnText)) {
      if (t->size() < size_t(kTextHeaderSize)) return false;
      const Cardinal scale = Le32(*t, 8);
      const Cardinal length = Le32(*t, 12);
      // The earlier size check keeps this subtraction from wrapping. A 20-byte block leaves room
      // for a length of at most 4.
      if (length > t->size() - kTextHeaderSize) return false;
      const char* s = reinterpret_cast<const char*>(t->data() + kTextHeaderSize);
      // The text ends at its first zero byte or at the stated length, whichever comes first.
      o->text = Latin1ToUtf8(std::string_view(s, strnlen(s, length)));
      // The font height is worked out from the stored height and the block's scale, so a text mark
      // without a text block keeps its height as read.
      o->attrib.lfFont.lfHeight = AnnotHeightFromScale(attrib.lfFont.lfHeight, scale);
    }
  }
  if (type == annEmbeddedImage) {
    if (const std::vector<Byte>* dib = FindBlock(current, defaults, kDib)) {
      o->image = DecodePackedDib(dib->data(), dib->size());
      // A picture in a form this reader does not decode goes back to the file unchanged.
      if (!o->image) o->dib = *dib;
    }
  }
  if (type == annImageReference)
    if (const std::vector<Byte>* name = FindBlock(current, defaults, kFilNam)) o->fileName = BlockText(*name);
  // Handed over only when every check has passed; on False the caller's pointer is untouched.
  out = std::move(o);
  return true;
}

// Blocks with other names are skipped on loading and so do not come back when the annotations are
// saved.
bool IsKnownBlock(const std::string& name) {
  return name == kAnoDat || name == kFilNam || name == kDib || name == kGroup || name == kIndex || name == kAnText;
}

// Writes the annotation data; named blocks get their lengths as they are built.
class TAnnotWriter {
 public:
  void Put32(Cardinal v) {
    Byte b[4];
    tiff_bytes::Put32(b, v, true);
    out_.insert(out_.end(), b, b + 4);
  }
  void PutBytes(const void* p, size_t n) {
    const Byte* b = static_cast<const Byte*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  // The 12 counts the name's 8 bytes and the length's 4, not the data. A block is thus 20 bytes
  // plus its data: the text "0" with its zero byte makes 22.
  void Block(Cardinal type, const char* name, const std::vector<Byte>& data) {
    Put32(type);
    Put32(12);
    char padded[8] = {};
    // An eight-letter name such as "OiAnoDat" fills the field with no zero after it, which is why
    // the reader also bounds the name at 8.
    std::memcpy(padded, name, strnlen(name, 8));
    PutBytes(padded, 8);
    Put32(Cardinal(data.size()));
    PutBytes(data.data(), data.size());
  }
  void TextBlock(Cardinal type, const char* name, const std::string& utf8) {
    const std::string s = Utf8ToLatin1(utf8);
    std::vector<Byte> data(s.begin(), s.end());
    data.push_back(0);
    Block(type, name, data);
  }
  std::vector<Byte>& Bytes() { return out_; }

 private:
  std::vector<Byte> out_;
};

// The size must cover four bytes for each value, as the writes are not checked; bytes beyond the
// values stay zero.
std::vector<Byte> Words32(std::initializer_list<Cardinal> values, size_t size) {
  std::vector<Byte> b(size, 0);
  size_t at = 0;
  for (Cardinal v : values) tiff_bytes::Put32(b.data() + at, v, true), at += 4;
  return b;
}

void WriteMarkBlocks(TAnnotWriter& w, const TPxImagingObject& o) {
  const Cardinal type = o.attrib.uType;
  // An embedded picture gets a rotation record even when it has none of its own; the other
  // rotating marks get one only when it was kept.
  if (HasRotation(type) && (type == annEmbeddedImage || !o.rotation.empty())) {
    w.Block(kMarkBlock, kAnoDat,
            o.rotation.empty() ? Words32({1, 1000, kScreenDpi, kScreenDpi, kScreenDpi, kScreenDpi, 0, 0}, kRotationRecordSize)
                               : o.rotation);
  }
  if (type == annEmbeddedImage) {
    // A decoded picture takes precedence and is encoded afresh; the kept bytes serve only when
    // there is none.
    std::vector<Byte> dib = o.image ? EncodePackedDib(*o.image, kDibDpi) : o.dib;
    if (!dib.empty()) w.Block(kMarkBlock, kDib, dib);
  }
  if (type == annImageReference && !o.fileName.empty()) w.TextBlock(kMarkBlock, kFilNam, o.fileName);
  if (IsLineMark(type)) {
    const Cardinal n = Cardinal(o.points.size());
    // The point count is written twice, and FinishMark reads the second one, at byte 4. Two points
    // give a block of 8 + 16 = 24 bytes.
    std::vector<Byte> data = Words32({n, n}, 8 + size_t(n) * 8);
    for (size_t i = 0; i < o.points.size(); ++i) {
      tiff_bytes::Put32(data.data() + 8 + i * 8, Cardinal(o.points[i].x), true);
      tiff_bytes::Put32(data.data() + 12 + i * 8, Cardinal(o.points[i].y), true);
    }
    w.Block(kMarkBlock, kAnoDat, data);
  }
  if (IsTextMark(type)) {
    const std::string s = Utf8ToLatin1(o.text);
    // The length counts Latin-1 bytes, not UTF-8 ones, and leaves out the zero appended below:
    // "abc" stores 3 in a block of 16 + 3 + 1 = 20 bytes.
    std::vector<Byte> data = Words32({0, 1000, Cardinal(kAnnotTextScale), Cardinal(s.size())}, kTextHeaderSize);
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
    w.Block(kMarkBlock, kAnText, data);
  }
}

}  // namespace

TPxImagingObject* TPxImagingAnnot::GetObject(Integer idx) {
  return idx >= 0 && idx < ObjectsCount() ? fObjects[size_t(idx)].get() : nullptr;
}

const TPxImagingObject* TPxImagingAnnot::GetObject(Integer idx) const {
  return idx >= 0 && idx < ObjectsCount() ? fObjects[size_t(idx)].get() : nullptr;
}

// Takes ownership. The object must not be null, because it is dereferenced for the returned
// reference.
TPxImagingObject& TPxImagingAnnot::AddObject(std::unique_ptr<TPxImagingObject> object) {
  fObjects.push_back(std::move(object));
  return *fObjects.back();
}

void TPxImagingAnnot::Assign(const TPxImagingAnnot& source) {
  if (&source == this) return;
  Clear();
  for (const auto& o : source.fObjects) fObjects.push_back(o->Clone());
}

bool TPxImagingAnnot::LoadFromStandardBuffer(const void* Buffer, Integer BufferLength) {
  // Without data the call succeeds and leaves the present objects as they are.
  if (!Buffer || BufferLength <= 0) return true;
  Clear();
  fUserChanged = false;
  TPxMemStream mem(Buffer, BufferLength);
  TStreamReader r(mem);
  Cardinal head = 0;
  Cardinal int_size = 0;
  // The second word decides the width of block lengths further down: zero means that each is
  // followed by a high word.
  if (!r.U32LE(head) || !r.U32LE(int_size)) return false;

  TBlockSet defaults;
  TBlockSet current;
  OIAN_MARK_ATTRIBUTES pending;
  // Builds the pending mark from the blocks gathered so far. A uType below 1 counts as no mark, so
  // the call before the first mark succeeds without adding anything.
  auto finish = [&]() {
    if (pending.uType < 1) return true;
    std::unique_ptr<TPxImagingObject> o;
    if (!FinishMark(pending, current, defaults, o)) return false;
    fObjects.push_back(std::move(o));
    return true;
  };
  std::vector<Byte> bytes;
  while (r.Remaining() > 0) {
    // A writer may pad the data to whole words.
    if (r.Remaining() < 8) {
      const Int64 left = r.Remaining();
      // One to seven leftover bytes must all be zero; the last mark is then still to be finished.
      return r.Block(bytes, left) && std::all_of(bytes.begin(), bytes.end(), [](Byte b) { return b == 0; }) && finish();
    }
    Cardinal type = 0;
    Cardinal size = 0;
    // The results can be ignored, since the check above found at least 8 bytes.
    r.U32LE(type);
    r.U32LE(size);
    if (type == kMarkAttributes) {
      // The previous mark has to be finished before its attributes and blocks are cleared for the
      // new one. Objects already added stay in the list when a later step answers False.
      if (!finish()) return false;
      pending = {};
      current.clear();
      if (!r.Block(bytes, kMarkAttributesSize)) return false;
      pending = ReadMarkAttributes(bytes.data());
    } else if (type == kDefaultBlock || type == kMarkBlock) {
      char name[8];
      Cardinal length = 0;
      Cardinal high = 0;
      if (!r.Bytes(name, 8) || !r.U32LE(length) || (int_size == 0 && !r.U32LE(high))) return false;
      // A length needing more than 32 bits, or more bytes than remain, ends the load before any
      // memory is taken for it.
      if (high != 0 || !r.Has(length)) return false;
      const std::string key(name, strnlen(name, 8));
      if (!IsKnownBlock(key)) {
        r.Skip(length);
        continue;
      }
      // Defaults last for the whole buffer, while the current set is emptied at each new mark.
      TBlockSet& set = type == kDefaultBlock ? defaults : current;
      if (!r.Block(set[key], length)) return false;
    }
  }
  return finish();
}

std::vector<Byte> TPxImagingAnnot::SaveToStandardBuffer() const {
  if (fObjects.empty()) return {};
  TAnnotWriter w;
  w.Put32(0);
  // Must not be zero: Block writes lengths as a single word, and the loader would otherwise expect
  // a high word after each.
  w.Put32(1);
  w.TextBlock(kDefaultBlock, kGroup, "0");
  w.TextBlock(kDefaultBlock, kIndex, "1");
  Byte attrib[kMarkAttributesSize];
  for (size_t i = 0; i < fObjects.size(); ++i) {
    const TPxImagingObject& o = *fObjects[i];
    w.Put32(kMarkAttributes);
    w.Put32(Cardinal(kMarkAttributesSize));
    WriteMarkAttributes(o.attrib, attrib);
    w.PutBytes(attrib, sizeof attrib);
    WriteMarkBlocks(w, o);
    w.TextBlock(kMarkBlock, kGroup, "0");
    // Marks are numbered by their place in the list, starting from "0".
    w.TextBlock(kMarkBlock, kIndex, IntToStr(Int64(i)));
  }
  return std::move(w.Bytes());
}
