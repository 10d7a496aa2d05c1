/*
 * Turns one page's image into its coded pixel data and the tags that locate it. Rows go from the
 * row builder through a strip coder into a checked stream over a write buffer; at each strip's end
 * the coder closes its code stream, the buffer is flushed and the strip's offset and length are
 * noted. The tags are added after the last strip, so an abort among the rows leaves none of them.
 * JPEG pages bypass the row path: the encoder takes the whole image and the page becomes one
 * strip. Coder failures are kept in a flag that the row loop turns into an abort of the shared
 * progress record.
 */
#include "codecs/photo/tiff/tiff_writer_strips.h"

#include <algorithm>
#include <optional>

#include "codecs/photo/ccitt/ccitt.h"
#include "codecs/photo/ccitt/ccitt_bit_writer.h"
#include "codecs/photo/ccitt/ccitt_codes.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/common/checked_write_stream.h"
#include "codecs/photo/tiff/tiff_deflate_strip.h"
#include "codecs/photo/tiff/tiff_packbits.h"
#include "codecs/photo/tiff/tiff_row_builder.h"

namespace {

constexpr Int64 kStripBytes = 524288;
constexpr int kWriteBuffer = 1 << 19;

// The coder of one strip; its state lives from the strip's first row to its last.
class TStripCoder {
 public:
  // Keeps references to the stream and the options, so both must outlive the coder. The fax coders
  // count a row in pixels (width), the others in bytes (row_bytes).
  TStripCoder(TStream& out, const TTIFFWriterOptions& o, Integer zip_level, Integer width, Integer row_bytes)
      : out_(out), o_(o), zip_level_(zip_level), width_(width), row_bytes_(row_bytes) {}
  ~TStripCoder() {
    // A strip abandoned half way still frees the coder's state.
    if (lzw_state_) o_.LZWCompFunc(nullptr, 0, out_, lzw_state_);
  }

  // Codes one row into the current strip. Nothing is returned: a failure of the fax or Deflate
  // coder only sets the flag, so the caller asks Failed() after each row.
  void Row(const Byte* row) {
    switch (o_.Compression) {
      // No pending bits are handed over here, which is why Finish has nothing to close for this
      // compression.
      case 2: EncodeMHRow(row, width_, out_, &aborting_, o_.FillOrder); break;
      case 3:
        if (o_.T4TwoDimensional) {
          EncodeG3Fax2DRow(row, width_, out_, pending_byte_, pending_bits_, prev_row_, &aborting_, o_.FillOrder);
        } else {
          // Every one-dimensional Group 3 row opens with an end of line, as readers
          // synchronise on it.
          ccitt::BitWriter bits(out_, pending_byte_, pending_bits_, &aborting_, o_.FillOrder == 2);
          bits.Put(1, ccitt::kEndOfLineBits);
          // Hands the unfinished byte back to the members, so that the row's codes continue at the
          // very bit where the end of line stopped.
          bits.Flush(pending_byte_, pending_bits_);
          EncodeFaxRow1D(row, width_, out_, pending_byte_, pending_bits_, &aborting_, o_.FillOrder);
        }
        break;
      case 4: EncodeG4FaxRow(row, width_, out_, pending_byte_, pending_bits_, prev_row_, &aborting_, o_.FillOrder); break;
      case 5: o_.LZWCompFunc(row, row_bytes_, out_, lzw_state_); break;
      case 32773:
        // Emptied for each row, so every row is packed on its own and no run crosses a row
        // boundary; the buffer itself is reused.
        packed_.clear();
        EncodeTiffPackBitsRow(row, row_bytes_, packed_);
        out_.Write(packed_.data(), Int64(packed_.size()));
        break;
      case 32946:
        // Made at the strip's first row, and dropped in Finish, so each strip is a complete
        // Deflate stream.
        if (!deflate_) deflate_.emplace(out_, TiffZipLevel(zip_level_));
        if (!deflate_->Write(row, size_t(row_bytes_))) aborting_ = true;
        break;
      default: out_.Write(row, row_bytes_); break;
    }
  }

