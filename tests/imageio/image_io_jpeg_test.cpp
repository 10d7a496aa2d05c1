// JPEG end to end through the I/O object: files, streams, buffers, the text export and the
// stream frames, checked against djpeg, jpeginfo and exiftool; the marker rebuild before
// saving; reading parameters only.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/xmp/xmp_block.h"
#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "imageio/formats/jpeg_marker_rebuild.h"
#include "platform/core/stream.h"
#include "platform/core/text.h"
#include "tests/imageio/image_io_test_picture.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/sample_diff.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Tool(const std::string& command) { return bwtest::Run(command, true).out; }

// Each test gets its own folder and an I/O object already holding a 48x32 picture. Later checks
// for a width of 48 or a height of 32 depend on the size given in the constructor.
class ImageIOJpeg : public testing::Test {
 protected:
  ImageIOJpeg() { iotest::FillPicture(*io.PxBitmap(), 48, 32); }
  // Our decode of a file, against djpeg's decode of the same file.
  void ExpectDecodesLikeDjpeg(const std::string& path, const TPxBitmap& ours) {
    const std::string ppm = dir.file("djpeg.ppm");
    ASSERT_EQ(bwtest::Run("djpeg -pnm -outfile " + bwtest::Quote(ppm) + " " + bwtest::Quote(path)).exit_code, 0);
    bwtest::PnmImage reference;
    ASSERT_TRUE(bwtest::ReadPnm(ppm, reference));
    // Both sides are brought to plain samples first, and a comparison that could not be made fails
    // before its maximum is read. A difference of 1 per sample is allowed, which leaves room for
    // rounding between two decoders but not for a wrong colour or a shifted row.
    const bwtest::SampleDiff diff = bwtest::CompareSamples(iotest::ToPnm(ours).samples, reference.samples);
    ASSERT_TRUE(diff.comparable);
    EXPECT_LE(diff.max, 1) << path;
  }
  Bytes SaveToMemory(TPxImageIO& from) {
    TMemoryStream stream;
    from.SaveToStream(stream, ftJPEG);
    // This has to be EXPECT: the fatal ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_FALSE(from.Aborting());
    return stream.Release();
  }
  bwtest::TempDir dir;
  TPxImageIO io;
};

TEST_F(ImageIOJpeg, FileSaveIsAJpegThatLoadsBackLikeDjpegDecodesIt) {
  const std::string path = dir.file("picture.jpg");
  io.Params().SetJPEG_Quality(95);
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params().FileName(), path);
  EXPECT_EQ(io.Params().FileType(), ftJPEG);
  // jpeginfo -c decodes the whole file and reports on its integrity, so this also catches damage
  // that a lenient loader would pass over.
  EXPECT_NE(Tool("jpeginfo -c " + bwtest::Quote(path)).find("OK"), std::string::npos);

  TPxImageIO back;
  back.LoadFromFile(path);
  ASSERT_FALSE(back.Aborting());
  EXPECT_EQ(back.Params().FileType(), ftJPEG);
  EXPECT_EQ(back.Params().FileName(), path);
  EXPECT_EQ(back.PxBitmap()->Width(), 48);
  EXPECT_EQ(back.PxBitmap()->Height(), 32);
  ExpectDecodesLikeDjpeg(path, *back.PxBitmap());
}

