/*
 * Turns sequential, Huffman-coded DCT JPEG data into interleaved 16-bit samples. One decoder
 * object does the work: its marker loop fills the tables and the restart interval, the frame
 * header sizes a plane for each component, and each scan decodes blocks into those planes. When
 * the segments end, the planes are upsampled, merged into the image and, on request, converted to
 * RGB. A scan depends on what came before it in the stream, so a frame header and the tables it
 * names must already be there. A failing step stores its reason in the shared text and ends the
 * decoding.
 */
#include "codecs/more/dicom/dicom_extended_jpeg.h"

#include <algorithm>
#include <array>

#include "codecs/more/dicom/dicom_jpeg_idct.h"
#include "codecs/more/dicom/dicom_jpeg_upsample.h"

namespace {

// The position in a block of each coefficient in the order the data codes them.
constexpr std::array<Byte, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// A slot may be redefined between scans, and the flag tells a table that was read from one still
// holding its initial zeros.
struct TQuantTable {
  bool defined = false;
  std::array<Word, 64> values{};  // natural order
};

struct TComponent {
  int id = 0, h = 1, v = 1, tq = 0;
  int width = 0, height = 0;       // its own samples, before upsampling
  // Used for the plane's stride, so it can exceed the count that width and height alone would
  // need.
  int blocksWide = 0, blocksHigh = 0;  // the blocks its plane holds (whole MCUs)
  std::vector<Word> plane;
  std::array<Word, 64> quant{};  // taken when its scan starts
  int dcTable = 0, acTable = 0;
  int32_t dcPred = 0;
  bool decoded = false;
};

// Meant for a single run: frame state and tables are not reset. The data, the image and the reason
// text are borrowed and must outlive the object.
class TExtendedDecoder {
 public:
  TExtendedDecoder(const Byte* data, size_t size, Int64 maxSamples, TJpegSamples& image, std::string& why)
      : d_(data), size_(size), maxSamples_(maxSamples), img_(image), why_(why) {}

  // The position is shared with the scan step, which moves it past the coded bytes so that the
  // next marker search does not start inside them.
  bool Run(bool yccToRgb) {
    if (size_ < 4 || d_[0] != 0xFF || d_[1] != 0xD8) return Fail("the JPEG data does not start with a JPEG marker");
    size_t pos = 2;
    while (true) {
      TJpegSegment s;
      const TJpegSegmentWalk walk = NextJpegSegment(d_, size_, pos, s);
      if (walk == TJpegSegmentWalk::Damaged) return Fail("a JPEG segment runs past the data");
      if (walk == TJpegSegmentWalk::End) break;
      const Byte m = s.Marker;
      bool ok = true;
      if (m == 0xDB) ok = Quant(s.Data, s.Length);
      else if (m == 0xC4) ok = ReadHuffmanSegment(s.Data, s.Length, dc_, ac_, why_);
      else if (m == 0xDD) ok = s.Length >= 2 ? (restartInterval_ = s.Data[0] << 8 | s.Data[1], true) : Fail("the JPEG restart interval is damaged");
      else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) ok = Frame(m, s.Data, s.Length);
      else if (m == 0xDA) ok = Scan(s.Data, s.Length, pos);
      if (!ok) return false;
    }
    if (!frame_) return Fail("the JPEG data ends before its frame header");
    // Components may arrive in separate scans, so completeness can be judged only after the last
    // segment.
    for (const TComponent& c : comps_)
      if (!c.decoded) return Fail("the JPEG data ends before every component was coded");
    return Output(yccToRgb);
  }

 private:
  bool Fail(const std::string& why) {
    why_ = why;
    return false;
  }

