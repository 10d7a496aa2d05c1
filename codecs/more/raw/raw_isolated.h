// Everything the RAW decoders do with a file's bytes, done where a fault of theirs cannot
// take the program down: in a child process of the decoders' helper program
// (platform/core/isolated_call.h). On a damaged file the decoders can read outside their
// memory or loop; either now ends the child, and the caller reports a damaged file with the
// reason. Identifying the file, developing it and unpacking the preview it carries each run
// in a child of their own, which maps the file handed over; it reports what it found, writes
// the developed rows straight into a shared block the caller made ready while the child
// decoded, and sends a preview as bytes. The built-in reader and the RAW plug-in call these
// alike, so nothing here uses the image layer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codecs/common/isolated_source.h"
#include "codecs/more/raw/raw_develop.h"
#include "platform/core/isolated_call.h"

// What the calling thread does while the child works; either may be empty.
struct TRawWatch {
  std::function<bool()> Cancelled;         // polled; true kills the child
  std::function<void(int Percent)> Progress;
};

// How a call ended. Why says what failed, without the reader's name; it is empty on success
// and after a cancel.
struct TRawEnd {
  bool Ok = false;
  bool Cancelled = false;
  bool Unknown = false;   // the decoders know no camera RAW file in the data
  bool NoMemory = false;  // the block for the developed rows could not be made
  bool Elsewhere = false; // the decoders would read beyond the stretches handed over...
  int64_t ElsewhereAt = -1; // ...first at this byte of the file, when known
  std::string Why;
};

// What the decoders' identification told.
struct TRawIdentity {
  int Width = 0, Height = 0;  // of the developed image, for the options given
  int RawWidth = 0, RawHeight = 0;
  int SensorWidth = 0, SensorHeight = 0;
  std::string Camera;  // as RawCameraName gives it
  // Where the decoders read the file to tell all this, in whole pages (the last may reach
  // past the file's end): the same bytes there, in a file of the same length, tell the same.
  // Unknown when they read it in too many places.
  struct TStretch {
    int64_t At = 0, Bytes = 0;
  };
  std::vector<TStretch> Read;
  bool ReadKnown = false;
};

// Whether a file of FileBytes can hold what the decoders identified in it: the sensor data
// they would unpack, against what one byte of RAW data can become. Asked before any memory is
// sized by the identified dimensions.
bool RawIdentityFitsFile(const TRawIdentity& Identity, int64_t FileBytes);

TRawEnd IdentifyRawIsolated(const TIsolatedSource& Source, const TRawDevelopOptions& Options, TRawIdentity& Identity,
                            const TRawWatch& Watch = {});

// The same where the source holds the file's bytes only in the stretches Present, and anything
// elsewhere: the identity is the whole file's, or the call ends Elsewhere as soon as the
// decoders would read beyond them.
TRawEnd IdentifyRawIsolated(const TIsolatedSource& Source, const TRawDevelopOptions& Options,
                            const std::vector<TRawIdentity::TStretch>& Present, TRawIdentity& Identity);

// The developed rows, packed one after the other, Width pixels of the layout each.
struct TRawDevelopedImage {
  std::unique_ptr<TSharedMemory> Memory;
  int Width = 0, Height = 0;
  size_t RowBytes = 0;
  const uint8_t* Row(int y) const { return Memory->Data() + size_t(y) * RowBytes; }
};

// Decodes and develops in a child within Limit. The block is made for the size identified
// (Width x Height); should the developed size differ, the develop runs again in a block of
// that size.
TRawEnd DevelopRawIsolated(const TIsolatedSource& Source, const TRawDevelopOptions& Options, TRawRowLayout Layout, int Width,
                           int Height, TRawDevelopedImage& Image, const TRawWatch& Watch, std::chrono::milliseconds Limit);

// The preview image the file carries, as the decoders unpack it.
struct TRawPreview {
  int Format = 0;  // LibRaw_thumbnail_formats
  int Width = 0, Height = 0, Colors = 0;
  std::vector<uint8_t> Data;
};

// A preview of more than MaxBytes is refused: the file's size bounds what it can hold.
TRawEnd ReadRawPreviewIsolated(const TIsolatedSource& Source, size_t MaxBytes, TRawPreview& Preview, const TRawWatch& Watch = {});

// How long the decoders may take over a file of so many pixels: ten times and more what
// they take on a loaded machine, so only decoders caught in a loop meet it.
std::chrono::milliseconds RawDecodeTimeLimit(int64_t Pixels);

// Set by tests: the limit of every develop, in milliseconds; 0 for the usual one.
void SetCameraRawTimeLimitForTesting(int32_t Milliseconds);