TEST_F(ImageIOJpeg, StreamBufferAndFileFormsHoldTheSameImage) {
  // One set of bytes feeds every road, and the file is written from it too, so a difference
  // between two results can only come from the loading and not from a second encoding.
  const Bytes bytes = SaveToMemory(io);
  const std::string path = dir.file("same.jpg");
  bwtest::WriteFileBytes(path, bytes);
  TPxImageIO from_file;
  from_file.LoadFromFile(path);
  ASSERT_FALSE(from_file.Aborting());

  struct Case {
    const char* name;
    std::function<void(TPxImageIO&)> load;
  };
  // The stream entries build a new stream on each call, so every load starts at position 0. The
  // type given to the buffer form is either 0, which leaves the format to be found from the
  // content, or ftJPEG, which names it.
  const Case cases[] = {
      {"stream by content", [&](TPxImageIO& o) { TPxMemStream s(bytes.data(), Int64(bytes.size())); o.LoadFromStream(s); }},
      {"stream by type", [&](TPxImageIO& o) { TPxMemStream s(bytes.data(), Int64(bytes.size())); o.LoadFromStreamFormat(s, ftJPEG); }},
      {"member on a stream", [&](TPxImageIO& o) { TPxMemStream s(bytes.data(), Int64(bytes.size())); o.LoadFromStreamJpeg(s); }},
      {"buffer by content", [&](TPxImageIO& o) { o.LoadFromBuffer(bytes.data(), Integer(bytes.size()), 0); }},
      {"buffer by type", [&](TPxImageIO& o) { o.LoadFromBuffer(bytes.data(), Integer(bytes.size()), ftJPEG); }},
      {"file by type", [&](TPxImageIO& o) { o.LoadFromFileFormat(path, ftJPEG); }},
      {"file by content", [&](TPxImageIO& o) { o.LoadFromFileAuto(path); }},
  };
  for (const Case& c : cases) {
    TPxImageIO other;
    c.load(other);
    ASSERT_FALSE(other.Aborting()) << c.name;
    EXPECT_EQ(other.Params().FileType(), ftJPEG) << c.name;
    const TPxBitmap& a = *other.PxBitmap();
    const TPxBitmap& b = *from_file.PxBitmap();
    ASSERT_EQ(a.Width(), b.Width()) << c.name;
    ASSERT_EQ(a.Height(), b.Height()) << c.name;
    // Rows are compared one at a time over Width * 3 bytes, here 144, so padding at the end of a
    // scan line cannot make equal pictures differ. The factor assumes that both bitmaps hold
    // 24-bit pixels.
    for (int y = 0; y < a.Height(); ++y)
      ASSERT_EQ(std::memcmp(a.GetScanLine(y), b.GetScanLine(y), size_t(a.Width()) * 3), 0) << c.name << " row " << y;
  }
}

TEST_F(ImageIOJpeg, FramedImagesFollowOneAnotherInOneStream) {
  io.SetStreamHeaders(true);
  TMemoryStream stream;
  // Four bytes ahead of the first frame show that a frame is written at the stream's current
  // position and that its length does not count from the start of the stream.
  stream.WriteBuffer("lead", 4);
  io.SaveToStream(stream, ftJPEG);
  const Int64 second_at = stream.Position();
  // The second picture has another size, so the widths read back tell which frame was loaded.
  iotest::FillPicture(*io.PxBitmap(), 20, 10, 3);
  io.SaveToStream(stream, ftJPEG);
  ASSERT_FALSE(io.Aborting());

  // The frame: tag, zero, the length of the data after it.
  const Byte* first = stream.Memory() + 4;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 4), "JFIF");
  // The length is little-endian in bytes 8 to 11 of the frame: 2C 01 00 00 gives 0x2C + 0x100 =
  // 300. The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
  // otherwise reach the sign bit of an int.
  const uint32_t length = first[8] | first[9] << 8 | first[10] << 16 | uint32_t(first[11]) << 24;
  // Four lead bytes, twelve bytes of header and the data must end exactly where the second save
  // began; the JPEG's own FF D8 then follows the header directly.
  EXPECT_EQ(4 + 12 + Int64(length), second_at);
  EXPECT_EQ(first[12], 0xFF);
  EXPECT_EQ(first[13], 0xD8);

  TPxImageIO back;  // framed data loads whatever the reading object's setting
  stream.SetPosition(4);
  // The load below does not seek again, so detection has to leave the position at the start of the
  // frame.
  EXPECT_EQ(DetectStreamFileType(stream), ftJPEG);
  back.LoadFromStream(stream);
  ASSERT_FALSE(back.Aborting());
  EXPECT_EQ(back.PxBitmap()->Width(), 48);
  // A load must stop right at the end of its own frame, because the next call reads on from there
  // without any seek.
  EXPECT_EQ(stream.Position(), second_at);
  back.LoadFromStream(stream);
  ASSERT_FALSE(back.Aborting());
  EXPECT_EQ(back.PxBitmap()->Width(), 20);
  EXPECT_EQ(stream.Position(), stream.Size());
}

