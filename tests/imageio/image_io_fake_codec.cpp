/*
 * Reads and writes a tiny image format whose behaviour tests can steer from outside. FileType
 * registers Read, Write and Try as the format's routines; Read passes its work to Decode and then
 * merges the mask it gets back. Encode produces the byte layout that Decode expects, and Holds
 * checks a decoded bitmap against the same PixelAt formula, so no sample files are needed. The
 * switches and counters live in one process-wide Controls object shared by all readers and
 * writers, so what one test sets stays in force until it is changed or Reset is called.
 */
#include "tests/imageio/image_io_fake_codec.h"

#include <chrono>
#include <cstring>
#include <memory>

#include "imagebase/registry/file_types.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "imagebase/registry/registry.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/mask.h"

namespace fakecodec {

namespace {

constexpr char kMagic[4] = {'B', 'W', 'F', 'K'};
// 4 magic bytes, four 16-bit fields and the flag byte, which is therefore header[12].
constexpr int kHeaderSize = 13;

// Counts a routine as running for as long as the object lives, so early returns and exceptions are
// counted down too.
struct ActiveScope {
  ActiveScope() {
    const int now = ++Ctl().Active;
    int most = Ctl().MostActive.load();
    // Raises the maximum without a lock. A failed exchange reloads most, so the loop ends once
    // another thread has stored a value at least as high: with now 2 and 3 already stored, nothing
    // is written.
    while (now > most && !Ctl().MostActive.compare_exchange_weak(most, now)) {
    }
  }
  ~ActiveScope() { --Ctl().Active; }
};

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Keeps the low 16 bits only: 65537 would be stored as 1. Write checks the width and height before
// it gets here.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

// Reports a row when the rounded percent changed, as most codecs do.
void ReportRow(TProgressRec& Progress, int row, int& last) {
  Progress.val = row;
  const Integer per = Integer(Round(Progress.val * Progress.per1));
  if (per != last) {
    last = per;
    Progress.Report(per);
  }
}

// The mask stays null when the file has no alpha plane or decoding stops before it, and the bitmap
// is then left as Decode made it.
void Read(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, Boolean Preview) {
  std::unique_ptr<TPxMask> mask;
  Decode(Stream, Bitmap, IOParams, Progress, Preview, mask);
  if (mask) Bitmap.CopyFromTPxMask(*mask);
}

// Moves the stream on by the bytes it read and does not rewind.
Boolean Try(TStream& Stream, Integer) {
  char magic[4];
  return Stream.Read(magic, 4) == 4 && std::memcmp(magic, kMagic, 4) == 0;
}

}  // namespace

void Decode(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview,
            std::unique_ptr<TPxMask>& Mask) {
  ActiveScope active;
  uint8_t header[kHeaderSize];
  if (Stream.Read(header, kHeaderSize) != kHeaderSize || std::memcmp(header, kMagic, 4) != 0) {
    Progress.Abort();
    return;
  }
  const int width = Get16(header + 4), height = Get16(header + 6);
  IOParams.fWidth = width;
  IOParams.fHeight = height;
  IOParams.fDpiX = Get16(header + 8);
  IOParams.fDpiY = Get16(header + 10);
  IOParams.fBitsPerSample = 8;
  IOParams.fSamplesPerPixel = 3;
  // A preview ends here with the parameters filled in, no pixels allocated and Reads unchanged.
  if (Preview) return;
  ++Ctl().Reads;
  // The check for zero also protects the division by height below.
  if (width == 0 || height == 0 || !Bitmap.Allocate(width, height, px24RGB)) {
    Progress.Abort();
    return;
  }
  Progress.per1 = 100.0 / height;
  int last = -1;
  for (int y = 0; y < height; ++y) {
    // The order counts: the abort flag is tested after the wait and the forced failure, so a
    // cancel during the wait stops the reader before it touches this row. Rows count from 0, so
    // the default -1 matches none.
    if (y == Ctl().WaitAtRow) Ctl().WaitHere(Progress.Aborting);
    if (y == Ctl().ThrowAtRow) throw EReadError("fake reader failure");
    if (y == Ctl().FailAtRow) Progress.Abort();
    if (Progress.Aborted()) return;
    if (Stream.Read(Bitmap.GetScanLine(y), Int64(width) * 3) != Int64(width) * 3) {
      Progress.Abort();
      return;
    }
    ++Ctl().RowsRead;
    ReportRow(Progress, y + 1, last);
  }
  if (header[12] & 1) {
    Mask = std::make_unique<TPxMask>(width, height);
    for (int y = 0; y < height; ++y)
      if (Stream.Read(Mask->GetScanLine(y), width) != width) {
        Progress.Abort();
        return;
      }
  }
}

void Write(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress) {
  ActiveScope active;
  const int width = Bitmap.Width(), height = Bitmap.Height();
  // The header has 16 bits for each dimension, hence the limit of 65535.
  if (Bitmap.PixelFormat() != px24RGB || width > 65535 || height > 65535) {
    Progress.Abort();
    return;
  }
  std::vector<uint8_t> header(kMagic, kMagic + 4);
  Put16(header, width);
  Put16(header, height);
  Put16(header, IOParams.DpiX());
  Put16(header, IOParams.DpiY());
  // The flag byte is 0: the writer stores no alpha plane, even for a bitmap that has one.
  header.push_back(0);
  if (!SafeStreamWrite(Stream, Progress, header.data(), Int64(header.size()))) return;
  // An image of no height is written as a header alone, without dividing by zero.
  Progress.per1 = height ? 100.0 / height : 0;
  int last = -1;
  for (int y = 0; y < height && !Progress.Aborted(); ++y) {
    if (!SafeStreamWrite(Stream, Progress, Bitmap.GetScanLine(y), Int64(width) * 3)) return;
    ReportRow(Progress, y + 1, last);
  }
}

Controls& Ctl() {
  static Controls controls;
  return controls;
}

// Has no time limit: it returns only once a reader has reached WaitHere.
void Controls::AwaitWaiting() {
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return waiting_; });
}

