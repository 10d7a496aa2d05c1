// What the mouse does in the image views: scroll the picture, select thumbnails, move the
// layers above the picture. Owners switch it while they drag.
#pragma once

#include <cstdint>

#include "platform/core/types.h"

enum TMouseInteractItem : uint8_t { miScroll, miSelect, miMoveLayers };
using TMouseInteract = TSet<TMouseInteractItem>;
