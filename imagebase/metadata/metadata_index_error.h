// The error the metadata lists raise for an index outside the list, worded as the class
// library's lists word it.
#pragma once

#include <string>

#include "platform/core/exception.h"

[[noreturn]] inline void RaiseListIndexError(long idx) {
  throw Exception("List index out of bounds (" + std::to_string(idx) + ")");
}