// The release is remembered. Given before any reader waits, it lets the next WaitHere pass at
// once.
void Controls::Release() {
  std::lock_guard lock(m_);
  released_ = true;
  cv_.notify_all();
}

void Controls::WaitHere(const std::atomic<bool>* aborting) {
  std::unique_lock lock(m_);
  waiting_ = true;
  cv_.notify_all();
  // Polled as a codec polls between rows: a cancel ends the wait.
  while (!released_ && !(aborting && aborting->load()))
    cv_.wait_for(lock, std::chrono::milliseconds(1));
  // Both flags are cleared, so each wait uses up one release.
  waiting_ = false;
  released_ = false;
}

// Call it with no reader or writer running: one that ended afterwards would count Active down
// below zero.
void Controls::Reset() {
  FailAtRow = ThrowAtRow = WaitAtRow = -1;
  Reads = RowsRead = Active = MostActive = 0;
  std::lock_guard lock(m_);
  waiting_ = released_ = false;
}

Integer FileType() {
  // Far above the plug-ins the registry tests register; registered again after a test
  // rebuilt the registry.
  constexpr Integer kType = ftFirstPlugin + 900;
  if (!FindFormatByType(kType)) {
    auto info = std::make_unique<TPxFileFormatInfo>();
    info->FileType = kType;
    info->FullName = "Test format";
    info->Extensions = "bwfk";
    info->ReadFunction = Read;
    info->WriteFunction = Write;
    info->TryFunction = Try;
    RegisterFileFormat(std::move(info));
  }
  return kType;
}

// Values wrap at 256. Pixel (2, 1) with seed 1 is 15, 16, 8.
void PixelAt(int x, int y, int seed, uint8_t bgr[3]) {
  bgr[0] = uint8_t(x * 7 + seed);
  bgr[1] = uint8_t(y * 13 + seed * 3);
  bgr[2] = uint8_t((x ^ y) + seed * 5);
}

// Odd x + y is opaque; otherwise the value follows x: (1, 0) gives 255 and (2, 0) gives 32.
uint8_t AlphaAt(int x, int y) { return uint8_t((x + y) % 2 ? 255 : x * 16); }

std::vector<uint8_t> Encode(int width, int height, int dpix, int dpiy, int seed, bool alpha) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put16(out, width);
  Put16(out, height);
  Put16(out, dpix);
  Put16(out, dpiy);
  out.push_back(alpha ? 1 : 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t bgr[3];
      PixelAt(x, y, seed, bgr);
      out.insert(out.end(), bgr, bgr + 3);
    }
  if (alpha)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.push_back(AlphaAt(x, y));
  return out;
}

// Compares size, pixel format and colours; resolution and alpha are not looked at.
bool Holds(const TPxBitmap& bitmap, int width, int height, int seed) {
  if (bitmap.Width() != width || bitmap.Height() != height || bitmap.PixelFormat() != px24RGB) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t bgr[3];
      PixelAt(x, y, seed, bgr);
      if (std::memcmp(bitmap.GetScanLine(y) + x * 3, bgr, 3) != 0) return false;
    }
  return true;
}

}  // namespace fakecodec
