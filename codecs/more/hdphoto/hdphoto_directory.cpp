#include "codecs/more/hdphoto/hdphoto_directory.h"

#include "imagebase/metadata/tiff_directory.h"
#include "platform/core/stream_reader.h"

namespace {

constexpr uint16_t kTagTransformation = 0xBC02;
// The library's eight orientations.
constexpr uint32_t kOrientations = 8;

struct TEntry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0, value = 0;
};

// The texts and numbers the library reads into its descriptive metadata.
constexpr uint16_t kDescriptiveTags[] = {0x010D, 0x010E, 0x010F, 0x0110, 0x011D, 0x0129, 0x0131,
                                         0x0132, 0x013B, 0x013C, 0x4746, 0x4749, 0x8298, 0x9C9B};

bool IsDescriptive(uint16_t tag) {
  for (uint16_t t : kDescriptiveTags)
    if (t == tag) return true;
  return false;
}

// Bytes of one value of a field type; 0 for a type the library does not define.
Int64 TypeSize(uint16_t type) { return type >= ttByte && type <= ttDouble ? TiffTagTypeSize(type) : 0; }

// Why the library would stop on the entry, or allocate more than the file holds; empty when
// it would do neither.
std::string Refusal(const TEntry& e, Int64 file_bytes) {
  if (e.tag == kTagTransformation && (e.count != 1 || e.value >= kOrientations))
    return "the orientation tag holds an unknown value";
  // Only texts, bytes and whole numbers become descriptive metadata.
  if (IsDescriptive(e.tag) && e.type != ttByte && e.type != ttAscii && e.type != ttShort && e.type != ttLong &&
      e.type != ttUndefined)
    return "a descriptive tag has a type it cannot have";
  if (TypeSize(e.type) * e.count > file_bytes) return "a tag claims more data than the file holds";
  return {};
}

bool Check(TStreamReader& in, Int64 base, std::string& why) {
  uint8_t head[4] = {};
  uint32_t first = 0;
  if (!in.Bytes(head, 4) || !in.U32LE(first) || head[0] != 'I' || head[1] != 'I' || head[2] != 0xBC) {
    why = "the header cannot be read (the file is not an HD Photo)";
    return false;
  }
  uint16_t count = 0;
  if (!in.Seek(base + first) || !in.U16LE(count)) {
    why = "the header cannot be read (the directory lies outside the file)";
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    TEntry e;
    if (!in.U16LE(e.tag) || !in.U16LE(e.type) || !in.U32LE(e.count) || !in.U32LE(e.value)) {
      why = "the header cannot be read (the directory is cut short)";
      return false;
    }
    why = Refusal(e, in.Size() - base);
    if (!why.empty()) return false;
  }
  return true;
}

}  // namespace

bool CheckHdpDirectory(TStream& Stream, std::string& why) {
  const Int64 base = Stream.Position();
  TStreamReader in(Stream);
  const bool ok = Check(in, base, why);
  Stream.Seek(base, soBeginning);
  return ok;
}
