// GIF and PNG decoding next to the reference libraries on the same tool-made files, in one
// run: giflib's DGifSlurp (loaded at run time) for GIF, libpng's own row loop for PNG.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/photo/gif/gif.h"
#include "codecs/photo/lzw/lzw_install.h"
#include "codecs/photo/png/png.h"

namespace {

// Runs each decoder over the same bytes held in memory, so that neither disk reads nor the making
// of the inputs falls inside a timed loop. ToolFile has ImageMagick write a picture to /tmp, or
// takes the one already there, and returns its contents; PhotoGif and PhotoPng keep these in
// static storage for the benchmarks. An empty vector stands for a failed input and ends in a
// skipped benchmark. Decoder state is built anew in every iteration, so its setup and teardown
// count as decoding time.
std::vector<uint8_t> ToolFile(const std::string& name, const std::string& args) {
  const std::string path = "/tmp/bw_gifpng_bench_" + name;
  // A file already present is used as it is, so new arguments take effect only under a new name or
  // once the old file is deleted. Arguments ending in a colon are joined to the path without a
  // space, because "PNG8:" has to become "PNG8:/tmp/..." for convert to read it as a format
  // prefix.
  if (FILE* f = std::fopen(path.c_str(), "rb"); f) {
    std::fclose(f);
  } else if (std::system(("/usr/bin/convert " + args + (args.back() == ':' ? "" : " ") + path).c_str()) != 0) {
    return {};
  }
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    bytes.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    // A short read is turned into the same empty result as a failed conversion, so callers have
    // one case to test.
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
  }
  return bytes;
}

// The fixed seed asks for the same picture on each creation. The 1600x1200 size is repeated as a
// constant in the benchmarks' item counts, so the two must change together.
const std::vector<uint8_t>& PhotoGif() {
  static const std::vector<uint8_t> b = ToolFile("photo.gif", "-seed 7 -size 1600x1200 plasma: -colors 256");
  return b;
}
// The PNG files, by benchmark argument: 8-bit RGB, the same interlaced, a 256-colour palette,
// 8-bit RGB with a varying alpha, and 16-bit RGB.
const std::vector<uint8_t>& PhotoPng(int64_t kind) {
  // The first call makes all five files, whichever one is asked for, and later calls only index
  // the array. The index is not checked: the order here and DenseRange(0, 4) below must stay in
  // step.
  static const std::vector<uint8_t> files[] = {
      ToolFile("photo_rgb8.png", "-seed 7 -size 1600x1200 plasma: -depth 8 -define png:color-type=2"),
      ToolFile("photo_rgb8_interlaced.png",
               "-seed 7 -size 1600x1200 plasma: -depth 8 -interlace PNG -define png:color-type=2"),
      ToolFile("photo_palette.png", "-seed 7 -size 1600x1200 plasma: -colors 256 PNG8:"),
      ToolFile("photo_alpha.png",
               "-seed 7 -size 1600x1200 plasma: \\( -size 1200x1600 gradient: -rotate 90 \\) -alpha off "
               "-compose CopyOpacity -composite PNG32:"),
      ToolFile("photo_rgb16.png", "-seed 7 -size 1600x1200 plasma: -depth 16 -define png:color-type=2"),
  };
  return files[kind];
}

// Takes only types and signatures from the giflib header and finds the functions at run time, so
// the benchmark needs no link against the library. The library handle is never closed, which keeps
// the three pointers valid for the rest of the process.
class GifLib {
 public:
  static const GifLib& Get() {
    static const GifLib lib;
    return lib;
  }
  // Must be true before Slurp is called, since Slurp goes through the pointers without testing
  // them.
  bool Loaded() const { return open_ && slurp_ && close_; }
  // Decodes every frame; answers the pixels of the first.
  size_t Slurp(const std::vector<uint8_t>& bytes) const {
    // giflib keeps this address as UserData and Read advances pos through it, so the source has to
    // live until close_ has run.
    Source source{bytes.data(), bytes.size(), 0};
    int error = 0;
    GifFileType* gif = open_(&source, Read, &error);
    if (!gif) return 0;
    size_t pixels = 0;
    // A failed decode leaves pixels at 0, which the caller takes as an error; the photo gives 1600
    // * 1200 = 1,920,000. Both outcomes go on to close_.
    if (slurp_(gif) == GIF_OK && gif->ImageCount > 0)
      pixels = size_t(gif->SavedImages[0].ImageDesc.Width) * size_t(gif->SavedImages[0].ImageDesc.Height);
    close_(gif, &error);
    return pixels;
  }

