// The calls the codec library's child processes answer (hdphoto_isolated.h): their names, and
// the arguments and report that the program and the helper program both build from here.
#pragma once

#include <span>

#include "codecs/common/isolated_source.h"
#include "platform/core/isolated_serve.h"
// The library's headers last.
#include "codecs/more/hdphoto/hdphoto_isolated.h"

namespace hdphoto_calls {

inline constexpr char kOpen[] = "HD Photo: open";
inline constexpr char kDecode[] = "HD Photo: decode";

// The child's answer when it refused the file with a reason of its own. A child that a
// sanitizer ends answers 1, so this is another number.
constexpr int kRefused = 3;
// The call came without what it needs.
constexpr int kNoInput = 6;

struct TOpenArguments {
  TIsolatedSpan file;
  Integer index = 0;
};

struct TDecodeArguments {
  TIsolatedSpan file;
  THdpRowsJob job;
};

// What the child leaves in its report.
struct TChildReport {
  THdpFrameInfo info;
  TIsolatedWhy why;
};

}  // namespace hdphoto_calls

// The helper program's side: the library's work for each of these calls.
std::span<const TIsolatedOperation> HdPhotoIsolatedOperations();
