// Photoshop files built byte by byte and written by us: the colour modes and depths, the
// resources, layers with masks, PackBits, and damaged or hostile files that must fail with
// a reason instead of allocating or misreading.
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/photo/psd/psd_packbits.h"
#include "tests/codecs/photo/psd_test_util.h"

namespace psdtest {
namespace {

TEST(PsdPackBits, PacksAndUnpacksRows) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes packed;  // empty: only the round trip is checked
  };
  Bytes equal130(130, 7);
  Bytes mixed;
  for (int i = 0; i < 300; ++i) mixed.push_back(uint8_t(i % 7 == 0 ? 9 : i * 37));
  Bytes runs_of_three{1, 1, 1, 2, 2, 2, 2, 3};
  const Case cases[] = {
      {"130 equal bytes: a run of 128 and a literal block of 2", equal130, {0x81, 7, 0x01, 7, 7}},
      {"three equal bytes stay literal, four make a run", runs_of_three, {0x02, 1, 1, 1, 0xFD, 2, 0x00, 3}},
      {"one byte", {5}, {0x00, 5}},
      {"literal blocks of at most 128 bytes", mixed, {}},
  };
  for (const Case& c : cases) {
    Bytes out(PackBitsBound(c.row.size()));
    out.resize(PackBitsRow(c.row.data(), c.row.size(), out.data()));
    if (!c.packed.empty()) EXPECT_EQ(out, c.packed) << c.name;
    Bytes back(c.row.size());
    EXPECT_EQ(UnpackBitsRow(out.data(), out.size(), back.data(), back.size()), c.row.size()) << c.name;
    EXPECT_EQ(back, c.row) << c.name;
  }
  // A run that claims more than the row holds stops at the row's end; -128 does nothing.
  const Bytes hostile{0x80, 0x81, 0xAA, 0x7F, 1, 2};
  Bytes row(4, 0);
  EXPECT_EQ(UnpackBitsRow(hostile.data(), hostile.size(), row.data(), row.size()), 4u);
  EXPECT_EQ(row, (Bytes{0xAA, 0xAA, 0xAA, 0xAA}));
}

// A file whose resources start with an empty block keeps reading the blocks after it.
TEST(PsdReader, EmptyResourceBlockDoesNotEndTheWalk) {
  Bytes resources = Resource(1000, {});
  Append(resources, Resource(1005, Resolution(300, 150)));
  Append(resources, Resource(1060, Bytes{'<', 'x', '/', '>'}));
  const Decoded d = Decode(File(Header(1, 2, 3, 8, 1), {}, resources, {}, RawGray(3, 2)));
  ASSERT_FALSE(d.aborted) << d.reason;
  EXPECT_EQ(d.params->DpiX(), 300);
  EXPECT_EQ(d.params->DpiY(), 150);
  EXPECT_EQ(d.params->XMP_Info(), "<x/>");
  EXPECT_EQ(d.bitmap.PixelFormat(), px24RGB);
  EXPECT_EQ(d.bitmap.GetScanLine(1)[3 * 2], 18);
}

// Gray, multichannel, duotone and the two modes the format leaves unnamed all read as gray
// with the second channel as transparency; a duotone's colour data is not a colour table.
TEST(PsdReader, GrayTypeModesReadAsGray) {
  for (unsigned mode : {1u, 5u, 6u, 7u, 8u}) {
    Bytes image = RawGray(3, 2);
    for (int i = 0; i < 6; ++i) image.push_back(uint8_t(200 + i));
    const Bytes colors = mode == 8 ? Bytes(20, 7) : Bytes{};
    const Decoded d = Decode(File(Header(2, 2, 3, 8, mode), colors, {}, {}, image), {.native = true});
    ASSERT_FALSE(d.aborted) << mode << ": " << d.reason;
    ASSERT_EQ(d.bitmap.PixelFormat(), px8g) << mode;
    EXPECT_EQ(d.bitmap.GetScanLine(1)[2], 18) << mode;
    ASSERT_TRUE(d.bitmap.HasAlphaChannel()) << mode;
    EXPECT_EQ(d.bitmap.AlphaChannelIfAny()->GetScanLine(1)[2], 205) << mode;
    EXPECT_EQ(d.params->ColorMapCount(), 0) << mode;
  }
}

