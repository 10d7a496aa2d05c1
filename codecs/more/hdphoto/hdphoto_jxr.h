// The codec library's interface as the HD Photo codec uses it: its headers with the macros
// that would clash with the standard library undone, owners that release its objects, and
// the check that turns each of its results into a reason.
//
// The library's headers define hundreds of annotation macros with names of the standard
// library's own style (__in, __out, __bound...), which break standard headers read after
// them. Everything the codec's files include is therefore included here first, and this
// header comes last in each of them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/common/row_progress.h"
#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/exif/exif_layout.h"
#include "codecs/photo/exif/exif_makernote.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/metadata/tiff_directory.h"
#include "imagebase/params/params.h"
#include "imagebase/params/progress.h"
#include "platform/core/isolated_call.h"
#include "platform/core/stream.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/orientation.h"
#include "platform/pximage/pixel_format.h"

#include <JXRGlue.h>

#undef min
#undef max
// Its error macros, whose names our own code uses; results are checked with Failed alone.
#undef Call
#undef CallIgnoreError
#undef FailIf
#undef Report
#undef Test

struct TJxrDecoderRelease {
  void operator()(PKImageDecode* d) const { d->Release(&d); }
};
struct TJxrEncoderRelease {
  void operator()(PKImageEncode* e) const { e->Release(&e); }
};
struct TJxrConverterRelease {
  void operator()(PKFormatConverter* c) const { c->Release(&c); }
};
using TJxrDecoder = std::unique_ptr<PKImageDecode, TJxrDecoderRelease>;
using TJxrEncoder = std::unique_ptr<PKImageEncode, TJxrEncoderRelease>;
using TJxrConverter = std::unique_ptr<PKFormatConverter, TJxrConverterRelease>;

// What went wrong, in words, for one of the library's error codes.
std::string JxrErrorText(ERR err);

// "step (the library's words)": the reason of a failed call.
std::string JxrStepFailure(const char* step, ERR err);

// The name the format's reasons start with.
inline constexpr char kHdPhoto[] = "HD Photo";

// Fails the progress record with why, named as this format's.
void FailHdPhoto(TProgressRec& progress, const std::string& why);

// True when the library's call succeeded; otherwise fails the progress record with the step
// that failed and the library's own words.
bool CheckJxr(ERR err, TProgressRec& progress, const char* step);