  // One segment may carry several tables back to back, each with a byte of precision and slot
  // number, then 64 one-byte or big-endian two-byte values. They arrive in coding order: the value
  // at k = 2 is stored at position 8.
  bool Quant(const Byte* seg, size_t len) {
    size_t i = 0;
    while (i < len) {
      const int precision = seg[i] >> 4, id = seg[i] & 0x0F;
      const size_t bytes = precision == 0 ? 64 : 128;
      if (precision > 1 || id > 3 || i + 1 + bytes > len) return Fail("a JPEG quantisation table is damaged");
      TQuantTable& t = quant_[id];
      for (size_t k = 0; k < 64; ++k)
        t.values[kNaturalOrder[k]] = precision == 0 ? seg[i + 1 + k] : Word(seg[i + 1 + 2 * k] << 8 | seg[i + 2 + 2 * k]);
      t.defined = true;
      i += 1 + bytes;
    }
    return true;
  }

  // Writes the header's fields straight into the caller's image, so a later failure can leave
  // dimensions there without samples. The frame flag is set last, after every check has passed and
  // the planes exist.
  bool Frame(Byte marker, const Byte* seg, size_t len) {
    if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA)
      return Fail("progressive JPEG frames are not decoded here (only sequential ones)");
    if (marker == 0xC3 || marker == 0xC7 || marker == 0xCB) return Fail("the JPEG frame is lossless, not a DCT frame");
    if (marker != 0xC0 && marker != 0xC1) return Fail("arithmetic-coded and hierarchical JPEG frames are not decoded here");
    if (frame_) return Fail("the JPEG data has two frame headers");
    if (len < 6) return Fail("the JPEG frame header is damaged");
    img_.Precision = seg[0];
    img_.Height = seg[1] << 8 | seg[2];
    img_.Width = seg[3] << 8 | seg[4];
    img_.Components = seg[5];
    if (img_.Precision != 8 && img_.Precision != 12) return Fail("the JPEG precision is not 8 or 12 bits");
    if (img_.Components != 1 && img_.Components != 3) return Fail("the JPEG frame has a number of components this reader does not decode");
    if (img_.Width == 0 || img_.Height == 0) return Fail("the JPEG frame has no rows or columns");
    if (len < 6 + 3 * size_t(img_.Components)) return Fail("the JPEG frame header is damaged");
    comps_.resize(size_t(img_.Components));
    for (int k = 0; k < img_.Components; ++k) {
      TComponent& c = comps_[size_t(k)];
      c.id = seg[6 + 3 * k];
      c.h = seg[7 + 3 * k] >> 4, c.v = seg[7 + 3 * k] & 0x0F, c.tq = seg[8 + 3 * k];
      if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.tq > 3) return Fail("the JPEG frame header's sampling or table numbers are impossible");
      hMax_ = std::max(hMax_, c.h), vMax_ = std::max(vMax_, c.v);
    }
    // Upsampling uses whole factors: 2 beside 1 gives a factor of 2, while 3 beside 2 is refused.
    for (const TComponent& c : comps_)
      if (hMax_ % c.h || vMax_ % c.v) return Fail("the JPEG frame's sampling factors are not whole multiples of each other");
    // Counted in 64 bits and checked before the planes are allocated, so a small file cannot
    // demand huge memory by its header alone.
    const Int64 total = Int64(img_.Width) * img_.Height * img_.Components;
    if (total > maxSamples_) return Fail("the JPEG frame claims more samples than the data can hold");
    // Rounds up to whole MCUs. A width of 100 with a largest factor of 2 gives 115 / 16 = 7 MCUs;
    // a component with factor 2 then holds 14 blocks a row, and one with factor 1 holds 7 blocks
    // for its 50 samples.
    mcusWide_ = (img_.Width + 8 * hMax_ - 1) / (8 * hMax_);
    mcusHigh_ = (img_.Height + 8 * vMax_ - 1) / (8 * vMax_);
    for (TComponent& c : comps_) {
      c.width = int((Int64(img_.Width) * c.h + hMax_ - 1) / hMax_);
      c.height = int((Int64(img_.Height) * c.v + vMax_ - 1) / vMax_);
      c.blocksWide = mcusWide_ * c.h, c.blocksHigh = mcusHigh_ * c.v;
      c.plane.assign(size_t(c.blocksWide) * 8 * size_t(c.blocksHigh) * 8, 0);
    }
    frame_ = true;
    return true;
  }

  bool Scan(const Byte* seg, size_t len, size_t& pos) {
    if (!frame_) return Fail("the JPEG scan comes before its frame header");
    const int n = len > 0 ? seg[0] : 0;
    if (n < 1 || n > img_.Components || len < 1 + 2 * size_t(n) + 3) return Fail("the JPEG scan header is damaged");
    // Pointers into the component list stay valid because only the frame header resizes it, and a
    // second one is refused.
    std::vector<TComponent*> scan;
    int blocksPerMcu = 0;
    for (int k = 0; k < n; ++k) {
      const int id = seg[1 + 2 * k];
      auto it = std::find_if(comps_.begin(), comps_.end(), [id](const TComponent& c) { return c.id == id; });
      if (it == comps_.end() || std::find(scan.begin(), scan.end(), &*it) != scan.end())
        return Fail("the JPEG scan names a component the frame does not have");
      TComponent& c = *it;
      c.dcTable = seg[2 + 2 * k] >> 4, c.acTable = seg[2 + 2 * k] & 0x0F;
      // The range tests must come first, as they guard the indexing of the four-entry arrays.
      if (c.dcTable > 3 || c.acTable > 3 || !dc_[c.dcTable].defined || !ac_[c.acTable].defined)
        return Fail("the JPEG scan uses an undefined Huffman table");
      if (!quant_[c.tq].defined) return Fail("the JPEG scan uses an undefined quantisation table");
      // A copy, so a table redefined for a later scan does not alter this one.
      c.quant = quant_[c.tq].values;
      c.dcPred = 0;
      scan.push_back(&c);
      blocksPerMcu += c.h * c.v;
    }
    const Byte* tail = seg + 1 + 2 * n;
    if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return Fail("the JPEG scan is not a sequential one");
    if (n > 1 && blocksPerMcu > 10) return Fail("the JPEG scan's units hold more blocks than allowed");

    TJpegBitReader bits(d_, size_, pos);
    const bool interleaved = n > 1;
    TComponent& only = *scan[0];
    // A scan of one component codes just the blocks its own samples need, without MCU padding: 100
    // samples take 13 blocks a row, though the plane may hold 14.
    const int wide = interleaved ? mcusWide_ : (only.width + 7) / 8;
    const int high = interleaved ? mcusHigh_ : (only.height + 7) / 8;
    int untilRestart = restartInterval_;
    for (int my = 0; my < high; ++my) {
      for (int mx = 0; mx < wide; ++mx) {
        if (restartInterval_) {
          // Tested before a unit rather than after it, so no restart marker is expected behind the
          // last one. An interval of zero turns restarts off.
          if (untilRestart == 0) {
            if (!bits.Restart()) return Fail("the JPEG data ends before its last restart interval");
            for (TComponent* c : scan) c->dcPred = 0;
            untilRestart = restartInterval_;
          }
          --untilRestart;
        }
        if (!interleaved) {
          if (!Block(bits, only, mx, my)) return false;
          continue;
        }
        for (TComponent* c : scan)
          for (int by = 0; by < c->v; ++by)
            for (int bx = 0; bx < c->h; ++bx)
              if (!Block(bits, *c, mx * c->h + bx, my * c->v + by)) return false;
      }
      // Data that ran out would otherwise decode the remaining rows from zeros.
      if (bits.Overrun()) return Fail("the JPEG data ends before its last row");
    }
    for (TComponent* c : scan) c->decoded = true;
    // The next marker follows the coded bytes; the bytes in between (the last byte's
    // padding, stuffed FF 00) belong to the scan.
    pos = bits.Position();
    while (pos + 1 < size_ && !(d_[pos] == 0xFF && d_[pos + 1] != 0x00 && !(d_[pos + 1] >= 0xD0 && d_[pos + 1] <= 0xD7))) ++pos;
    return true;
  }

  // Decodes one block at block coordinates within the component's plane: the DC difference added
  // to the running prediction, then the run-length coded AC values, then the inverse transform.
  bool Block(TJpegBitReader& bits, TComponent& c, int bx, int by) {
    int16_t coef[64] = {};
    const int s = DecodeHuffman(bits, dc_[c.dcTable]);
    if (s < 0 || s > 16) return Fail("the JPEG data holds a code its tables do not define");
    // The prediction wraps rather than overflows on damaged data; coefficients are 16-bit.
    c.dcPred = int32_t(uint32_t(c.dcPred) + uint32_t(ReceiveExtend(bits, s)));
    coef[0] = int16_t(c.dcPred);
    for (int k = 1; k < 64; ++k) {
      const int rs = DecodeHuffman(bits, ac_[c.acTable]);
      if (rs < 0) return Fail("the JPEG data holds a code its tables do not define");
      // The high half counts zeros to skip, the low half the bits of the next value. At k = 1,
      // 0x23 moves k to 3 and puts a three-bit value at position 16.
      const int run = rs >> 4, size = rs & 15;
      if (size == 0) {
        // Size 0 with run 15 means sixteen zeros: fifteen are added here and the loop adds the
        // last. Any other run ends the block, leaving the rest zero.
        if (run != 15) break;
        k += 15;
        continue;
      }
      k += run;
      // A damaged run can push k as far as 78, so the index is held at 63 to stay inside the table
      // and the block.
      coef[kNaturalOrder[size_t(std::min(k, 63))]] = int16_t(ReceiveExtend(bits, size));
    }
    const ptrdiff_t stride = ptrdiff_t(c.blocksWide) * 8;
    // With 14 blocks a row the stride is 112, so block (2, 1) starts at 8 * 112 + 16 = 912.
    InverseDctIslow(coef, c.quant.data(), img_.Precision, c.plane.data() + by * 8 * stride + bx * 8, stride);
    return true;
  }

  // Each plane is written from its own offset with a step of the component count, which
  // interleaves the samples. Colour conversion has to wait until all three are at full size.
  bool Output(bool yccToRgb) {
    const int w = img_.Width, h = img_.Height, nc = img_.Components;
    img_.Samples.assign(size_t(w) * size_t(h) * size_t(nc), 0);
    for (int k = 0; k < nc; ++k) {
      const TComponent& c = comps_[size_t(k)];
      const TJpegPlane plane{c.plane.data(), ptrdiff_t(c.blocksWide) * 8, c.width, c.height};
      UpsampleJpegPlane(plane, hMax_ / c.h, vMax_ / c.v, w, h, img_.Samples.data() + k, nc);
    }
    if (yccToRgb && nc == 3) JpegYccToRgb(img_.Samples.data(), size_t(w) * size_t(h), img_.Precision);
    return true;
  }

  const Byte* d_;
  size_t size_;
  Int64 maxSamples_;
  TJpegSamples& img_;
  std::string& why_;
  TQuantTable quant_[4];
  THuffmanTable dc_[4], ac_[4];
  std::vector<TComponent> comps_;
  int restartInterval_ = 0;
  int hMax_ = 1, vMax_ = 1, mcusWide_ = 0, mcusHigh_ = 0;
  bool frame_ = false;
};

}  // namespace

bool DecodeExtendedJpeg(const Byte* Data, size_t Size, Int64 MaxSamples, bool YccToRgb, TJpegSamples& Image,
                        std::string& Why) {
  return TExtendedDecoder(Data, Size, MaxSamples, Image, Why).Run(YccToRgb);
}