// One layer record: its rectangle, channels (id and data length), blend data, the mask
// record as given, no blending ranges, the name.
Bytes LayerRecord(int top, int left, int bottom, int right, const std::vector<std::pair<int, uint32_t>>& channels,
                  const Bytes& mask_record, const std::string& name) {
  Bytes b;
  for (int v : {top, left, bottom, right}) BE32(b, uint32_t(v));
  BE16(b, unsigned(channels.size()));
  for (const auto& [id, length] : channels) {
    BE16(b, unsigned(uint16_t(int16_t(id))));
    BE32(b, length);
  }
  Append(b, Bytes{'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 128, 0, 2, 0});
  Bytes extra = Section(mask_record);
  BE32(extra, 0);
  extra.push_back(uint8_t(name.size()));
  extra.insert(extra.end(), name.begin(), name.end());
  while (extra.size() % 4) extra.push_back(0);
  Append(b, Section(extra));
  return b;
}

// The mask record of current editors is 36 bytes long; the reader walks it by its length
// and reads the records and channels after it in their places.
TEST(PsdReader, LongLayerMaskRecordKeepsLaterLayersInPlace) {
  Bytes mask36;
  for (int v : {1, 1, 3, 3}) BE32(mask36, uint32_t(v));
  Append(mask36, Bytes{255, 0, 0, 0});
  for (int v : {0, 0, 4, 4}) BE32(mask36, uint32_t(v));
  mask36.resize(36, 0);
  Bytes info;
  BE16(info, 2);
  Append(info, LayerRecord(0, 0, 2, 2, {{0, 6}, {-2, 6}}, mask36, "first"));
  Append(info, LayerRecord(5, 6, 7, 8, {{0, 6}}, {}, "second"));
  for (const Bytes& data : {Bytes{0, 0, 10, 20, 30, 40}, Bytes{0, 0, 77, 78, 79, 80}, Bytes{0, 0, 1, 2, 3, 4}})
    Append(info, data);
  Bytes layers = Section(info);
  BE32(layers, 0);  // global layer mask
  const Bytes file = File(Header(1, 8, 8, 8, 1), {}, {}, layers, RawGray(8, 8));

  const Decoded d = Decode(file, {.native = true, .load_layers = true});
  ASSERT_FALSE(d.aborted) << d.reason;
  ASSERT_EQ(d.layers.size(), 3u);
  EXPECT_EQ(d.layers[0]->Name, "first");
  EXPECT_FALSE(d.layers[0]->Visible);
  EXPECT_NEAR(d.layers[0]->Opacity, 128 / 255.0, 1e-9);
  EXPECT_EQ(d.layers[0]->Bitmap.GetScanLine(1)[1], 40);
  EXPECT_TRUE(d.layers[1]->IsMask);
  EXPECT_FALSE(d.layers[1]->Visible);
  EXPECT_EQ(d.layers[1]->PosX, 1);
  EXPECT_EQ(d.layers[1]->Bitmap.GetScanLine(0)[1], 78);
  EXPECT_EQ(d.layers[2]->Name, "second");
  EXPECT_EQ(d.layers[2]->PosX, 6);
  EXPECT_EQ(d.layers[2]->PosY, 5);
  EXPECT_EQ(d.layers[2]->Bitmap.GetScanLine(1)[0], 3);
  // The layers were asked for: the merged image is left unread.
  EXPECT_TRUE(d.bitmap.IsEmpty());

  // Without asking, a file of two layers gives its merged image.
  const Decoded merged = Decode(file, {.native = true});
  ASSERT_FALSE(merged.aborted) << merged.reason;
  EXPECT_TRUE(merged.layers.empty());
  EXPECT_EQ(merged.bitmap.GetScanLine(7)[7], 7 + 16 * 7);
}

// Damaged and hostile files fail with the abort flag and a reason; none allocates what
// its size cannot justify.
TEST(PsdReader, DamagedFilesFailWithAReason) {
  Bytes huge_counts;
  BE16(huge_counts, 1);
  for (int i = 0; i < 3 * 4; ++i) BE16(huge_counts, 0xFFFF);
  Bytes many_layers;
  {
    Bytes info;
    BE16(info, 30000);
    BE16(info, 0);
    many_layers = Section(info);
    BE32(many_layers, 0);
  }
  Bytes channel_past_end;
  {
    Bytes info;
    BE16(info, 1);
    Append(info, LayerRecord(0, 0, 2, 2, {{0, 0x7FFFFFF0}}, {}, "x"));
    channel_past_end = Section(info);
  }
  Bytes inverted_layer;
  {
    Bytes info;
    BE16(info, 1);
    Append(info, LayerRecord(10, 0, 2, 2, {{0, 6}}, {}, "x"));
    inverted_layer = Section(info);
  }
  Bytes short_raw = RawGray(8, 8);
  short_raw.resize(short_raw.size() - 9);
  Bytes short_row;
  BE16(short_row, 1);
  for (int i = 0; i < 4; ++i) BE16(short_row, 2);
  for (int i = 0; i < 4; ++i) Append(short_row, Bytes{0x00, 1});  // one byte of a four-byte row
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;  // a part of the reason
  };
  const Case cases[] = {
      {"five bits per channel", File(Header(1, 4, 4, 5, 1), {}, {}, {}, RawGray(4, 4)), "5 bits"},
      {"sixteen bits in Bitmap mode", File(Header(1, 4, 4, 16, 0), {}, {}, {}, RawGray(4, 4)), "Bitmap"},
      {"bad signature", [] { Bytes h = Header(1, 4, 4, 8, 1); h[0] = 'X'; return File(h, {}, {}, {}, RawGray(4, 4)); }(),
       "header"},
      {"no pixels", File(Header(1, 0, 4, 8, 1), {}, {}, {}, {}), "size"},
      {"60,000 pixels a side in a few bytes", File(Header(3, 60000, 60000, 8, 3), {}, {}, {}, huge_counts),
       "exceed"},
      {"row counts past the file", File(Header(3, 4, 4, 8, 3), {}, {}, {}, huge_counts), "ends early"},
      {"a row that does not fill", File(Header(1, 4, 4, 8, 1), {}, {}, {}, short_row), "damaged"},
      {"raw data cut short", File(Header(1, 8, 8, 8, 1), {}, {}, {}, short_raw), "ends early"},
      {"30,000 layers in a few bytes", File(Header(1, 4, 4, 8, 1), {}, {}, many_layers, RawGray(4, 4)), "layer"},
      {"a channel longer than its section", File(Header(1, 4, 4, 8, 1), {}, {}, channel_past_end, RawGray(4, 4)),
       "channel"},
      {"a layer whose bottom lies above its top", File(Header(1, 4, 4, 8, 1), {}, {}, inverted_layer, RawGray(4, 4)),
       "layer record"},
      {"a section longer than the file", [] {
         Bytes b = Header(1, 4, 4, 8, 1);
         BE32(b, 0x7FFFFFFF);
         return b;
       }(), "ends"},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.file, {.load_layers = true});
    EXPECT_TRUE(d.aborted) << c.name;
    EXPECT_NE(d.reason.find(c.reason), std::string::npos) << c.name << ": " << d.reason;
  }
}

