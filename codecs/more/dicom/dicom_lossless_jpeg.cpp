/*
 * Decodes a lossless JPEG in two stages. The first walks the segments up to the scan header,
 * collecting Huffman tables, frame size, restart interval and predictor, and rejects what the
 * second cannot handle. The second rebuilds each sample from a prediction, mostly out of
 * neighbours already decoded, plus a Huffman-coded difference, so the samples have to be produced
 * strictly in order. Either stage can fail and leave Image partly filled, so its contents count
 * only after True.
 */
#include "codecs/more/dicom/dicom_lossless_jpeg.h"

bool DecodeLosslessJpeg(const Byte* Data, size_t Size, Int64 MaxSamples, TJpegSamples& Image,
                        std::string& Why) {
  const auto fail = [&Why](const std::string& why) {
    Why = why;
    return false;
  };
  if (Size < 32) return fail("the lossless JPEG data is too short");
  if (Data[0] != 0xFF || Data[1] != 0xD8) return fail("the lossless JPEG data does not start with a JPEG marker");
  THuffmanTable tables[4];
  int compId[3] = {}, compTable[3] = {};
  int restartInterval = 0, predictor = 0, pointTransform = 0;
  bool frame = false;
  size_t pos = 2;
  while (true) {
    TJpegSegment segment;
    const TJpegSegmentWalk walk = NextJpegSegment(Data, Size, pos, segment);
    if (walk == TJpegSegmentWalk::End) return fail("the lossless JPEG data ends before its scan");
    if (walk == TJpegSegmentWalk::Damaged) return fail("a lossless JPEG segment runs past the data");
    const Byte marker = segment.Marker;
    const Byte* seg = segment.Data;
    const size_t segLen = segment.Length;
    if (marker == 0xC4) {
      // Lossless scans use one kind of table: both classes land in the same four.
      std::string why;
      if (!ReadHuffmanSegment(seg, segLen, tables, tables, why)) return fail(why);
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (marker != 0xC3) return fail("the JPEG data is not lossless Huffman-coded (only that process is decoded here)");
      if (frame) return fail("the lossless JPEG data has two frame headers");
      if (segLen < 6) return fail("the lossless JPEG frame header is damaged");
      Image.Precision = seg[0];
      Image.Height = seg[1] << 8 | seg[2];
      Image.Width = seg[3] << 8 | seg[4];
      Image.Components = seg[5];
      if (Image.Precision < 2 || Image.Precision > 16) return fail("the lossless JPEG precision is not 2 to 16 bits");
      if (!(Image.Components == 1 || (Image.Components == 3 && Image.Precision <= 8)))
        return fail("the lossless JPEG data has a number of components this reader does not decode");
      if (Image.Width == 0 || Image.Height == 0) return fail("the lossless JPEG frame has no rows or columns");
      if (segLen < 6 + 3 * size_t(Image.Components)) return fail("the lossless JPEG frame header is damaged");
      for (int k = 0; k < Image.Components; ++k) compId[k] = seg[6 + 3 * k];
      frame = true;
    } else if (marker == 0xDD) {
      if (segLen < 2) return fail("the lossless JPEG restart interval is damaged");
      restartInterval = seg[0] << 8 | seg[1];
    } else if (marker == 0xDA) {
      if (!frame) return fail("the lossless JPEG scan comes before its frame header");
      const int n = segLen > 0 ? seg[0] : 0;
      // After the count come two bytes per component and three closing ones: with one component
      // the predictor is seg[3] and the point transform the low half of seg[5].
      if (n != Image.Components || segLen < 1 + 2 * size_t(n) + 3) return fail("the lossless JPEG scan header is damaged");
      for (int k = 0; k < n; ++k) {
        const int id = seg[1 + 2 * k];
        int which = -1;
        for (int j = 0; j < Image.Components; ++j)
          if (compId[j] == id) which = j;
        // Keeping the last match also turns away repeated ids: for ids 1, 1, 2 the first lookup
        // gives 1 instead of 0.
        if (which != k) return fail("the lossless JPEG scan names components out of the frame's order");
        compTable[k] = seg[2 + 2 * k] >> 4;
        if (compTable[k] > 3 || !tables[compTable[k]].defined) return fail("the lossless JPEG scan uses an undefined Huffman table");
      }
      predictor = seg[1 + 2 * n];
      pointTransform = seg[3 + 2 * n] & 0x0F;
      if (predictor < 1 || predictor > 7) return fail("the lossless JPEG predictor is not 1 to 7");
      // The samples keep precision minus point transform bits: none left is no image.
      if (pointTransform >= Image.Precision)
        return fail("the lossless JPEG point transform (" + std::to_string(pointTransform) +
                    ") leaves none of the frame's " + std::to_string(Image.Precision) + " bits");
      // pos now stands on the first entropy-coded byte, where the bit reader starts.
      break;
    }
  }

  const int w = Image.Width, h = Image.Height, nc = Image.Components;
  const Int64 total = Int64(w) * h * nc;
  // Has to precede the allocation, since a few header bytes can claim 65535 x 65535 samples.
  if (total > MaxSamples) return fail("the lossless JPEG frame claims more samples than the data can hold");
  Image.Samples.assign(size_t(total), 0);
  TJpegBitReader bits(Data, Size, pos);
  const int P = Image.Precision, Pt = pointTransform;
  const int initial = 1 << (P - Pt - 1);
  const unsigned mask = (1u << P) - 1;
  Word* out = Image.Samples.data();
  const size_t rowSamples = size_t(w) * nc;
  int untilRestart = restartInterval;
  // Right after the scan's start and each restart, prediction starts over: the first sample
  // from the middle of the range, the rest of that line from the left.
  bool resetSample = true, resetLine = true;
  for (int y = 0; y < h; ++y) {
    // Comes before the restart check, so a restart at the start of a line can set it again.
    if (y > 0) resetLine = false;
    for (int x = 0; x < w; ++x) {
      if (restartInterval) {
        // The interval counts pixels, not single samples. Testing before a pixel instead of after
        // it means no marker is looked for behind the last one.
        if (untilRestart == 0) {
          if (!bits.Restart()) return fail("the lossless JPEG data ends before its last restart interval");
          untilRestart = restartInterval;
          resetSample = resetLine = true;
        }
        --untilRestart;
      }
      for (int k = 0; k < nc; ++k) {
        const size_t i = (size_t(y) * w + x) * nc + size_t(k);
        int pred;
        if (resetSample) {
          pred = initial;
        } else if (resetLine) {
          pred = x > 0 ? out[i - size_t(nc)] : out[i - rowSamples];
        } else if (x == 0) {
          pred = out[i - rowSamples];
        } else {
          const int a = out[i - size_t(nc)], b = out[i - rowSamples], c = out[i - rowSamples - size_t(nc)];
          // With a = 100, b = 110 and c = 104, predictors 4 to 7 give 106, 103, 108 and 105.
          switch (predictor) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = c; break;
            case 4: pred = a + b - c; break;
            case 5: pred = a + ((b - c) >> 1); break;
            case 6: pred = b + ((a - c) >> 1); break;
            default: pred = (a + b) >> 1; break;
          }
        }
        const int t = DecodeHuffman(bits, tables[compTable[k]]);
        // Table values are arbitrary bytes from the file; the limit of 16 keeps the bit count and
        // the shifts below in range.
        if (t < 0 || t > 16) return fail("the lossless JPEG data holds a code its tables do not define");
        int diff = 0;
        if (t == 16) {
          // Category 16 stands for this one difference and has no extra bits to read.
          diff = 32768;
        } else if (t > 0) {
          // For t = 3 the bits 101 stay 5, while 010 is below 4 and becomes 2 - 7 = -5.
          diff = bits.Bits(t);
          if (diff < (1 << (t - 1))) diff -= (1 << t) - 1;
        }
        // Sums wrap within P bits: at 12 bits, 4095 + 1 gives 0 and 0 - 1 gives 4095.
        out[i] = Word(unsigned(pred + diff) & mask);
      }
      // Cleared only after the whole pixel, so each component starts from the initial value.
      resetSample = false;
    }
  }
  // Zeros read past the data can still form valid codes, so a shortage may pass through the loop
  // unnoticed until here.
  if (bits.Overrun()) return fail("the lossless JPEG data ends before its last row");
  // Prediction works on the unscaled values, so scaling waits until all are decoded; with Pt = 2,
  // 513 becomes 2052.
  if (Pt > 0)
    for (Word& s : Image.Samples) s = Word(s << Pt);
  return true;
}
