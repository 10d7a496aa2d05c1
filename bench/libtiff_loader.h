// libtiff loaded at run time, so that the benchmarks can time its codecs next to ours
// without the image layer or the build linking it. Absent library: Loaded() is false.
#pragma once

#include <dlfcn.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class LibTiff {
 public:
  static const LibTiff& Get() {
    static const LibTiff lib;
    return lib;
  }
  bool Loaded() const { return open_ && read_strip_ && close_ && strip_size_ && set_field_ && write_raw_; }

  struct Layout {
    uint32_t width, height, samples, bits, compression, photometric;
  };
  // The page's size, samples, coding and strips, interleaved samples.
  void SetLayout(TIFF* tif, const Layout& l, uint32_t rows_per_strip) const {
    set_field_(tif, TIFFTAG_IMAGEWIDTH, l.width);
    set_field_(tif, TIFFTAG_IMAGELENGTH, l.height);
    set_field_(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(l.samples));
    set_field_(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bits));
    set_field_(tif, TIFFTAG_COMPRESSION, uint16_t(l.compression));
    set_field_(tif, TIFFTAG_PHOTOMETRIC, uint16_t(l.photometric));
    set_field_(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    set_field_(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  }
  // Writes a one-strip file around an already coded strip.
  bool WriteRawStrip(const std::string& path, const Layout& l, const std::vector<uint8_t>& strip) const {
    TIFF* tif = open_(path.c_str(), "w");
    if (!tif) return false;
    SetLayout(tif, l, l.height);
    const bool ok = write_raw_(tif, 0, const_cast<uint8_t*>(strip.data()), tmsize_t(strip.size())) ==
                    tmsize_t(strip.size());
    close_(tif);
    return ok;
  }

  // Writes a one-page file from whole rows of pixels, coded by libtiff itself in strips of
  // rows_per_strip rows, with the given predictor (1: none).
  bool WriteImage(const std::string& path, const Layout& l, uint32_t rows_per_strip, uint16_t predictor,
                  const std::vector<uint8_t>& pixels) const {
    const size_t row_bytes = (size_t(l.width) * l.samples * l.bits + 7) / 8;
    return WriteStrips(path, l, rows_per_strip, predictor, [&](uint32_t strip) {
      const uint32_t y = strip * rows_per_strip, rows = std::min(rows_per_strip, l.height - y);
      return Strip{pixels.data() + y * row_bytes, rows * row_bytes};
    });
  }

  // The rows of one strip as handed to libtiff.
  struct Strip {
    const uint8_t* data;
    size_t bytes;
  };
  // Writes a one-page file strip by strip; strip(i) answers the rows of strip i (the
  // caller may build them in a buffer of its own). Answers false when libtiff fails.
  template <class StripSource>
  bool WriteStrips(const std::string& path, const Layout& l, uint32_t rows_per_strip, uint16_t predictor,
                   StripSource strip) const {
    if (!write_encoded_) return false;
    TIFF* tif = open_(path.c_str(), "w");
    if (!tif) return false;
    SetLayout(tif, l, rows_per_strip);
    if (predictor != 1) set_field_(tif, TIFFTAG_PREDICTOR, predictor);
    bool ok = true;
    const uint32_t strips = (l.height + rows_per_strip - 1) / rows_per_strip;
    for (uint32_t i = 0; i < strips && ok; ++i) {
      const Strip rows = strip(i);
      ok = write_encoded_(tif, i, const_cast<uint8_t*>(rows.data), tmsize_t(rows.bytes)) == tmsize_t(rows.bytes);
    }
    close_(tif);
    return ok;
  }

  // Opens a file and decodes each strip of its first page in turn into one buffer, handing
  // it to on_strip (strip index, bytes); answers false when a strip fails. The file is read,
  // not mapped, as our reader reads it: a fresh mapping's page faults would otherwise cost
  // more than decoding an uncompressed page.
  template <class OnStrip>
  bool ReadStrips(const std::string& path, std::vector<uint8_t>& buffer, OnStrip on_strip) const {
    if (!number_of_strips_) return false;
    TIFF* tif = open_(path.c_str(), "rm");
    if (!tif) return false;
    buffer.resize(size_t(strip_size_(tif)));
    bool ok = true;
    const uint32_t strips = number_of_strips_(tif);
    for (uint32_t s = 0; s < strips && ok; ++s) {
      const tmsize_t n = read_strip_(tif, s, buffer.data(), tmsize_t(buffer.size()));
      ok = n >= 0;
      if (ok) on_strip(s, size_t(n));
    }
    close_(tif);
    return ok;
  }

  // Opens a file and decodes its first strip into out; answers the bytes decoded, or -1.
  int64_t DecodeFirstStrip(const std::string& path, std::vector<uint8_t>& out) const {
    TIFF* tif = open_(path.c_str(), "r");
    if (!tif) return -1;
    out.resize(size_t(strip_size_(tif)));
    const tmsize_t n = read_strip_(tif, 0, out.data(), tmsize_t(out.size()));
    close_(tif);
    return n;
  }

 private:
  LibTiff() {
    handle_ = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return;
    open_ = reinterpret_cast<decltype(&TIFFOpen)>(dlsym(handle_, "TIFFOpen"));
    read_strip_ = reinterpret_cast<decltype(&TIFFReadEncodedStrip)>(dlsym(handle_, "TIFFReadEncodedStrip"));
    close_ = reinterpret_cast<decltype(&TIFFClose)>(dlsym(handle_, "TIFFClose"));
    strip_size_ = reinterpret_cast<decltype(&TIFFStripSize)>(dlsym(handle_, "TIFFStripSize"));
    set_field_ = reinterpret_cast<decltype(&TIFFSetField)>(dlsym(handle_, "TIFFSetField"));
    write_raw_ = reinterpret_cast<decltype(&TIFFWriteRawStrip)>(dlsym(handle_, "TIFFWriteRawStrip"));
    write_encoded_ = reinterpret_cast<decltype(&TIFFWriteEncodedStrip)>(dlsym(handle_, "TIFFWriteEncodedStrip"));
    number_of_strips_ = reinterpret_cast<decltype(&TIFFNumberOfStrips)>(dlsym(handle_, "TIFFNumberOfStrips"));
    if (auto quiet = reinterpret_cast<decltype(&TIFFSetWarningHandler)>(dlsym(handle_, "TIFFSetWarningHandler")))
      quiet(nullptr);
  }
  void* handle_ = nullptr;
  decltype(&TIFFOpen) open_ = nullptr;
  decltype(&TIFFReadEncodedStrip) read_strip_ = nullptr;
  decltype(&TIFFClose) close_ = nullptr;
  decltype(&TIFFStripSize) strip_size_ = nullptr;
  decltype(&TIFFSetField) set_field_ = nullptr;
  decltype(&TIFFWriteRawStrip) write_raw_ = nullptr;
  decltype(&TIFFWriteEncodedStrip) write_encoded_ = nullptr;
  decltype(&TIFFNumberOfStrips) number_of_strips_ = nullptr;
};
