// What a CRW file's heap says about the photo: camera texts, size, maker-note records and
// the JPEG images stored beside the sensor data.
#include <algorithm>
#include <optional>
#include <vector>

#include "codecs/common/le_bytes.h"
#include "codecs/more/raw/crw_heap.h"
#include "codecs/more/raw/raw.h"
#include "codecs/photo/jpeg/jpeg.h"

namespace {

// An empty result stands for a failed seek or a short read as well as for an entry without data,
// so callers need only one test. The stream is left wherever the read ended.
std::vector<Byte> ReadValue(TStream& S, const TCiffEntry& e) {
  std::vector<Byte> v(e.Size);
  if (S.Seek(e.ValuePos, soBeginning) != e.ValuePos || S.Read(v.data(), e.Size) != Int64(e.Size)) v.clear();
  return v;
}

// Ends at the first zero byte, or at the end of the data when there is none.
std::string Text(const std::vector<Byte>& v, size_t from = 0) {
  if (from >= v.size()) return {};
  const auto begin = v.begin() + std::ptrdiff_t(from);
  return std::string(begin, std::find(begin, v.end(), Byte(0)));
}

Cardinal Dword(const Byte* p, bool big) {
  return big ? Cardinal(p[0]) << 24 | Cardinal(p[1]) << 16 | Cardinal(p[2]) << 8 | p[3]
             : Cardinal(p[3]) << 24 | Cardinal(p[2]) << 16 | Cardinal(p[1]) << 8 | p[0];
}

bool IsJpegEntry(Word type) { return type == 0x2007 || type == 0x2008; }

// Only the place and dimensions of a candidate are kept; the chosen image is read again by
// LoadJpeg.
struct TJpegAt {
  Int64 Pos = 0;
  Cardinal Size = 0;
  Integer Width = 0, Height = 0;
};

// The size of an embedded JPEG from its header alone.
std::optional<TJpegAt> JpegSize(TStream& S, const TCiffEntry& e) {
  const std::vector<Byte> data = ReadValue(S, e);
  if (data.empty()) return std::nullopt;
  TPxMemStream stream(data.data(), Int64(data.size()));
  TPxBitmap none;
  // Scratch parameters receive the embedded image's size, so the caller's own are not overwritten
  // while candidates are measured.
  TIOParamsVals params;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  TJpegDecodeOptions options;
  options.Preview = true;
  options.ReadMetadata = false;
  options.ReadICC = false;
  DecodeJpeg(stream, none, params, progress, options);
  if (aborting || params.Width() <= 0 || params.Height() <= 0) return std::nullopt;
  return TJpegAt{e.ValuePos, e.Size, params.Width(), params.Height()};
}

bool LoadJpeg(TStream& S, const TJpegAt& at, TPxBitmap& Bitmap) {
  // ReadValue uses only the position and size, so the type and byte order filled in here have no
  // effect.
  const std::vector<Byte> data = ReadValue(S, TCiffEntry{0x2007, at.Pos, at.Size, false});
  if (data.empty()) return false;
  TPxMemStream stream(data.data(), Int64(data.size()));
  TIOParamsVals params;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  DecodeJpeg(stream, Bitmap, params, progress);
  // A partly decoded image is dropped, so a failure leaves the bitmap empty.
  if (aborting) Bitmap.FreeImage();
  return !aborting;
}

}  // namespace