TPxBitmap Pattern(int w, int h, TPxPixelFormat pf) {
  TPxBitmap b(w, h, pf);
  for (int y = 0; y < h; ++y) {
    Byte* row = b.GetScanLine(y);
    for (int i = 0; i < b.RowLen(); ++i) row[i] = Byte(i * 31 + y * 17 + (i * y) % 5);
  }
  if (pf == px8p) {
    for (int i = 0; i < 256; ++i) b.SetPalette(i, TRGB{Byte(i), Byte(255 - i), Byte(i * 3)});
    b.SetPaletteUsed(256);
    // Index 255 is not used, so the transparency index can name it.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.GetScanLine(y)[x] %= 255;
  }
  return b;
}

bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  const size_t bytes = size_t(PixelFormatBitCount(a.PixelFormat())) * size_t(a.Width()) / 8;
  for (int y = 0; y < a.Height(); ++y) {
    const Byte* p = a.GetScanLine(y);
    const Byte* q = b.GetScanLine(y);
    if (a.PixelFormat() == px1g) {
      // Bits past the width are padding.
      const size_t whole = size_t(a.Width()) / 8;
      if (std::memcmp(p, q, whole) != 0) return false;
      const int rest = a.Width() % 8;
      if (rest && ((p[whole] ^ q[whole]) & Byte(0xFF << (8 - rest)))) return false;
    } else if (std::memcmp(p, q, bytes) != 0) {
      return false;
    }
  }
  return true;
}