 private:
  struct Source {
    const uint8_t* data;
    size_t size, pos;
  };
  // Hands over what is left when giflib asks for more: with 10 bytes remaining and n = 256 it
  // returns 10, then 0. As pos never passes size, the unsigned subtraction cannot wrap.
  static int Read(GifFileType* gif, GifByteType* out, int n) {
    Source* s = static_cast<Source*>(gif->UserData);
    const size_t take = std::min(size_t(n), s->size - s->pos);
    std::memcpy(out, s->data + s->pos, take);
    s->pos += take;
    return int(take);
  }
  GifLib() {
    void* h = dlopen("libgif.so.7", RTLD_NOW | RTLD_LOCAL);
    if (!h) return;
    open_ = reinterpret_cast<decltype(&DGifOpen)>(dlsym(h, "DGifOpen"));
    slurp_ = reinterpret_cast<decltype(&DGifSlurp)>(dlsym(h, "DGifSlurp"));
    close_ = reinterpret_cast<decltype(&DGifCloseFile)>(dlsym(h, "DGifCloseFile"));
  }
  decltype(&DGifOpen) open_ = nullptr;
  decltype(&DGifSlurp) slurp_ = nullptr;
  decltype(&DGifCloseFile) close_ = nullptr;
};

void BM_GifDecode_Ours(benchmark::State& state) {
  // Done ahead of the loop, so the installation is not timed.
  InstallDefaultLzwCoders(PxGlobalSettings());
  const std::vector<uint8_t>& bytes = PhotoGif();
  if (bytes.empty()) return state.SkipWithError("ImageMagick made no file");
  const bool native = state.range(0) != 0;
  for (auto _ : state) {
    TIOParamsVals params;
    params.IsNativePixelFormat = native;
    // progress holds only a pointer to this flag, so the flag must outlive the decode. It is also
    // how a failure is noticed afterwards.
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    TPxMemStream stream(bytes.data(), Int64(bytes.size()));
    TPxBitmap bitmap;
    std::unique_ptr<TPxMask> mask;
    Integer frames = 0;
    DecodeGif(stream, bitmap, frames, params, progress, false, mask, false);
    if (abort) return state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  state.SetItemsProcessed(state.iterations() * 1600 * 1200);
}
BENCHMARK(BM_GifDecode_Ours)->ArgName("native")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GifDecode_GiflibSlurp(benchmark::State& state) {
  const GifLib& lib = GifLib::Get();
  if (!lib.Loaded()) return state.SkipWithError("libgif.so.7 not found");
  const std::vector<uint8_t>& bytes = PhotoGif();
  // Empty input needs no test of its own here: giflib cannot read a header from it, so Slurp
  // returns 0.
  for (auto _ : state)
    if (lib.Slurp(bytes) == 0) return state.SkipWithError("giflib failed");
  state.SetItemsProcessed(state.iterations() * 1600 * 1200);
}
BENCHMARK(BM_GifDecode_GiflibSlurp)->Unit(benchmark::kMillisecond);

// Takes the same file numbers as BM_PngDecode_LibpngRows, so results with equal arguments can be
// compared directly.
void BM_PngDecode_Ours(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoPng(state.range(0));
  if (bytes.empty()) return state.SkipWithError("ImageMagick made no file");
  for (auto _ : state) {
    TIOParamsVals params;
    TAbortFlag abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    TPxMemStream stream(bytes.data(), Int64(bytes.size()));
    TPxBitmap bitmap;
    DecodePng(stream, bitmap, params, progress, false);
    if (abort) return state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bitmap.Bits());
  }
  state.SetItemsProcessed(state.iterations() * 1600 * 1200);
}
BENCHMARK(BM_PngDecode_Ours)->ArgName("file")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

struct MemorySource {
  const uint8_t* data;
  size_t size, pos;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t n) {
  MemorySource* s = static_cast<MemorySource*>(png_get_io_ptr(png));
  // libpng expects exactly n bytes, so a short source is an error and not a partial read.
  // png_error does not return; it jumps to the setjmp point in the benchmark, and the copy below
  // is never reached.
  if (n > s->size - s->pos) png_error(png, "short");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

// libpng's own loop: header, the same 8-bit blue-green-red samples (palettes expanded, 16 bits
// cut to 8, alpha kept beside each pixel), one row at a time into an image, every pass of an
// interlaced file.
void BM_PngDecode_LibpngRows(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoPng(state.range(0));
  if (bytes.empty()) return state.SkipWithError("ImageMagick made no file");
  for (auto _ : state) {
    MemorySource source{bytes.data(), bytes.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_read_struct(&png, &info, nullptr);
      return state.SkipWithError("libpng failed");
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    // These conversions depend on the header and must be requested before png_read_update_info,
    // which works them into the row size. A 1600-pixel 16-bit RGB row, for example, drops from
    // 9600 to 4800 bytes, and the image buffer is sized from that result.
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    png_set_bgr(png);
    // Gives 1 for a plain file and 7 for an interlaced one. Each pass adds its pixels to rows
    // filled by earlier passes, so every pass must be given the same image buffer.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const size_t rowbytes = png_get_rowbytes(png, info);
    std::vector<uint8_t> image(rowbytes * h);
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, image.data() + y * rowbytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(image.data());
  }
  state.SetItemsProcessed(state.iterations() * 1600 * 1200);
}
BENCHMARK(BM_PngDecode_LibpngRows)->ArgName("file")->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