  // Ends the strip's code stream; the coder then starts afresh.
  void Finish() {
    // A null row is the coders' signal to end the stream. LZW and Deflate are closed only when a
    // row has started them.
    switch (o_.Compression) {
      case 3:
        if (o_.T4TwoDimensional) EncodeG3Fax2DRow(nullptr, width_, out_, pending_byte_, pending_bits_, prev_row_, &aborting_, o_.FillOrder);
        else EncodeFaxRow1D(nullptr, 0, out_, pending_byte_, pending_bits_, &aborting_, o_.FillOrder);
        break;
      case 4: EncodeG4FaxRow(nullptr, width_, out_, pending_byte_, pending_bits_, prev_row_, &aborting_, o_.FillOrder); break;
      case 5:
        if (lzw_state_) o_.LZWCompFunc(nullptr, 0, out_, lzw_state_);
        lzw_state_ = nullptr;
        break;
      case 32946:
        if (deflate_ && !deflate_->Finish()) aborting_ = true;
        deflate_.reset();
        break;
      default: break;
    }
    // The next strip must decode without this one: no bits are carried over and its first row has
    // no reference row.
    pending_byte_ = 0;
    pending_bits_ = 0;
    prev_row_.clear();
  }

  bool Failed() const { return aborting_; }

 private:
  TStream& out_;
  const TTIFFWriterOptions& o_;
  Integer zip_level_, width_, row_bytes_;
  // Sticky: the coders set it through a pointer or a failed result, and Finish does not clear it
  // for the next strip.
  Boolean aborting_ = false;
  Byte pending_byte_ = 0;
  Integer pending_bits_ = 0;
  // The reference row of the two-dimensional fax codes, kept between calls of Row.
  std::vector<Byte> prev_row_;
  void* lzw_state_ = nullptr;
  std::vector<Byte> packed_;
  std::optional<TTiffDeflateStrip> deflate_;
};

// Entry i of offsets and of counts describes the same strip, so the two lists must have equal
// length. A single strip is stored as a plain value instead of a list.
void AddStripTags(TTiffTagList& list, Integer rows_per_strip, const std::vector<Cardinal>& offsets,
                  const std::vector<Cardinal>& counts) {
  list.AddTiffTagLong(278, Cardinal(rows_per_strip));
  if (offsets.size() == 1) {
    list.AddTiffTagLong(273, offsets[0]);
    list.AddTiffTagLong(279, counts[0]);
  } else {
    list.AddTiffTagLongs(273, offsets);
    list.AddTiffTagLongs(279, counts);
  }
}

// A private parameters object for the JPEG coder: only quality and colour space count.
std::unique_ptr<TIOParamsVals> JpegParams(const TTIFFWriterOptions& o) {
  auto p = std::make_unique<TIOParamsVals>();
  p->SetJPEG_Quality(o.JpegQuality);
  p->SetJPEG_ColorSpace(o.JpegColorSpace);
  // Chroma at half resolution both ways: the sampling a TIFF reader assumes without a
  // YCbCrSubSampling tag.
  p->SetJPEG_CromaSubsampling(ioJPEG_HIGH);
  return p;
}

}  // namespace

// The result is rounded down, so the page can end up with more strips than n. With 3000 rows of
// 3000 bytes, 9000000 / 524288 gives n = 17 and 3000 / 17 gives 176 rows; 17 strips cover 2992
// rows and an 18th takes the last 8.
Integer TiffRowsPerStrip(Integer Height, Integer RowLength, Integer StripCount) {
  // The product is taken in 64 bits, as height times row length can exceed 32 bits on a large
  // page.
  Int64 n = StripCount > 0 ? StripCount : std::max<Int64>(Int64(Height) * RowLength / kStripBytes, 1);
  // More strips than rows would make empty strips; each row is then a strip of its own.
  n = std::min<Int64>(n, std::max(Height, 1));
  return Integer(std::max<Int64>(Height / n, 1));
}