// Every format with a mode, written and read back in its own format: the pixels, the
// transparency and the colour table come back as they were.
TEST(PsdWriter, EveryFormatReadsBackAsWritten) {
  struct Case {
    TPxPixelFormat pf;
    bool alpha;
    int channels, depth, mode;
  };
  const Case cases[] = {
      {px1g, false, 1, 1, 0},      {px8g, false, 1, 8, 1},     {px8g, true, 2, 8, 1},
      {px16g, false, 1, 16, 1},    {px8p, false, 1, 8, 2},     {px24RGB, false, 3, 8, 3},
      {px24RGB, true, 4, 8, 3},    {px48RGB, true, 4, 16, 3},  {pxCMYK, false, 4, 8, 4},
      {pxCIELab, false, 3, 8, 9},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(int(c.pf)) + (c.alpha ? " with alpha" : "");
    // 13 pixels: a Bitmap-mode row of two bytes with three bits of padding.
    TPxBitmap picture = Pattern(13, 5, c.pf);
    if (c.alpha)
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) picture.AlphaChannel().GetScanLine(y)[x] = Byte(x * 19 + y);
    TIOParamsVals params;
    const Encoded e = Encode(picture, params);
    ASSERT_FALSE(e.aborted) << label << ": " << e.reason;
    EXPECT_EQ(e.bytes[13], c.channels) << label;
    EXPECT_EQ(e.bytes[23], c.depth) << label;
    EXPECT_EQ(e.bytes[25], c.mode) << label;
    const Decoded d = Decode(e.bytes, {.native = true});
    ASSERT_FALSE(d.aborted) << label << ": " << d.reason;
    EXPECT_TRUE(SamePixels(d.bitmap, picture)) << label;
    // A palette image with a transparency index has an alpha channel, opaque here.
    ASSERT_EQ(d.bitmap.HasAlphaChannel(), c.alpha || c.pf == px8p) << label;
    if (c.pf == px8p) EXPECT_TRUE(d.bitmap.AlphaChannelIfAny()->Full());
    if (c.alpha) EXPECT_TRUE(SamePixels(*d.bitmap.AlphaChannelIfAny(), picture.AlphaChannel())) << label;
    if (c.pf == px8p) {
      EXPECT_EQ(d.bitmap.GetPalette(200), picture.GetPalette(200));
      // The colour table is 768 bytes; the transparency index names 255.
      EXPECT_EQ(e.bytes[26 + 3], 0x00);
      EXPECT_EQ((e.bytes[26 + 2] << 8) | e.bytes[26 + 3], 768);
      const Bytes tail{'8', 'B', 'I', 'M', 0x04, 0x17, 0, 0, 0, 0, 0, 2, 0, 255};
      EXPECT_NE(std::search(e.bytes.begin(), e.bytes.end(), tail.begin(), tail.end()), e.bytes.end());
    }
  }
  // A palette image that uses index 255 gets no transparency index: its colour stays.
  TPxBitmap full = Pattern(8, 2, px8p);
  full.GetScanLine(0)[3] = 255;
  TIOParamsVals params;
  const Decoded d = Decode(Encode(full, params).bytes, {.native = true});
  EXPECT_FALSE(d.bitmap.HasAlphaChannel() && d.bitmap.AlphaChannelIfAny()->GetScanLine(0)[3] == 0);
  EXPECT_TRUE(SamePixels(d.bitmap, full));
}

