// One Deflate strip (TIFF compression 32946): rows go into a zlib stream (zlib header,
// window bits 15) whose output is written to the TIFF stream as it comes.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

// The zlib level of the TIFF_ZIPCompression setting: 0 fastest, 1 default, 2 best; other
// values take the default.
int TiffZipLevel(Integer ZipCompression);

class TTiffDeflateStrip {
 public:
  TTiffDeflateStrip(TStream& Out, int Level);
  ~TTiffDeflateStrip();
  TTiffDeflateStrip(const TTiffDeflateStrip&) = delete;
  TTiffDeflateStrip& operator=(const TTiffDeflateStrip&) = delete;

  // False when zlib fails or the output stream takes fewer bytes than handed.
  bool Write(const Byte* Data, size_t Size);
  // Writes the stream's tail; the strip is complete afterwards.
  bool Finish();

 private:
  struct State;
  bool Pump(int flush);

  TStream& fOut;
  std::unique_ptr<State> fState;
  std::vector<Byte> fBuffer;
  bool fOk = true;
};
