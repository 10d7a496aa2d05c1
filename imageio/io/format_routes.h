// Which member of the I/O object serves a built-in format: by type number for loads and
// stream saves, and by the save table (type number or extension, first group wins) for
// saves by file name.
#pragma once

#include <string>
#include <string_view>

#include "imageio/io/image_io.h"
#include "platform/core/types.h"

// One member: a plain one, or one of the loads that answer a page or frame count.
template <class Arg>
struct TPxRoute {
  void (TPxImageIO::*Plain)(Arg) = nullptr;
  Integer (TPxImageIO::*Counting)(Arg) = nullptr;

  explicit operator bool() const { return Plain || Counting; }
  void operator()(TPxImageIO& IO, Arg Value) const {
    if (Plain) (IO.*Plain)(Value);
    else if (Counting) (IO.*Counting)(Value);
  }
  bool operator==(const TPxRoute&) const = default;
};
using TPxFileRoute = TPxRoute<const std::string&>;
using TPxStreamRoute = TPxRoute<TStream&>;

// The file load of a built-in type; empty for types without one. WithRawPixels adds the
// headerless pixel buffer, which only a load that names its type can reach.
TPxFileRoute BuiltinFileLoad(Integer FileType, bool WithRawPixels);
// The stream load of a built-in type; empty for types without one. ByContent leaves out
// the types content detection never reports (WBMP, raw pixel buffers).
TPxStreamRoute BuiltinStreamLoad(Integer FileType, bool ByContent);
// The first group of the save table whose type is ImageFormat or whose extensions hold
// Ext (lower case, with its dot); empty when none does.
TPxFileRoute BuiltinFileSave(Integer ImageFormat, std::string_view Ext);
TPxStreamRoute BuiltinStreamSave(Integer FileType);
