// The file formats whose codec is still a stand-in that fails every call. Tests assert against
// this one list both ways: a format on it that starts working fails them until it comes off
// the list, and a format off it that fails is a failure, never a skip.
#pragma once

#include "platform/core/types.h"

namespace bwtest {

enum class CodecSide { kRead, kWrite };

bool NotBuiltYet(Integer file_type, CodecSide side);

}  // namespace bwtest