void ReadCrwExif(TStream& Stream, TIOParamsVals& IOParams) {
  struct TMakerRecord {
    Word Tag;
    std::vector<Byte> Data;  // little-endian 16-bit values
  };
  std::vector<TMakerRecord> records;
  std::optional<TJpegAt> smallest;
  const bool found = WalkCiffHeap(Stream, 256, [&](const TCiffEntry& e) {
    switch (e.Type) {
      case 0x0805: IOParams.SetEXIF_ImageDescription(Text(ReadValue(Stream, e))); break;
      case 0x080A: {
        const std::vector<Byte> v = ReadValue(Stream, e);
        const std::string make = Text(v);
        IOParams.SetEXIF_Make(make);
        // Make and model share one value, parted by a zero byte: for "AB", zero, "XY" the make has
        // 2 characters and the model starts at offset 3. Without a second text the offset lies
        // past the end and the model is empty.
        IOParams.SetEXIF_Model(Text(v, make.size() + 1));
        break;
      }
      case 0x080B: IOParams.SetEXIF_Software(Text(ReadValue(Stream, e))); break;
      case 0x1810: {
        const std::vector<Byte> v = ReadValue(Stream, e);
        if (v.size() < 8) break;
        IOParams.SetEXIF_ExifImageWidth(Integer(Dword(v.data(), e.BigEndian)));
        IOParams.SetEXIF_ExifImageHeight(Integer(Dword(v.data() + 4, e.BigEndian)));
        break;
      }
      case 0x102A: case 0x102D: {
        std::vector<Byte> v = ReadValue(Stream, e);
        // An odd last byte is dropped, so the swap below and the later count deal in whole 16-bit
        // values.
        v.resize(v.size() & ~size_t(1));
        if (e.BigEndian)
          for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
        records.push_back({Word(e.Type == 0x102A ? 4 : 1), std::move(v)});
        break;
      }
      default:
        if (!IsJpegEntry(e.Type)) break;
        // A candidate must be smaller in both directions to replace the current one; on equal
        // sizes the first found stays.
        if (auto at = JpegSize(Stream, e); at && (!smallest || (at->Width < smallest->Width && at->Height < smallest->Height)))
          smallest = at;
    }
  });
  if (!found) return;
  if (!IOParams.fEXIF_Bitmap) IOParams.fEXIF_Bitmap = std::make_unique<TPxBitmap>();
  // An earlier thumbnail is cleared even when the heap has no usable JPEG, so it cannot pass for
  // this photo's.
  IOParams.fEXIF_Bitmap->FreeImage();
  if (smallest) LoadJpeg(Stream, *smallest, *IOParams.fEXIF_Bitmap);
  if (records.empty()) return;
  // The maker note's normalised directory: a count, 12-byte entries of 16-bit values whose
  // offsets are positions in the directory's own data, then the values.
  TPxTagsHandler& note = IOParams.EXIF_MakerNote();
  note.Clear();
  std::vector<Byte> out(2 + 12 * records.size());
  PokeLE16(out.data(), Word(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    // The address is worked out anew for each record, because the insert at the end of the loop
    // may move the vector's storage.
    Byte* entry = out.data() + 2 + 12 * i;
    PokeLE16(entry, records[i].Tag);
    // Type 3 is TIFF's 16-bit value, hence a count of half the byte length.
    PokeLE16(entry + 2, 3);
    PokeLE32(entry + 4, Cardinal(records[i].Data.size() / 2));
    // The current end of the data is where this record's values go. With two records the directory
    // takes 2 + 24 = 26 bytes, so the first values start at 26; if they fill 10 bytes, the second
    // start at 36.
    PokeLE32(entry + 8, Cardinal(out.size()));
    out.insert(out.end(), records[i].Data.begin(), records[i].Data.end());
  }
  note.Data().Write(out.data(), Int64(out.size()));
  note.Update();
}

// Leaves Bitmap empty when there is no heap, no measurable JPEG, or the chosen one fails to
// decode.
void ExtractCrwJpeg(TPxBitmap& Bitmap, TStream& Stream) {
  Bitmap.FreeImage();
  std::optional<TJpegAt> largest;
  WalkCiffHeap(Stream, 0, [&](const TCiffEntry& e) {
    if (!IsJpegEntry(e.Type)) return;
    if (auto at = JpegSize(Stream, e); at && (!largest || (at->Width > largest->Width && at->Height > largest->Height)))
      largest = at;
  });
  if (largest) LoadJpeg(Stream, *largest, Bitmap);
}