TEST_F(ImageIOJpeg, TextFormsCarryTheImageBytes) {
  // The text exports encode the picture anew, so the comparisons below need two saves of the same
  // picture with the same parameters to give identical bytes.
  const Bytes bytes = SaveToMemory(io);
  auto hex = [](Byte b, const char* pre) { return pre + Format("%02X", b); };

  const std::string base64 = dir.file("img.b64");
  io.SaveToText(base64, ftJPEG, pxtfBase64);
  ASSERT_FALSE(io.Aborting());
  EXPECT_EQ(io.Params().FileName(), base64);
  const std::string decoded = dir.file("decoded.jpg");
  // An outside decoder turns the text back into bytes, so an error shared by our own encoder and
  // decoder could not hide here. The lines are then held to 76 characters, the usual MIME limit.
  ASSERT_EQ(bwtest::Run("base64 -d " + bwtest::Quote(base64) + " > " + bwtest::Quote(decoded)).exit_code, 0);
  EXPECT_EQ(bwtest::ReadFileBytes(decoded), bytes);
  std::istringstream lines(bwtest::Run("cat " + bwtest::Quote(base64)).out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 76u);

  const std::string pascal = dir.file("img.pas");
  io.SaveToText(pascal, ftJPEG, pxtfPascal);
  const std::string text = bwtest::Run("cat " + bwtest::Quote(pascal)).out;
  std::string name = pascal;  // the folder stays, only the first dot goes
  // The identifier is built from the whole path: /t/img.pas becomes /t/img_pas, and the size
  // constant /t/img_pas_Size. A dot in a folder name would be the one replaced, which is why the
  // expected name is derived from the real path.
  name[name.find('.')] = '_';
  // rfind with position 0 can match only at the very start, so this is a prefix test: the
  // declarations must open the text, and the first byte must follow the opening bracket.
  EXPECT_EQ(text.rfind("const\n  " + name + "_Size = " + std::to_string(bytes.size()) + ";\n  " + name +
                           " : array [0.." + name + "_Size-1] of byte = (\n    " + hex(bytes[0], "$") + ",",
                       0),
            0u)
      << text.substr(0, 200);
  EXPECT_NE(text.find(hex(bytes.back(), "$") + ");\n"), std::string::npos);

  const std::string hexfile = dir.file("img.hex");
  io.SaveToText(hexfile, ftJPEG, pxtfHex);
  const std::string hextext = bwtest::Run("cat " + bwtest::Quote(hexfile)).out;
  EXPECT_EQ(hextext.rfind("\\ Size=" + std::to_string(bytes.size()) + "\n0xFF,0xD8,", 0), 0u);
  // The last five characters are one value and the newline, such as 0xD9 and a line feed, so no
  // comma may follow the final byte.
  EXPECT_EQ(hextext.substr(hextext.size() - 5), "0x" + Format("%02X", bytes.back()) + "\n");
}

TEST_F(ImageIOJpeg, AsciiArtShowsEachPixelByItsGrayLevel) {
  // Gray levels 0, 128 and 255 across, with the default weights of red, green and blue.
  TPxBitmap& b = *io.PxBitmap();
  b.Allocate(3, 2, px24RGB);
  // The three channels of a pixel get the same value, so its gray level does not depend on their
  // order in memory. Black prints as W, 128 as a colon and white as a space, and each row ends
  // with a newline.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) std::memset(b.GetScanLine(y) + 3 * x, x == 0 ? 0 : x == 1 ? 128 : 255, 3);
  const std::string path = dir.file("art.txt");
  io.SaveToText(path, ftJPEG, pxtfASCIIArt);
  EXPECT_EQ(bwtest::Run("cat " + bwtest::Quote(path)).out, "W: \nW: \n");

  // Only 24-bit pictures have a form: anything else is refused before a file exists.
  b.SetPixelFormat(px8g);
  io.SaveToText(dir.file("none.txt"), ftJPEG, pxtfASCIIArt);
  EXPECT_TRUE(io.Aborting());
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.txt")));
}

