// A rectangle by its edges, as the class library's; whether Right and Bottom lie inside
// depends on its use.
#pragma once

#include "platform/core/types.h"

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  constexpr bool operator==(const TRect&) const = default;
};
