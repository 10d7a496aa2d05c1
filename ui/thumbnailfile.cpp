/*
 * Stores a thumbnail as one THeader followed by the image rows with their padding, and restores
 * it. Both directions use the in-memory layout of the header and of QImage rows, so they must
 * change together. The reader checks the header before it allocates the image, and touches the
 * caller's thumbnail only after the last row has arrived.
 */
#include "ui/thumbnailfile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr char kMagic[4] = {'B', 'W', 'T', 'H'};
// A thumbnail is at most a few hundred pixels a side; anything larger is not ours.
constexpr int32_t kMaxSide = 4096;

// Written as raw bytes: 4 for the magic and 6 times 4 for the numbers, 28 in all. Reordering or
// adding fields changes the file format.
struct THeader {
  char Magic[4];
  int32_t Width, Height, OriginalWidth, OriginalHeight, Format, BytesPerLine;
};

struct TCloseFile {
  void operator()(FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<FILE, TCloseFile>;

bool KnownFormat(int32_t format) {
  return format == QImage::Format_BGR888 || format == QImage::Format_ARGB32;
}

}  // namespace

bool WriteThumbnailFile(const std::string& file_name, const TThumbnailImage& thumbnail) {
  const QImage& image = thumbnail.Image;
  if (image.isNull() || !KnownFormat(image.format())) return false;
  THeader header{};
  std::memcpy(header.Magic, kMagic, 4);
  header.Width = image.width();
  header.Height = image.height();
  header.OriginalWidth = thumbnail.OriginalWidth;
  header.OriginalHeight = thumbnail.OriginalHeight;
  header.Format = image.format();
  header.BytesPerLine = int32_t(image.bytesPerLine());
  bool ok = false;
  {
    TFile file(std::fopen(file_name.c_str(), "wb"));
    if (!file) return false;
    ok = std::fwrite(&header, sizeof header, 1, file.get()) == 1;
    for (int y = 0; ok && y < image.height(); ++y)
      ok = std::fwrite(image.constScanLine(y), size_t(header.BytesPerLine), 1, file.get()) == 1;
    // The flush stands left of && so that it runs even after a failed write, and it brings out
    // errors on data still buffered.
    ok = std::fflush(file.get()) == 0 && ok;
  }
  if (!ok) std::remove(file_name.c_str());
  return ok;
}

bool ReadThumbnailFile(const std::string& file_name, TThumbnailImage& thumbnail) {
  TFile file(std::fopen(file_name.c_str(), "rb"));
  if (!file) return false;
  THeader header{};
  if (std::fread(&header, sizeof header, 1, file.get()) != 1) return false;
  if (std::memcmp(header.Magic, kMagic, 4) != 0 || !KnownFormat(header.Format)) return false;
  if (header.Width < 1 || header.Height < 1 || header.Width > kMaxSide || header.Height > kMaxSide) return false;
  QImage image(header.Width, header.Height, QImage::Format(header.Format));
  // Rows are read in one piece straight into the image, so the stored stride must equal the one
  // QImage chose, such as 16 for a BGR888 width of 5.
  if (image.isNull() || image.bytesPerLine() != header.BytesPerLine) return false;
  for (int y = 0; y < image.height(); ++y)
    if (std::fread(image.scanLine(y), size_t(header.BytesPerLine), 1, file.get()) != 1) return false;
  thumbnail.Image = std::move(image);
  thumbnail.OriginalWidth = header.OriginalWidth;
  thumbnail.OriginalHeight = header.OriginalHeight;
  thumbnail.Failed = false;
  return true;
}