// The save has a lasting effect on the object: its own bitmap is reduced to 24 bits in place, so a
// caller who still needs the 16-bit samples has to keep a copy.
TEST_F(ImageIOJpeg, SavingA48BitImageConvertsTheCallersContainer) {
  io.PxBitmap()->SetPixelFormat(px48RGB);
  TMemoryStream stream;
  io.SaveToStreamJpeg(stream);
  EXPECT_FALSE(io.Aborting());
  EXPECT_EQ(io.PxBitmap()->PixelFormat(), px24RGB);
}

// --- The marker rebuild -----------------------------------------------------------------

// A JPEG written by ImageMagick, with metadata exiftool adds.
std::string MakeTaggedJpeg(const bwtest::TempDir& dir, const std::string& name, const std::string& exiftool_args) {
  const std::string path = dir.file(name);
  bwtest::Run(std::string(bwtest::kConvert) + " -size 40x30 gradient:red-blue " + bwtest::Quote(path));
  // The arguments go into the shell command unquoted, so one string can carry several options, and
  // values with spaces need their own quotes. An empty string leaves the file as ImageMagick wrote
  // it.
  if (!exiftool_args.empty())
    bwtest::Run("exiftool -q -overwrite_original " + exiftool_args + " " + bwtest::Quote(path));
  return path;
}

// The optional test tells apart blocks that share a marker type, as EXIF and XMP share APP1. It is
// a plain function pointer, so a lambda passed here may not capture anything.
int CountMarkers(const std::string& path, Byte type, bool (*test)(const Byte*, Integer) = nullptr) {
  bwtest::JpegParts parts;
  bwtest::SplitJpeg(bwtest::ReadFileBytes(path), parts);
  EXPECT_TRUE(parts.ok);
  int n = 0;
  for (Integer i = 0; i < parts.markers.Count(); ++i)
    n += parts.markers.GetMarkerType(i) == type &&
         (!test || test(parts.markers.GetMarkerData(i), Integer(parts.markers.GetMarkerLength(i))));
  return n;
}

// With -s3 exiftool prints bare values without tag names. The trailing newline is cut so that
// callers can compare directly, and a tag the file lacks gives an empty string.
std::string ExifTag(const std::string& path, const std::string& tag) {
  std::string out = bwtest::Run("exiftool -s3 " + tag + " " + bwtest::Quote(path)).out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(ImageIOJpeg, ChangedIptcIsWrittenAsExactlyOneApp13) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  const std::string in = MakeTaggedJpeg(dir, "iptc.jpg", "-IPTC:ObjectName=Before -IPTC:Keywords=one");
  TPxImageIO edit;
  edit.LoadFromFile(in);
  ASSERT_FALSE(edit.Aborting());
  EXPECT_EQ(edit.Params().ReadIPTCField(2, 5), "Before");
  // Only the object name is edited; the keyword is checked afterwards to show that rebuilding the
  // block keeps the datasets nobody touched.
  edit.Params().WriteIPTCField(2, 5, "After");
  const std::string out = dir.file("iptc-out.jpg");
  edit.SaveToFile(out);
  ASSERT_FALSE(edit.Aborting());
  EXPECT_EQ(CountMarkers(out, JPEG_APP13), 1);
  EXPECT_EQ(ExifTag(out, "-IPTC:ObjectName"), "After");
  EXPECT_EQ(ExifTag(out, "-IPTC:Keywords"), "one");

  // Every dataset removed: the APP13 goes.
  edit.Params().IPTC_Info().Clear();
  // The emptied list is marked as changed by the user explicitly, so the test does not depend on
  // Clear doing that itself.
  edit.Params().IPTC_Info().SetUserChanged(true);
  const std::string cleared = dir.file("iptc-cleared.jpg");
  edit.SaveToFile(cleared);
  EXPECT_EQ(CountMarkers(cleared, JPEG_APP13), 0);
}

