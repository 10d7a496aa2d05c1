// A small image format that exists only for the tests of the I/O object: registered like a
// plug-in format, with a reader and a writer that report progress per row, honour the abort
// flag, and can be told to fail, raise or wait at a given row.
//
// Layout: "BWFK", width, height, horizontal and vertical resolution (16-bit little-endian
// each), a flag byte (1: an alpha plane follows), the rows as blue-green-red bytes, then
// the alpha plane.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/types.h"

class TPxBitmap;
class TPxMask;
class TStream;
class TIOParamsVals;
struct TProgressRec;

namespace fakecodec {

struct Controls {
  std::atomic<int> FailAtRow{-1};   // the reader sets the abort flag before this row
  std::atomic<int> ThrowAtRow{-1};  // the reader raises before this row
  std::atomic<int> WaitAtRow{-1};   // the reader waits before this row until released or aborted
  std::atomic<int> Reads{0};        // reader calls that passed the header
  std::atomic<int> RowsRead{0};     // rows decoded over all calls
  std::atomic<int> Active{0};       // readers and writers running now
  std::atomic<int> MostActive{0};   // the most that ever ran at once

  // Blocks the reader's caller until the reader waits at WaitAtRow.
  void AwaitWaiting();
  // Lets a waiting reader go on.
  void Release();
  // Back to the defaults.
  void Reset();

  // Used by the reader.
  void WaitHere(const std::atomic<bool>* aborting);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool waiting_ = false;
  bool released_ = false;
};

Controls& Ctl();

// The reader and the writer as plain routines; the reader hands transparency back as a mask.
void Decode(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview,
            std::unique_ptr<TPxMask>& Mask);
void Write(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress);

// The format's type number; registered on first use.
Integer FileType();
// The file extension, with its dot.
inline const char* Extension() { return ".bwfk"; }

// Encoded bytes of an image whose pixel (x, y) is PixelAt(x, y, seed).
std::vector<uint8_t> Encode(int width, int height, int dpix, int dpiy, int seed = 0, bool alpha = false);
// The colour the encoded images hold at (x, y), as blue, green, red.
void PixelAt(int x, int y, int seed, uint8_t bgr[3]);
uint8_t AlphaAt(int x, int y);
// True when the container holds exactly what Encode(width, height, ..., seed) holds.
bool Holds(const TPxBitmap& bitmap, int width, int height, int seed);

}  // namespace fakecodec
