/*
 * Reads one page's directory into a plain record, giving each absent tag a default so that later
 * stages need not look at the directory again. ReadTiffVars does this in one pass whose order
 * matters: the image height is read before the strip height that defaults to it, and the bit depth
 * before the two tables whose length depends on it. The helpers size or cap arrays so that short
 * or overlong tags stay within bounds. The record borrows the environment's stream pointer for the
 * pixel data, which is not read here.
 */
#include "codecs/photo/tiff/tiff_vars.h"

#include <algorithm>

#include "codecs/photo/tiff/tiff_tags.h"

namespace {

// Colour-map and transfer tables hold 2^BitsPerSample entries; deeper samples have none.
constexpr Integer kDeepestTable = 16;

// The smaller of count and the array's size is read, so an overlong count cannot run past the
// array. Elements the tag lacks become 0, while slots beyond count keep what they held.
template <size_t N>
void ReadElements(const TTIFFEnv& env, Word tag, std::array<Integer, N>& out, size_t count) {
  for (size_t i = 0; i < std::min(count, N); ++i) out[i] = GetTiffTagIntegerIndexed(env, tag, Integer(i), 0);
}

// Entry i takes red from value i, green from value i + n and blue from value i + 2n; 8-bit
// tables are taken as they are, 16-bit ones by their high bytes.
std::vector<TRGB> ReadColorMap(const TTIFFEnv& env, Integer bits) {
  // An empty map stands for "no usable table", which also covers depths whose table size would
  // make no sense, such as 0 or 32 bits.
  if (FindTiffTag(env, tagColorMap) < 0 || bits < 1 || bits > kDeepestTable) return {};
  const size_t n = size_t(1) << bits;
  std::vector<Cardinal> values = GetTiffTagIntegerArray(env, tagColorMap);
  // A short tag is filled up with zeros and a long one cut, so the index i + 2n below stays in
  // range. For 8 bits, n is 256 and the table has 768 values.
  values.resize(3 * n, 0);
  const Cardinal largest = *std::max_element(values.begin(), values.end());
  // The largest value decides for the whole table: at most 255 means the values are bytes already,
  // while 65535 gives a shift of 8 and becomes 255. Deciding per entry would mix the two scales
  // within one map.
  const int shift = largest < 256 ? 0 : 8;
  std::vector<TRGB> map(n);
  for (size_t i = 0; i < n; ++i) {
    map[i].r = Byte(values[i] >> shift);
    map[i].g = Byte(values[i + n] >> shift);
    map[i].b = Byte(values[i + 2 * n] >> shift);
  }
  return map;
}

// Laid out in three runs like the colour map, but the values keep their full 16 bits and are not
// rescaled.
std::vector<TTIFFColor> ReadTransferFunction(const TTIFFEnv& env, Integer bits) {
  if (FindTiffTag(env, tagTransferFunction) < 0 || bits < 1 || bits > kDeepestTable) return {};
  const size_t n = size_t(1) << bits;
  std::vector<Cardinal> values = GetTiffTagIntegerArray(env, tagTransferFunction);
  values.resize(3 * n, 0);
  std::vector<TTIFFColor> table(n);
  for (size_t i = 0; i < n; ++i)
    table[i] = {Word(values[i]), Word(values[i + n]), Word(values[i + 2 * n])};
  return table;
}

// Absent: 1; one value: its inline value; more: all must be equal (False otherwise).
bool ReadBitsPerSample(const TTIFFEnv& env, Integer& bits) {
  const Cardinal count = GetTiffTagCount(env, tagBitsPerSample);
  if (count <= 1) {
    bits = GetTiffTagInteger(env, tagBitsPerSample, 1);
    return true;
  }
  // Samples of 8, 8, 8 give a depth of 8 and true; 5, 6, 5 set the depth to 5 and return false,
  // which makes ReadTiffVars give up.
  const std::vector<Cardinal> values = GetTiffTagIntegerArray(env, tagBitsPerSample);
  // The tag claims several values but none could be read: the depth falls back to 1, as for an
  // absent tag.
  if (values.empty()) {
    bits = 1;
    return true;
  }
  bits = Integer(values[0]);
  return std::all_of(values.begin(), values.end(), [&](Cardinal v) { return v == values[0]; });
}

}  // namespace