TEST_F(ImageIOJpeg, ExifReadWithTheImageIsKeptWhenNotRewritten) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  const std::string in = MakeTaggedJpeg(dir, "exif.jpg", "-EXIF:Artist=Someone");
  TPxImageIO edit;
  edit.LoadFromFile(in);
  ASSERT_FALSE(edit.Aborting());
  // The parameters now say there is no EXIF to write, so the block in the output can only be the
  // one read with the image. Counting it as well as reading the artist catches both a lost block
  // and a doubled one.
  edit.Params().SetEXIF_HasEXIFData(false);
  const std::string out = dir.file("exif-out.jpg");
  edit.SaveToFile(out);
  ASSERT_FALSE(edit.Aborting());
  EXPECT_EQ(ExifTag(out, "-EXIF:Artist"), "Someone");
  EXPECT_EQ(CountMarkers(out, JPEG_APP1, [](const Byte* d, Integer n) { return IsExifBlock(d, n); }), 1);
}

TEST_F(ImageIOJpeg, XmpPacketIsReplacedOrDropped) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  const std::string in = MakeTaggedJpeg(dir, "xmp.jpg", "-XMP-dc:Title=Old");
  TPxImageIO edit;
  edit.LoadFromFile(in);
  ASSERT_FALSE(edit.Aborting());
  // This has to be fatal: were the title missing, find would return npos and the replace below
  // would throw out_of_range.
  ASSERT_NE(edit.Params().XMP_Info().find("Old"), std::string::npos);
  std::string packet = edit.Params().XMP_Info();
  packet.replace(packet.find("Old"), 3, "New");
  edit.Params().SetXMP_Info(packet);
  const std::string out = dir.file("xmp-out.jpg");
  edit.SaveToFile(out);
  EXPECT_EQ(ExifTag(out, "-XMP-dc:Title"), "New");
  // IsXmpBlock answers with a pointer, so the lambda turns it into the bool that CountMarkers
  // expects.
  auto is_xmp = [](const Byte* d, Integer n) { return IsXmpBlock(d, n) != nullptr; };
  EXPECT_EQ(CountMarkers(out, JPEG_APP1, is_xmp), 1);

  // An empty packet means that the XMP is to go, not that the one read from the file is kept. The
  // same object is saved a second time, so the first save must not have put the old packet back.
  edit.Params().SetXMP_Info("");
  const std::string dropped = dir.file("xmp-dropped.jpg");
  edit.SaveToFile(dropped);
  EXPECT_EQ(CountMarkers(dropped, JPEG_APP1, is_xmp), 0);
}

// An APP13 of Photoshop image resources holding a resolution block (0x03ED) named by a
// counted string of name_length bytes, with size bytes of data (the real block has 16).
// A name that claims more bytes than follow makes a block that runs past the marker.
Bytes ResolutionApp13(Word name_length, uint32_t size, size_t data_bytes, Word name_claimed = 0xFFFF) {
  // The signature has 13 characters, and the fourteenth byte copied is the string's closing zero,
  // which belongs to the header.
  Bytes d(14);
  std::memcpy(d.data(), "Photoshop 3.0", 14);
  for (Byte b : {'8', 'B', 'I', 'M'}) d.push_back(b);
  d.push_back(0x03);
  d.push_back(0xED);
  // 0xFFFF stands for no separate claim, so the length field then tells the truth. Any other value
  // is written in place of the real length, while the name itself keeps name_length bytes.
  const Word claimed = name_claimed == 0xFFFF ? name_length : name_claimed;
  d.push_back(Byte(claimed >> 8));
  d.push_back(Byte(claimed));
  d.insert(d.end(), name_length, 'n');
  // The size is written big-endian, so 16 becomes 00 00 00 10. It is independent of the number of
  // data bytes that follow, which lets a case declare more or less than it holds. The filler 0xAA
  // differs from what a patch writes.
  for (int i = 3; i >= 0; --i) d.push_back(Byte(size >> (8 * i)));
  d.insert(d.end(), data_bytes, 0xAA);
  return d;
}