// Rows are unpacked by bands on several threads: a tall picture comes back whole, and one
// cut short keeps the rows before the cut and fails.
TEST(PsdReader, TallPicturesDecodeWholeOrUpToTheirCut) {
  TPxBitmap picture = Pattern(40, 3000, px24RGB);
  for (int y = 0; y < 3000; ++y)
    for (int x = 0; x < 40; ++x) picture.AlphaChannel().GetScanLine(y)[x] = Byte(x + y);
  TIOParamsVals params;
  const Encoded e = Encode(picture, params);
  ASSERT_FALSE(e.aborted) << e.reason;
  const Decoded d = Decode(e.bytes, {.native = true});
  ASSERT_FALSE(d.aborted) << d.reason;
  EXPECT_TRUE(SamePixels(d.bitmap, picture));
  EXPECT_TRUE(SamePixels(*d.bitmap.AlphaChannelIfAny(), picture.AlphaChannel()));

  // The last channel (the transparency) loses its second half.
  Bytes cut = e.bytes;
  size_t last_half = 0;
  for (int y = 1500; y < 3000; ++y) {
    const Byte* row = picture.AlphaChannel().GetScanLine(y);
    Bytes packed(PackBitsBound(40));
    last_half += PackBitsRow(row, 40, packed.data());
  }
  cut.resize(cut.size() - last_half);
  const Decoded part = Decode(cut, {.native = true});
  EXPECT_TRUE(part.aborted);
  EXPECT_NE(part.reason.find("ends early"), std::string::npos) << part.reason;
  EXPECT_TRUE(SamePixels(part.bitmap, picture));
  EXPECT_EQ(part.bitmap.AlphaChannelIfAny()->GetScanLine(1499)[7], Byte(7 + 1499));
  EXPECT_EQ(part.bitmap.AlphaChannelIfAny()->GetScanLine(1500)[7], 255);
}

TEST(PsdWriter, FormatsWithoutAModeWriteNothing) {
  for (TPxPixelFormat pf : {pxnull, px32f}) {
    TPxBitmap b;
    if (pf != pxnull) b.Allocate(4, 4, pf);
    TIOParamsVals params;
    const Encoded e = Encode(b, params);
    EXPECT_TRUE(e.aborted);
    EXPECT_TRUE(e.bytes.empty());
    EXPECT_FALSE(e.reason.empty());
  }
}

// Rows whose packed form could overflow the 16-bit row count go raw; the image reads back.
TEST(PsdWriter, RowsTooLongForTheRowCountGoRaw) {
  TPxBitmap wide = Pattern(33000, 2, px16g);
  TIOParamsVals params;
  const Encoded e = Encode(wide, params);
  ASSERT_FALSE(e.aborted);
  // Header, three empty-ish sections: the resources hold the resolution block alone.
  const size_t resources = (e.bytes[30] << 24) | (e.bytes[31] << 16) | (e.bytes[32] << 8) | e.bytes[33];
  const size_t image = 26 + 4 + 4 + resources + 4;
  EXPECT_EQ(e.bytes[image] << 8 | e.bytes[image + 1], 0);
  EXPECT_EQ(e.bytes.size(), image + 2 + 33000 * 2 * 2);
  const Decoded d = Decode(e.bytes, {.native = true});
  ASSERT_FALSE(d.aborted) << d.reason;
  EXPECT_TRUE(SamePixels(d.bitmap, wide));
  // Narrower rows are packed.
  TPxBitmap narrow = Pattern(1000, 2, px16g);
  const Encoded n = Encode(narrow, params);
  EXPECT_EQ(n.bytes[image] << 8 | n.bytes[image + 1], 1);
}