bool ReadTiffVars(const TTIFFEnv& Env, TTIFFVars& Vars, bool UseTileSize, Integer DefaultDpiX,
                  Integer DefaultDpiY) {
  TTIFFVars& v = Vars;
  // -1 marks a page without tiles. Both tile sizes are read first because UseTileSize takes the
  // image size from them.
  v.TileWidth = GetTiffTagInteger(Env, tagTileWidth, -1);
  v.TileLength = GetTiffTagInteger(Env, tagTileLength, -1);
  v.ImageWidth = UseTileSize ? v.TileWidth : GetTiffTagInteger(Env, tagImageWidth, 0);
  v.ImageHeight = UseTileSize ? v.TileLength : GetTiffTagInteger(Env, tagImageLength, 0);
  v.SamplesPerPixel = GetTiffTagInteger(Env, tagSamplesPerPixel, 1);
  // On false the record is only partly filled: sizes, samples and depth are set, the fields below
  // still hold what they had.
  if (!ReadBitsPerSample(Env, v.BitsPerSample)) return false;
  // A strip height of 0 or below (also 2^32 - 1, "all rows") means the whole image.
  v.RowsPerStrip = std::min(GetTiffTagInteger(Env, tagRowsPerStrip, v.ImageHeight), v.ImageHeight);
  // With 100 image rows, a strip height of 128 was already cut to 100 above, and -1 becomes 100
  // here.
  if (v.RowsPerStrip <= 0) v.RowsPerStrip = v.ImageHeight;
  v.PhotometricInterpretation = Word(GetTiffTagInteger(Env, tagPhotometric, 2));
  v.PlanarConfiguration = Word(GetTiffTagInteger(Env, tagPlanarConfiguration, 1));
  v.Orientation = Word(GetTiffTagInteger(Env, tagOrientation, 1));
  v.Compression = Word(GetTiffTagInteger(Env, tagCompression, 1));
  v.Predictor = GetTiffTagInteger(Env, tagPredictor, 1);
  v.ResolutionUnit = GetTiffTagInteger(Env, tagResolutionUnit, 2);
  v.XResolution = GetTiffTagRational(Env, tagXResolution, DefaultDpiX);
  v.YResolution = GetTiffTagRational(Env, tagYResolution, DefaultDpiY);
  v.T4Options = GetTiffTagInteger(Env, tagT4Options, 0);
  v.T6Options = GetTiffTagInteger(Env, tagT6Options, 0);
  v.FillOrder = GetTiffTagInteger(Env, tagFillOrder, 1);
  if (v.FillOrder != 1 && v.FillOrder != 2) v.FillOrder = 1;
  v.XPosition = GetTiffTagRational(Env, tagXPosition, 0);
  v.YPosition = GetTiffTagRational(Env, tagYPosition, 0);
  v.DocumentName = GetTiffTagString(Env, tagDocumentName, true);
  v.ImageDescription = GetTiffTagString(Env, tagImageDescription, true);
  v.PageName = GetTiffTagString(Env, tagPageName, true);
  v.PageNumber = GetTiffTagIntegerIndexed(Env, tagPageNumber, 0, 0);
  v.PageCount = GetTiffTagIntegerIndexed(Env, tagPageNumber, 1, 0);
  v.Software = GetTiffTagString(Env, tagSoftware, true);
  v.Artist = GetTiffTagString(Env, tagArtist, true);
  v.InkSet = GetTiffTagInteger(Env, tagInkSet, 1);
  v.NumberOfInks = GetTiffTagInteger(Env, tagNumberOfInks, 4);
  v.JPEGProc = GetTiffTagInteger(Env, tagJPEGProc, 0);
  v.JPEGInterchangeFormat = GetTiffTagInteger(Env, tagJPEGInterchangeFormat, 0);
  v.JPEGInterchangeFormatLength = GetTiffTagInteger(Env, tagJPEGInterchangeFormatLength, 0);
  v.JPEGRestartInterval = GetTiffTagInteger(Env, tagJPEGRestartInterval, 0);
  // The per-sample JPEG arrays have seven slots. The lower bound matters too, as a negative sample
  // count would turn into a huge size_t.
  const size_t per_sample = size_t(std::clamp(v.SamplesPerPixel, 0, 7));
  ReadElements(Env, tagJPEGLosslessPredictors, v.JPEGLosslessPredictors, per_sample);
  ReadElements(Env, tagJPEGPointTransforms, v.JPEGPointTransforms, per_sample);
  ReadElements(Env, tagJPEGQTables, v.JPEGQTables, per_sample);
  ReadElements(Env, tagJPEGDCTables, v.JPEGDCTables, per_sample);
  ReadElements(Env, tagJPEGACTables, v.JPEGACTables, per_sample);
  v.ExtraSamples = GetTiffTagInteger(Env, tagExtraSamples, 0);
  // Ten is the length of ExtraSamplesVal, so the stored count never exceeds the slots that were
  // filled.
  v.ExtraSamplesCount = Integer(std::min<Cardinal>(GetTiffTagCount(Env, tagExtraSamples), 10));
  ReadElements(Env, tagExtraSamples, v.ExtraSamplesVal, size_t(v.ExtraSamplesCount));
  // Absent elements arrive as 0 and the loop below turns them into 2, the default subsampling in
  // both directions.
  ReadElements(Env, tagYCbCrSubSampling, v.YCbCrSubSampling, 2);
  for (Integer& s : v.YCbCrSubSampling)
    if (s == 0) s = 2;
  ReadElements(Env, tagDotRange, v.DotRange, 8);
  v.StripOffsets = GetTiffTagIntegerArray(Env, tagStripOffsets);
  v.StripByteCounts = GetTiffTagIntegerArray(Env, tagStripByteCounts);
  v.TileOffsets = GetTiffTagIntegerArray(Env, tagTileOffsets);
  v.TileByteCounts = GetTiffTagIntegerArray(Env, tagTileByteCounts);
  v.JPEGTables = GetTiffTagRawData(Env, tagJPEGTables);
  v.ColorMap = ReadColorMap(Env, v.BitsPerSample);
  v.TransferFunction = ReadTransferFunction(Env, v.BitsPerSample);
  // Photometric 2 is RGB, which a single 1-bit sample cannot be, and it is also the default for an
  // absent tag. For uncompressed and fax pages it is changed to 0, where zero bits are white.
  if (v.SamplesPerPixel == 1 && v.BitsPerSample == 1 && v.Compression >= 1 && v.Compression <= 4 &&
      v.PhotometricInterpretation == 2)
    v.PhotometricInterpretation = 0;
  v.intel = Env.Intel;
  v.Stream = Env.Stream;
  v.StreamBase = Env.StreamBase;
  return true;
}
