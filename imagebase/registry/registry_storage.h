// The list itself, without the build-on-first-use of FileFormats(): the builder of the
// built-in table fills it while that first use is still under way.
#pragma once

#include "imagebase/registry/registry.h"

TPxFileFormatList& FileFormatStorage();
