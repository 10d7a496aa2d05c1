// Format plug-ins through the I/O object, driven by the tests' own plug-in (TINY files, see
// plugin_fixture/): loading and registering, every information code and callback, every
// pixel-format code and the encoded-file road, writing, content detection, the lock, a
// plug-in that lies about its data, a library without the exports, and unloading.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <barrier>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "imageio/io/image_io.h"
#include "imageio/plugins/format_plugins.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "tests/support/full_disk_stream.h"
#include "tests/support/test_support.h"

namespace {

// Builds a 16-byte header, the letters TINY and then width, height and code as little-endian
// 32-bit numbers, with the rows following from byte 16. Nothing checks the rows against the size,
// which lets tests build files that contradict themselves.
std::vector<uint8_t> TinyFile(int32_t width, int32_t height, int32_t code, const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> file = {'T', 'I', 'N', 'Y'};
  for (int32_t v : {width, height, code})
    for (int b = 0; b < 4; ++b) file.push_back(uint8_t(uint32_t(v) >> (8 * b)));
  // No row padding is added; callers pass the bytes exactly as the plug-in is to find them.
  file.insert(file.end(), rows.begin(), rows.end());
  return file;
}

// Calls a function without arguments that the plug-in exports and returns its result, or T() when
// the library or the name is not found. Tests use it to read what the plug-in recorded about the
// host's calls.
template <typename T>
T LibraryValue(const char* library, const char* name) {
  // RTLD_NOLOAD finds only a library that is already in memory, so the value comes from the copy
  // the host is using and not from a fresh one. It must therefore be called before the plug-ins
  // are unloaded.
  void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(lib, nullptr) << library << " is not loaded";
  if (!lib) return T();
  auto fn = reinterpret_cast<T (*)()>(dlsym(lib, name));
  const T value = fn ? fn() : T();
  // A successful dlopen adds a reference even with RTLD_NOLOAD; if it were kept, the library would
  // stay in memory after UnloadFormatPlugins.
  dlclose(lib);
  return value;
}

// Gives each test a freshly loaded plug-in library and a temporary folder. Loaded plug-ins outlive
// a single test object, so TearDown has to unload them or the next SetUp would find the library
// already loaded and get 0.
class FormatPlugin : public testing::Test {
 protected:
  // Loading answers the type number of the last format registered. The library holds three,
  // numbered from ftFirstPlugin, hence + 2.
  void SetUp() override { ASSERT_EQ(LoadFormatPlugin(BW_TINY_PLUGIN), ftFirstPlugin + 2); }
  void TearDown() override { UnloadFormatPlugins(); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir.file(name);
    bwtest::WriteFileBytes(path, bytes);
    return path;
  }