TEST(JpegResolutionMarker, PatchesTheResolutionBlockOnlyWhenItLiesWhollyInside) {
  struct Case {
    const char* name;
    Word name_length;
    uint32_t size;
    size_t data;
    bool patched;
    Word name_claimed = 0xFFFF;
  };
  // The failing cases differ in why the block does not fit. A declared size of 15 is below the 16
  // needed. Size 16 with 15 bytes runs one past the marker. A claimed name of 10 with none present
  // skips the size field and six data bytes, so the size is then read from the filler.
  const Case cases[] = {
      {"plain block", 0, 16, 16, true},
      {"named block", 3, 16, 16, true},
      {"block too small", 0, 15, 16, false},
      {"data cut short", 0, 16, 15, false},
      {"name runs past the end", 0, 16, 16, false, 10},
  };
  for (const Case& c : cases) {
    TIOParamsVals params;
    params.SetDpiX(300);
    params.SetDpiY(150);
    const Bytes app13 = ResolutionApp13(c.name_length, c.size, c.data, c.name_claimed);
    params.JPEG_MarkerList().AddMarker(JPEG_APP13, app13.data(), Word(app13.size()));
    PatchJpegResolutionMarker(params);
    const Byte* out = params.JPEG_MarkerList().GetMarkerData(0);
    // The data starts after the signature (14), the 8BIM tag and identifier (6), the name's length
    // field (2), the name and the size (4). That is 26 for the plain block and 29 with a
    // three-byte name, which gets no padding.
    const size_t at = 14 + 6 + 2 + c.name_length + 4;
    // Each resolution is a big-endian whole number in the upper half of four bytes, followed by
    // two words of 1: 300 is 01 2C and 150 is 00 96. The horizontal one comes first.
    const Bytes expected{0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0x00, 0x96, 0, 0, 0, 1, 0, 1};
    // The bounds test must come first, since it keeps the comparison from reading past the marker.
    // In the case cut short the marker has 41 bytes and the patch would end at 42.
    const bool patched = at + 16 <= app13.size() && std::equal(expected.begin(), expected.end(), out + at);
    EXPECT_EQ(patched, c.patched) << c.name;
    // A refused block must be unchanged byte for byte, not merely lack the full patch, so a
    // partial write fails here too.
    if (!c.patched) EXPECT_TRUE(std::equal(app13.begin(), app13.end(), out)) << c.name;
  }
}

TEST_F(ImageIOJpeg, SavedResolutionReachesThePhotoshopBlock) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  // A file whose APP13 holds the resolution block, as image editors write it.
  bwtest::JpegParts parts;
  // The plain file goes through no exiftool step. It is split into markers and the remaining data,
  // given the extra APP13 and joined again.
  bwtest::SplitJpeg(bwtest::ReadFileBytes(MakeTaggedJpeg(dir, "plain.jpg", "")), parts);
  const Bytes app13 = ResolutionApp13(0, 16, 16);
  parts.markers.AddMarker(JPEG_APP13, app13.data(), Word(app13.size()));
  const std::string in = dir.file("photoshop.jpg");
  bwtest::WriteFileBytes(in, bwtest::JoinJpeg(parts.markers, parts.rest));

  TPxImageIO edit;
  edit.LoadFromFile(in);
  ASSERT_FALSE(edit.Aborting());
  edit.Params().SetDpiX(240);
  edit.Params().SetDpiY(120);
  const std::string out = dir.file("dpi.jpg");
  edit.SaveToFile(out);
  ASSERT_FALSE(edit.Aborting());
  // Exactly one APP13 shows that the existing block was patched where it stood and no second one
  // was added beside it. The unequal values 240 and 120 would reveal swapped axes.
  EXPECT_EQ(CountMarkers(out, JPEG_APP13), 1);
  EXPECT_EQ(ExifTag(out, "-Photoshop:XResolution"), "240");
  EXPECT_EQ(ExifTag(out, "-Photoshop:YResolution"), "120");
}

// --- Parameters only --------------------------------------------------------------------