TEST(PsdWriter, LayersAndMasksReadBackAsLayers) {
  TPxLayerList layers;
  auto add = [&](int w, int h, int x, int y, const char* name, bool mask) {
    auto layer = std::make_unique<TPxLayer>();
    layer->Bitmap = Pattern(w, h, mask ? px8g : px24RGB);
    layer->PosX = x;
    layer->PosY = y;
    layer->Name = name;
    layer->IsMask = mask;
    layer->Visible = !mask && std::string(name) != "hidden";
    layer->Opacity = 0.5;
    layers.push_back(std::move(layer));
  };
  add(20, 10, 0, 0, "background", false);
  add(6, 4, 3, 2, "hidden", false);
  add(5, 3, 4, 2, "mask", true);
  add(7, 7, -2, 5, "Grüße", false);
  layers[3]->Bitmap.AlphaChannel().GetScanLine(2)[3] = 40;
  TPxBitmap merged = Pattern(20, 10, px24RGB);
  TIOParamsVals params;
  const Encoded e = Encode(merged, params, layers);
  ASSERT_FALSE(e.aborted) << e.reason;

  const Decoded d = Decode(e.bytes, {.native = true, .load_layers = true});
  ASSERT_FALSE(d.aborted) << d.reason;
  ASSERT_EQ(d.layers.size(), layers.size());
  for (size_t i = 0; i < layers.size(); ++i) {
    const TPxLayer& want = *layers[i];
    const TPxLayer& got = *d.layers[i];
    EXPECT_EQ(got.Name, want.IsMask ? "" : want.Name) << i;
    EXPECT_EQ(got.PosX, want.PosX) << i;
    EXPECT_EQ(got.PosY, want.PosY) << i;
    EXPECT_EQ(got.IsMask, want.IsMask) << i;
    EXPECT_EQ(got.Visible, want.Visible) << i;
    if (!want.IsMask) EXPECT_NEAR(got.Opacity, 127 / 255.0, 1e-9) << i;
    EXPECT_TRUE(SamePixels(got.Bitmap, want.Bitmap)) << i;
  }
  EXPECT_EQ(d.layers[3]->Bitmap.AlphaChannelIfAny()->GetScanLine(2)[3], 40);
  EXPECT_TRUE(d.bitmap.IsEmpty());

  const Decoded flat = Decode(e.bytes, {.native = true});
  ASSERT_FALSE(flat.aborted) << flat.reason;
  EXPECT_TRUE(SamePixels(flat.bitmap, merged));
}

// A lone layer not asked for is read for its transparency alone: the merged image gives the
// colours, the layer its place, size and alpha (its colour rows are passed over), and a mask
// keeps its entry in the list, unread.
TEST(PsdReader, LoneLayerWithoutLoadLayersGivesItsTransparencyAndTheMergedImage) {
  TPxLayerList layers;
  auto layer = std::make_unique<TPxLayer>();
  layer->Bitmap = Pattern(9, 6, px24RGB);
  layer->PosX = 4;
  layer->PosY = 3;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) layer->Bitmap.AlphaChannel().GetScanLine(y)[x] = Byte(20 * y + x);
  layers.push_back(std::move(layer));
  auto mask = std::make_unique<TPxLayer>();
  mask->Bitmap = Pattern(5, 3, px8g);
  mask->PosX = 6;
  mask->PosY = 4;
  mask->IsMask = true;
  layers.push_back(std::move(mask));
  TPxBitmap merged = Pattern(20, 10, px24RGB);
  TIOParamsVals params;
  const Encoded e = Encode(merged, params, layers);
  ASSERT_FALSE(e.aborted) << e.reason;

  const Decoded d = Decode(e.bytes, {.native = true});
  ASSERT_FALSE(d.aborted) << d.reason;
  EXPECT_TRUE(SamePixels(d.bitmap, merged));
  ASSERT_EQ(d.layers.size(), 2u);
  const TPxLayer& got = *d.layers[0];
  EXPECT_EQ(got.PosX, 4);
  EXPECT_EQ(got.PosY, 3);
  EXPECT_EQ(got.Bitmap.PixelFormat(), px1g) << "no colour is decoded for the lone layer";
  ASSERT_EQ(got.Bitmap.Width(), 9);
  ASSERT_EQ(got.Bitmap.Height(), 6);
  const TPxBitmap* alpha = got.Bitmap.AlphaChannelIfAny();
  ASSERT_NE(alpha, nullptr);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(alpha->GetScanLine(y)[x], Byte(20 * y + x)) << x << "," << y;
  EXPECT_TRUE(d.layers[1]->IsMask);
  EXPECT_EQ(d.layers[1]->PosX, 6);
  EXPECT_EQ(d.layers[1]->Bitmap.Width(), 5);
}