  bwtest::TempDir dir;
};

TEST_F(FormatPlugin, EachFormatOfTheLibraryIsRegisteredWithWhatItsCapabilityAllows) {
  struct TCase {
    Integer type;
    const char* name;
    const char* extensions;
    bool reads, writes;
  };
  const TCase cases[] = {
      {ftFirstPlugin, "Tiny image", "tiny;tny", true, true},
      {ftFirstPlugin + 1, "Tiny writer", "tnw", false, true},
      {ftFirstPlugin + 2, "Tiny probe", "tnp", true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TPxFileFormatInfo* info = FindFormatByType(c.type);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->FullName, c.name);
    EXPECT_EQ(info->Extensions, c.extensions);
    EXPECT_FALSE(info->InternalFormat);
    // Comparing with the flag checks both directions: a format that cannot read must not have the
    // reader installed, just as one that can must have it.
    EXPECT_EQ(info->ReadFunction == PluginReadImage, c.reads);
    EXPECT_EQ(info->TryFunction == PluginTryImage, c.reads);
    EXPECT_EQ(info->WriteFunction == PluginWriteImage, c.writes);
    const TPxIOPlugin* plugin = FindPluginByType(c.type);
    ASSERT_NE(plugin, nullptr);
    // The plug-in counts its own formats from 0, so type ftFirstPlugin + 2 is its format 2.
    EXPECT_EQ(plugin->pluginFormat, c.type - ftFirstPlugin);
    EXPECT_TRUE(plugin->use_cdecl);
    // A lock is present because this library does not allow concurrent calls; the threading test
    // below expects null for the one that does.
    EXPECT_NE(plugin->PluginsCS, nullptr);
  }
}

TEST_F(FormatPlugin, ALibraryIsLoadedOnceAndOneWithoutTheExportsIsRefused) {
  // The same file name from another folder.
  const std::string copy = dir.file(std::filesystem::path(BW_TINY_PLUGIN).filename().string());
  std::filesystem::copy_file(BW_TINY_PLUGIN, copy);
  // The copy lies in another folder, so the match is by file name and not by full path.
  EXPECT_TRUE(IsPluginLoaded(copy));
  // Zero is the common answer for a library already loaded, one without the exports and a file
  // that does not exist. None of them raises.
  EXPECT_EQ(LoadFormatPlugin(copy), 0);
  EXPECT_EQ(LoadFormatPlugin(BW_NOT_A_PLUGIN), 0);
  EXPECT_EQ(LoadFormatPlugin(dir.file("missing.so")), 0);
  // The list counts formats and not libraries: the three come from the one library loaded in
  // SetUp.
  EXPECT_EQ(LoadedPlugins().size(), 3u);
  EXPECT_EQ(FindFormatByType(ftFirstPlugin + 3), nullptr);
  EXPECT_EQ(dlopen(BW_NOT_A_PLUGIN, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the refused library stays loaded";
}

TEST_F(FormatPlugin, UnloadingTakesTheFormatsOutAndReleasesTheLibrary) {
  UnloadFormatPlugins();
  EXPECT_EQ(FindFormatByType(ftFirstPlugin), nullptr);
  EXPECT_EQ(FindPluginByType(ftFirstPlugin), nullptr);
  EXPECT_EQ(FindFormatByExtension("tiny"), nullptr);
  // The handle is null only once the last reference is gone, so this shows that the library itself
  // was released and not merely its registry entries.
  EXPECT_EQ(dlopen(BW_TINY_PLUGIN, RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Loading again starts the numbers over.
  EXPECT_EQ(LoadFormatPlugin(BW_TINY_PLUGIN), ftFirstPlugin + 2);
}

// Every pixel-format code, in the container's own format and converted to 24-bit RGB. The
// rows carry red first and 16-bit samples big-endian; the container keeps its own order.
TEST_F(FormatPlugin, EveryPixelFormatCodeArrivesInTheContainer) {
  // The first-pixel fields hold one pixel of the two, since the same checks serve formats from one
  // bit to six bytes a pixel.
  struct TCase {
    int32_t code;
    std::vector<uint8_t> rows;  // 2 x 1 pixels
    TPxPixelFormat native;
    std::vector<uint8_t> native_first;  // bytes of the first pixel in the container
    std::optional<TRGB> rgb_first;      // the first pixel converted, where it has one colour
    int bits, samples;
  };
  const float half = 0.5f;
  // One 32-bit float for each of the two pixels. Converted, 0.5 * 255 is 127.5, which the
  // tolerance of 1 below accepts as 127.
  std::vector<uint8_t> floats(8);
  std::memcpy(floats.data(), &half, 4);
  std::memcpy(floats.data() + 4, &half, 4);
  // Code 5 swaps red and blue: FF 00 00 in the file becomes 00 00 FF. Code 8 keeps the sample
  // order and swaps the bytes inside each sample, so FF EE becomes EE FF. Code 4 passes 34 12
  // through unchanged, and its high byte 0x12 is the converted grey. TRGB values are listed blue
  // first.
  const TCase cases[] = {
      {1, {0x80}, px1g, {0x80}, TRGB{255, 255, 255}, 1, 1},
      // A palette index: the interface carries no palette, so only the container's format counts.
      {2, {7, 9}, px8p, {7}, std::nullopt, 8, 1},
      {3, {200, 10}, px8g, {200}, TRGB{200, 200, 200}, 8, 1},
      {4, {0x34, 0x12, 0, 0}, px16g, {0x34, 0x12}, TRGB{0x12, 0x12, 0x12}, 16, 1},
      {5, {255, 0, 0, 0, 0, 255}, px24RGB, {0, 0, 255}, TRGB{0, 0, 255}, 8, 3},
      {6, floats, px32f, {floats[0], floats[1], floats[2], floats[3]}, TRGB{127, 127, 127}, 32, 1},
      // No ink at all (each byte 255 minus the ink): white.
      {7, {255, 255, 255, 255, 255, 255, 255, 255}, pxCMYK, {255, 255, 255, 255}, TRGB{255, 255, 255}, 8, 4},
      {8, {0xFF, 0xEE, 0x00, 0x11, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, px48RGB, {0xEE, 0xFF, 0x11, 0x00, 0x00, 0x80},
       TRGB{0x80, 0x00, 0xFF}, 16, 3},
  };
  for (const TCase& c : cases) {
    for (bool native : {true, false}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + (native ? " native" : " converted"));
      const std::string path = Write("a.tiny", TinyFile(2, 1, c.code, c.rows));
      TPxImageIO io;
      io.Params().IsNativePixelFormat = native;
      io.LoadFromFile(path);
      ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
      EXPECT_EQ(io.Params().FileType(), ftFirstPlugin);
      EXPECT_EQ(io.Params().Width(), 2);
      EXPECT_EQ(io.Params().Height(), 1);
      EXPECT_EQ(io.Params().BitsPerSample(), c.bits);
      EXPECT_EQ(io.Params().SamplesPerPixel(), c.samples);
      const TPxBitmap& b = *io.PxBitmap();
      // One-bit grey and 24-bit RGB arrive in their own format even when conversion is asked for,
      // so both passes expect the same bytes for codes 1 and 5.
      if (native || c.code == 1 || c.code == 5) {
        ASSERT_EQ(b.PixelFormat(), c.native);
        // Only the first pixel is compared, which keeps any padding at the end of the scan line
        // out of the test.
        EXPECT_EQ(std::vector<uint8_t>(b.GetScanLine(0), b.GetScanLine(0) + c.native_first.size()), c.native_first);
      } else {
        ASSERT_EQ(b.PixelFormat(), px24RGB);
        // A palette index has no colour of its own, so the converted case ends once the format has
        // been checked.
        if (!c.rgb_first) continue;
        const TRGB& first = *reinterpret_cast<const TRGB*>(b.GetScanLine(0));
        EXPECT_NEAR(first.r, c.rgb_first->r, 1);
        EXPECT_NEAR(first.g, c.rgb_first->g, 1);
        EXPECT_NEAR(first.b, c.rgb_first->b, 1);
      }
    }
  }
}

// The one byte-order rule in both directions: what the host writes, it reads back the same.
TEST_F(FormatPlugin, RowsWrittenAndReadBackAreTheSameInEveryFormat) {
  for (TPxPixelFormat format : {px24RGB, px48RGB, px8g}) {
    SCOPED_TRACE(int(format));
    // Three pixels a row make 9 bytes in 24-bit, not a multiple of four, so row padding that
    // slipped into the file would show in the size check.
    TPxBitmap written(3, 2, format);
    for (int y = 0; y < 2; ++y)
      for (int i = 0; i < written.RowLen(); ++i) written.GetScanLine(y)[i] = Byte(y * 37 + i * 11 + 1);
    TIOParamsVals params;
    // The plug-in functions are called directly here, without the I/O object, so the type that
    // selects the plug-in has to be set by hand.
    params.SetFileType(ftFirstPlugin);
    TAbortFlag aborting{false};
    TProgressRec progress;
    // A failure is reported through this flag, which the test checks after each call; the flag has
    // to outlive progress.
    progress.Aborting = &aborting;
    TMemoryStream stream;
    PluginWriteImage(stream, written, params, progress);
    ASSERT_FALSE(aborting);
    const std::vector<uint8_t> bytes(stream.Memory(), stream.Memory() + stream.Size());
    // Six pixels after the 16-byte header: 34 bytes for px24RGB, 52 for px48RGB and 22 for px8g.
    ASSERT_EQ(bytes.size(), 16u + size_t(written.BitCount() / 8) * 6u);
    // For these three formats the container's enum value is itself the code stored in bytes 12 to
    // 15 of the header.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16), std::vector<uint8_t>({uint8_t(format), 0, 0, 0}));
    // The container keeps blue first, so the red that leads in the file is byte 2 of the pixel.
    if (format == px24RGB) EXPECT_EQ(bytes[16], written.GetScanLine(0)[2]) << "red first in the file";
    if (format == px48RGB) EXPECT_EQ(bytes[16], written.GetScanLine(0)[1]) << "high byte first in the file";
    TPxBitmap read;
    // Without this the 48-bit and grey rows would be converted to 24-bit and could not be compared
    // with what was written.
    params.IsNativePixelFormat = true;
    stream.SetPosition(0);
    PluginReadImage(stream, read, params, progress, false);
    ASSERT_FALSE(aborting);
    ASSERT_EQ(read.PixelFormat(), format);
    for (int y = 0; y < 2; ++y)
      EXPECT_EQ(std::memcmp(read.GetScanLine(y), written.GetScanLine(y), size_t(written.BitCount() / 8 * 3)), 0);
  }
}

TEST_F(FormatPlugin, SavingWritesThroughTheWriteCallbackAndAShortWriteFails) {
  TPxImageIO io;
  io.PxBitmap()->Allocate(2, 2, px24RGB);
  io.PxBitmap()->Fill(RGBToColor(255, 0, 0));
  // The extension selects the write-only format, ftFirstPlugin + 1; the stream save below names
  // the same format by number because a stream has no extension.
  const std::string path = dir.file("out.tnw");
  io.SaveToFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  const std::vector<uint8_t> bytes = bwtest::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 16u + 12u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 19), std::vector<uint8_t>({255, 0, 0}));

  // The file needs 16 + 12 = 28 bytes, so a stream limited to 20 takes the header and fails among
  // the pixels. The stream's own reason must survive the trip through the plug-in's callback.
  bwtest::TFullDiskStream full(20);
  io.SaveToStream(full, ftFirstPlugin + 1);
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastFailureReason().find("disk full"), std::string::npos) << io.LastFailureReason();
}

TEST_F(FormatPlugin, CallbacksReachTheStreamTheParametersAndTheProgress) {
  const std::string path = Write("a.tiny", TinyFile(1, 1, 3, {7}));
  TPxImageIO io;
  std::vector<Integer> reported;
  io.OnProgress = [&reported](void*, Integer per) { reported.push_back(per); };
  // The text is 1004 characters, longer than the interface has room for, so "orig" at its end does
  // not reach the plug-in during this load.
  io.Params().SetRAW_ExtraParams(std::string(1000, 'x') + "orig");
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(io.Params().RAW_Camera(), "Tiny camera");
  // Other percentages may be reported around it, so the test looks for the plug-in's 50 anywhere
  // in the list.
  EXPECT_NE(std::find(reported.begin(), reported.end(), 50), reported.end());
  // The long text arrives cut to the room the interface promises, and nothing beyond it.
  EXPECT_EQ(LibraryValue<int32_t>(BW_TINY_PLUGIN, "TinyLastParamLength"), PXP_PARAM_VALUE_SIZE - 1);
  EXPECT_EQ(LibraryValue<int32_t>(BW_TINY_PLUGIN, "TinyCanaryIntact"), 1);

  // Now the option fits and arrives whole. Reading only the parameters then yields an original
  // size of 2 x 2, though the file's own size is 1 x 1.
  io.Params().SetRAW_ExtraParams("orig");
  io.ParamsFromFile(path);
  EXPECT_EQ(io.Params().FileType(), ftFirstPlugin);
  EXPECT_EQ(io.Params().OriginalWidth(), 2);
  EXPECT_EQ(io.Params().OriginalHeight(), 2);
}

TEST_F(FormatPlugin, APreviewWithoutDataReadsTheSizeAndAllocatesNothing) {
  TMemoryStream stream;
  // The rows are complete, 5 * 4 * 3 = 60 bytes, so the empty bitmap cannot be put down to a short
  // file.
  const std::vector<uint8_t> file = TinyFile(5, 4, 5, std::vector<uint8_t>(60, 9));
  stream.Write(file.data(), Int64(file.size()));
  stream.SetPosition(0);
  TIOParamsVals params;
  params.SetFileType(ftFirstPlugin);
  params.SetRAW_ExtraParams("preview-nil");
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  TPxBitmap bitmap;
  // The last argument asks for a preview. Getting no pixels is no failure here: the flag stays
  // clear and the size and sample layout still reach the parameters.
  PluginReadImage(stream, bitmap, params, progress, true);
  EXPECT_FALSE(aborting);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(params.Width(), 5);
  EXPECT_EQ(params.Height(), 4);
  EXPECT_EQ(params.BitsPerSample(), 8);
  EXPECT_EQ(params.SamplesPerPixel(), 3);
}

TEST_F(FormatPlugin, ContentDetectionFindsThePluginFormat) {
  const std::vector<uint8_t> file = TinyFile(1, 1, 3, {9});
  TPxImageIO io;
  // A buffer brings no file name or extension, so the format can be found only by asking the
  // registered content tests.
  io.LoadFromBuffer(file.data(), Integer(file.size()), 0);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(io.Params().FileType(), ftFirstPlugin);
  EXPECT_EQ(io.PxBitmap()->GetScanLine(0)[0], 9);
}

// An encoded file inside: read by content detection, which asks this same plug-in again
// (a TINY file inside a TINY file) without waiting on its own lock; the format stays the
// plug-in's and the caller's options stay.
TEST_F(FormatPlugin, AnEncodedImageIsReadByDetectionKeepingTheFormatAndOptions) {
  const std::vector<uint8_t> inner = TinyFile(2, 1, 5, {1, 2, 3, 4, 5, 6});
  // The outer file states 0 x 0 and code 0 and carries the whole inner file, 16 + 6 bytes, where
  // its rows would be. The width of 2 checked below can therefore come only from the inner one.
  const std::string path = Write("outer.tiny", TinyFile(0, 0, 0, inner));
  TPxImageIO io;
  // The nested read must not put its own options in place of the caller's; an odd value such as 33
  // makes a reset to a default visible.
  io.Params().SetJPEG_Quality(33);
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastFailureReason();
  EXPECT_EQ(io.Params().FileType(), ftFirstPlugin);
  EXPECT_EQ(io.Params().FileName(), path);
  EXPECT_EQ(io.Params().JPEG_Quality(), 33);
  EXPECT_EQ(io.Params().Width(), 2);
  ASSERT_EQ(io.PxBitmap()->Width(), 2);
  // The inner pixel starts with red 1, which the blue-first container holds in byte 2.
  EXPECT_EQ(io.PxBitmap()->GetScanLine(0)[2], 1);
}

// Each case must end as an abort with a reason, not as a bitmap built from wrong numbers. Only a
// telling part of the text is compared, so the wording around it may change.
TEST_F(FormatPlugin, APluginThatLiesAboutItsImageFailsWithAReason) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> file;
    const char* options;
    const char* reason;
  };
  // In the first case the file is consistent, 4 * 4 * 3 = 48 bytes; the "lie" option makes the
  // plug-in understate the size. The other three are wrong in the file itself, and the last has
  // code 0 with nothing inside.
  const TCase cases[] = {
      {"data size smaller than the image", TinyFile(4, 4, 5, std::vector<uint8_t>(48)), "lie", "smaller than"},
      {"unknown pixel format", TinyFile(2, 2, 9, std::vector<uint8_t>(16)), "", "pixel format 9"},
      {"negative width", TinyFile(-3, 2, 5, std::vector<uint8_t>(16)), "", "-3 x 2"},
      {"no data", TinyFile(0, 0, 0, {}), "", "no image"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("bad.tiny", c.file);
    TPxImageIO io;
    io.Params().SetRAW_ExtraParams(c.options);
    io.LoadFromFile(path);
    EXPECT_TRUE(io.Aborting());
    EXPECT_NE(io.LastFailureReason().find(c.reason), std::string::npos) << io.LastFailureReason();
  }
}

// Readers on several threads: a plug-in without the concurrency bit is entered by one at a
// time, one with it by several at once.
TEST_F(FormatPlugin, CallsAreSerialisedUnlessThePluginMayBeCalledConcurrently) {
  // SetUp has already loaded the first library. Without unloading it, the first round's load would
  // be refused as a duplicate and answer 0.
  UnloadFormatPlugins();
  for (const char* library : {BW_TINY_PLUGIN, BW_TINY_PLUGIN_CONCURRENT}) {
    SCOPED_TRACE(library);
    ASSERT_EQ(LoadFormatPlugin(library), ftFirstPlugin + 2);
    const std::string path = Write("slow.tiny", TinyFile(1, 1, 3, {1}));
    constexpr int kThreads = 4;
    // Holds the threads until all four are ready, so their loads start together. If they started
    // one by one, the calls might not overlap and the count for the concurrent library could stay
    // at 1.
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&] {
        // Each thread has its own I/O object, so the plug-in is what they share and its lock is
        // what the test measures.
        TPxImageIO io;
        io.Params().SetRAW_ExtraParams("slow");
        start.arrive_and_wait();
        io.LoadFromFile(path);
        // Failures are counted in an atomic and checked after the join, on the test's own thread.
        if (io.Aborting()) ++failures;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    const bool concurrent = std::string(library) == BW_TINY_PLUGIN_CONCURRENT;
    EXPECT_EQ(FindPluginByType(ftFirstPlugin)->PluginsCS == nullptr, concurrent);
    // The highest number of calls inside at once: exactly 1 when the lock serialises them, at
    // least 2 when the plug-in allows several. It is read before the unload below, while the
    // library is still in memory.
    if (concurrent) EXPECT_GT(LibraryValue<int32_t>(library, "TinyMaxInside"), 1);
    else EXPECT_EQ(LibraryValue<int32_t>(library, "TinyMaxInside"), 1);
    UnloadFormatPlugins();
  }
  // Leaves the fixture as SetUp made it and shows that the numbers start over after the other
  // library too.
  ASSERT_EQ(LoadFormatPlugin(BW_TINY_PLUGIN), ftFirstPlugin + 2);
}

}  // namespace
