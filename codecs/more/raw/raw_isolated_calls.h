// The calls the RAW decoders' child processes answer (raw_isolated.h): their names, and the
// arguments and reports that the program and the helper program both build from here.
#pragma once

#include <span>

#include "codecs/common/isolated_source.h"
#include "codecs/more/raw/raw_develop.h"
#include "platform/core/isolated_call.h"
#include "platform/core/isolated_serve.h"

namespace raw_calls {

inline constexpr char kIdentify[] = "camera RAW: identify";
inline constexpr char kDevelop[] = "camera RAW: develop";
inline constexpr char kPreview[] = "camera RAW: preview";

// The child's answers besides 0. A child that a sanitizer ends answers 1, so these start
// above it.
constexpr int kRefused = 3;   // with a reason of its own
constexpr int kUnknown = 4;   // the decoders identified nothing
constexpr int kResize = 5;    // the developed image is of another size than the block
constexpr int kNoInput = 6;   // the call came without what it needs
constexpr int kElsewhere = 7; // the decoders read where the bytes handed over were not

// Every call hands over the file first; a develop hands over the block for the rows next.
constexpr size_t kFileDescriptor = 0;
constexpr size_t kRowsDescriptor = 1;

// Stretches of a file, in whole pages.
constexpr int kMaxStretches = 64;
struct TFileStretch {
  int64_t at = 0, bytes = 0;
};

struct TIdentifyArguments {
  TIsolatedSpan file;
  TRawDevelopOptions options;
  // The stretches of the file the block holds (the rest holds anything); none: all of it. A
  // page counts as held when a stretch covers all of it that lies in the file.
  int present_count = 0;
  TFileStretch present[kMaxStretches];
};

struct TIdentityReport {
  int width = 0, height = 0, raw_width = 0, raw_height = 0, sensor_width = 0, sensor_height = 0;
  char camera[256] = {};
  TIsolatedWhy why;
  // Where the decoders read the file; stretch_count -1 when they read it in more places than
  // are listed.
  int stretch_count = 0;
  TFileStretch stretches[kMaxStretches];
  // With kElsewhere: the first byte they would have read beyond the stretches handed over.
  int64_t elsewhere_at = -1;
};

struct TDevelopArguments {
  TIsolatedSpan file;
  TRawDevelopOptions options;
  TRawRowLayout layout = TRawRowLayout::kRgb8;
  int width = 0, height = 0;
};

struct TDevelopReport {
  int width = 0, height = 0;
  TIsolatedWhy why;
};

struct TPreviewArguments {
  TIsolatedSpan file;
  uint64_t max_bytes = 0;
};

struct TPreviewReport {
  int format = 0, width = 0, height = 0, colors = 0;
  int64_t bytes = 0;
  TIsolatedWhy why;
};

inline size_t PixelBytes(TRawRowLayout layout) {
  return layout == TRawRowLayout::kBgr8 || layout == TRawRowLayout::kRgb8 ? 3 : 6;
}

}  // namespace raw_calls

// The helper program's side: the decoders' work for each of these calls.
std::span<const TIsolatedOperation> RawIsolatedOperations();