// The thumbnail resource: its header, and GetThumbnail reading it instead of the image.
TEST(PsdResources, ThumbnailIsWrittenAndDelivered) {
  TPxBitmap picture = Pattern(320, 240, px24RGB);
  TIOParamsVals params;
  params.fEXIF_Bitmap = std::make_unique<TPxBitmap>(Pattern(160, 120, px24RGB));
  const Encoded e = Encode(picture, params);
  ASSERT_FALSE(e.aborted);
  const Bytes id{'8', 'B', 'I', 'M', 0x04, 0x0C, 0, 0};
  const auto at = std::search(e.bytes.begin(), e.bytes.end(), id.begin(), id.end());
  ASSERT_NE(at, e.bytes.end());
  const uint8_t* h = &*at + 12;
  auto be32 = [](const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };
  EXPECT_EQ(be32(h), 1u);
  EXPECT_EQ(be32(h + 4), 160u);
  EXPECT_EQ(be32(h + 8), 120u);
  EXPECT_EQ(be32(h + 12), 480u);
  EXPECT_EQ(be32(h + 16), 57600u);
  EXPECT_EQ(be32(h + 20), be32(&*at + 8) - 28);
  EXPECT_EQ((h[24] << 8) | h[25], 24);
  EXPECT_EQ((h[26] << 8) | h[27], 1);

  const Decoded thumb = Decode(e.bytes, {.thumbnail = true});
  ASSERT_FALSE(thumb.aborted) << thumb.reason;
  EXPECT_EQ(thumb.bitmap.Width(), 160);
  EXPECT_EQ(thumb.bitmap.Height(), 120);
  ASSERT_NE(thumb.params->EXIF_Bitmap(), nullptr);
  EXPECT_EQ(thumb.params->EXIF_Bitmap()->Width(), 160);
  EXPECT_EQ(thumb.params->Width(), 320);

  const Decoded whole = Decode(e.bytes);
  EXPECT_EQ(whole.bitmap.Width(), 320);
  ASSERT_NE(whole.params->EXIF_Bitmap(), nullptr);
}

// Reading parameters only: the header and the resources, no pixels.
TEST(PsdReader, ParametersOnly) {
  TPxBitmap picture = Pattern(30, 20, px48RGB);
  TIOParamsVals params;
  params.SetDpiX(72);
  params.SetDpiY(144);
  params.WriteIPTCField(2, 5, "Title");
  params.SetXMP_Info("<x:xmpmeta/>");
  const Decoded d = Decode(Encode(picture, params).bytes, {.params_only = true});
  ASSERT_FALSE(d.aborted) << d.reason;
  EXPECT_TRUE(d.bitmap.IsEmpty());
  EXPECT_EQ(d.params->Width(), 30);
  EXPECT_EQ(d.params->Height(), 20);
  EXPECT_EQ(d.params->BitsPerSample(), 16);
  EXPECT_EQ(d.params->SamplesPerPixel(), 3);
  EXPECT_EQ(d.params->ImageCount(), 1);
  EXPECT_EQ(d.params->DpiX(), 72);
  EXPECT_EQ(d.params->DpiY(), 144);
  EXPECT_EQ(d.params->ReadIPTCField(2, 5), "Title");
  EXPECT_EQ(d.params->XMP_Info(), "<x:xmpmeta/>");
}

}  // namespace
}  // namespace psdtest