TEST_F(ImageIOJpeg, ParamsFromFileReadsSizeResolutionAndMetadataWithoutPixels) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool"}));
  // The resolution is set in both the EXIF and the JFIF fields with the same values, so the
  // expected 200 by 100 does not depend on which of them the reader prefers.
  const std::string path = MakeTaggedJpeg(dir, "params.jpg", "-IPTC:ObjectName=Title -XResolution=200 -YResolution=100 -ResolutionUnit=inches -JFIF:XResolution=200 -JFIF:YResolution=100 -JFIF:ResolutionUnit=inches");
  TPxImageIO reader;
  // This small picture is there to be left alone: the read must report 40x30 in the parameters
  // while the bitmap keeps its 5x4 pixels.
  iotest::FillPicture(*reader.PxBitmap(), 5, 4);
  const TPxBitmap before = *reader.PxBitmap();
  int finished = 0;
  reader.OnFinishWork = [&](void*) { ++finished; };
  reader.ParamsFromFile(path);
  EXPECT_EQ(reader.Params().FileType(), ftJPEG);
  EXPECT_EQ(reader.Params().FileName(), path);
  EXPECT_EQ(reader.Params().Width(), 40);
  EXPECT_EQ(reader.Params().Height(), 30);
  EXPECT_EQ(reader.Params().DpiX(), 200);
  EXPECT_EQ(reader.Params().DpiY(), 100);
  EXPECT_EQ(reader.Params().ReadIPTCField(2, 5), "Title");
  EXPECT_EQ(finished, 1);
  // The width is checked fatally before the bytes, so a bitmap replaced by the file's picture is
  // reported as such and never reaches the memory comparison.
  ASSERT_EQ(reader.PxBitmap()->Width(), 5);
  EXPECT_EQ(std::memcmp(reader.PxBitmap()->Bits(), before.Bits(), before.BitsSize()), 0);
}

TEST_F(ImageIOJpeg, ParamsReadsReportFailureThroughTheFileType) {
  const std::string jpeg = dir.file("real.jpg");
  io.SaveToFile(jpeg);
  const std::string misnamed = dir.file("real.png");
  std::filesystem::copy_file(jpeg, misnamed);
  const Bytes bytes = bwtest::ReadFileBytes(jpeg);
  struct Case {
    const char* name;
    std::function<void(TPxImageIO&)> read;
    Integer type;
    std::string file_name;
  };
  const std::string missing = dir.file("missing.jpg");
  // A type of 0 is how a failed read shows. The file forms store the name they were given even
  // when they fail, while the stream and buffer forms leave the earlier name. Raw pixels are the
  // exception in type: it is stored although nothing is read.
  const Case cases[] = {
      {"missing file", [&](TPxImageIO& r) { r.ParamsFromFile(missing); }, 0, missing},
      {"extension contradicts content", [&](TPxImageIO& r) { r.ParamsFromFile(misnamed); }, 0, misnamed},
      {"stream keeps the earlier name",
       [&](TPxImageIO& r) {
         TPxMemStream s(bytes.data(), Int64(bytes.size()));
         r.ParamsFromStream(s);
       },
       ftJPEG, "earlier"},
      {"raw pixels read nothing",
       [&](TPxImageIO& r) {
         TPxMemStream s(bytes.data(), Int64(bytes.size()));
         r.ParamsFromStreamFormat(s, ftRawPixels);
       },
       ftRawPixels, "earlier"},
      {"buffer", [&](TPxImageIO& r) { r.ParamsFromBuffer(bytes.data(), Integer(bytes.size()), 0); }, ftJPEG, "earlier"},
      {"empty buffer", [&](TPxImageIO& r) { r.ParamsFromBuffer(bytes.data(), 0, 0); }, 0, "earlier"},
      {"wrong type", [&](TPxImageIO& r) { r.ParamsFromFileFormat(jpeg, ftPNG); }, 0, jpeg},
  };
  for (const Case& c : cases) {
    TPxImageIO reader;
    // The parameters start with values that no case expects as a type or width, so a field that
    // the read forgot to set shows up. Without the 99, a failure that left the type untouched
    // could pass for one that reset it to 0.
    reader.Params().SetFileName("earlier");
    reader.Params().SetFileType(99);
    reader.Params().SetWidth(7);
    c.read(reader);
    EXPECT_EQ(reader.Params().FileType(), c.type) << c.name;
    EXPECT_EQ(reader.Params().FileName(), c.file_name) << c.name;
    // Only a successful JPEG read has a width to compare, the 48 of the fixture's picture; after
    // the other cases the width is left unchecked.
    if (c.type == ftJPEG) EXPECT_EQ(reader.Params().Width(), 48) << c.name;
  }
}

}  // namespace