void WriteTiffStrips(TTiffTagList& List, TTiffWriterImage& Image, TTIFFWriterOptions& Options,
                     TProgressRec& Progress) {
  TPxBitmap& w = *Image.W;
  TStream& stream = List.Stream();
  const Integer height = w.Height();
  const Integer zip_level = Options.Params->TIFF_ZIPCompression();

  if (Options.Compression == 7) {
    const Int64 start = stream.Position();
    auto params = JpegParams(Options);
    // TIFF readers take a separated page's JPEG samples as its inks.
    EncodeJpeg(stream, w, *params, Progress, {.InvertCMYK = Options.PhotometricKind == tkCMYK});
    // The encoder writes straight to the stream, so the strip's length is the distance the
    // position moved.
    const Int64 end = stream.Position();
    AddStripTags(List, height, {Cardinal(start)}, {Cardinal(end - start)});
    return;
  }

  // A Deflate page is one strip whatever strip count the parameters ask for.
  const bool one_strip = Options.Compression == 32946;
  const Integer rows_per_strip =
      one_strip ? height : TiffRowsPerStrip(height, w.RowLen(), Options.Params->TIFF_StripCount());

  // Rows go out a strip at a time, not in one small write each.
  TPxBufferedWriteStream buffered(stream, kWriteBuffer);
  TCheckedWriteStream out(buffered, Progress);
  TTiffRowBuilder rows(w, Options);
  // Declared after the stream it writes to, so on an early return it is destroyed first and its
  // destructor can still pass that stream to the LZW coder.
  TStripCoder coder(out, Options, zip_level, w.Width(), rows.RowBytes());
  std::vector<Cardinal> offsets, counts;
  Int64 strip_start = buffered.Position();
  // Percent per row: 400 rows give 0.25, so row 200 reports 50. The lower bound of 1 avoids
  // dividing by zero on an empty page.
  const Double per1 = 100.0 / Double(std::max(height, 1));
  Progress.per1 = per1;
  for (Integer y = 0; y < height; ++y) {
    Progress.Report(Integer(Trunc(y * per1)));
    coder.Row(rows.Row(y));
    if (coder.Failed()) Progress.Abort();
    if (Progress.Aborted()) return;
    // The last strip may be shorter: 10 rows at 4 per strip end strips after rows 3, 7 and 9,
    // counted from 0.
    if ((y + 1) % rows_per_strip == 0 || y + 1 == height) {
      coder.Finish();
      // Read after Finish, which may still write closing codes, and from the buffer rather than
      // the stream beneath, which can lag behind until the flush.
      const Int64 end = buffered.Position();
      if (coder.Failed() || !buffered.Flush()) Progress.Abort();
      if (Progress.Aborted()) return;
      offsets.push_back(Cardinal(strip_start));
      counts.push_back(Cardinal(end - strip_start));
      // Strips lie back to back: the end of one is the start of the next.
      strip_start = end;
    }
  }
  AddStripTags(List, rows_per_strip, offsets, counts);
}

void WriteTiffOldJpeg(TTiffTagList& List, TTiffWriterImage& Image, TTIFFWriterOptions& Options,
                      TProgressRec& Progress) {
  // The stream is built in memory because its length and the place of its scan are needed for the
  // tags.
  TMemoryStream jpeg;
  auto params = JpegParams(Options);
  EncodeJpeg(jpeg, *Image.W, *params, Progress);
  if (Progress.Aborted()) return;
  const Int64 length = jpeg.Size();
  const Byte* data = jpeg.Memory();
  const Cardinal pos = Cardinal(List.Stream().Position());
  SafeStreamWrite(List.Stream(), Progress, data, length);
  // Looks for the first start-of-scan marker, FF DA. When there is none, scan stays 0 and the
  // strip covers the whole stream.
  Int64 scan = 0;
  for (Int64 i = 0; i + 1 < length; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xDA) {
      scan = i;
      break;
    }
  List.AddTiffTagLong(514, Cardinal(length));
  List.AddTiffTagLong(513, pos);
  List.AddTiffTagLong(278, Cardinal(Image.W->Height()));
  // The interchange tags cover the whole stream, the strip tags only its part from the scan marker
  // on. With pos 1000, length 5000 and scan 600, the strip starts at 1600 and has 4400 bytes.
  List.AddTiffTagLong(279, Cardinal(length - scan));
  List.AddTiffTagLong(273, Cardinal(pos + scan));
  List.AddTiffTagShort(512, 1);
  // Has to agree with the chroma sampling set in JpegParams, half resolution both ways.
  List.AddTiffTagShorts(530, {2, 2});
}
