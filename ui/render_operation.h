// How a layer is blended onto what lies below it. Stored templates keep the ordinal and the
// blending lists show the operations in this order; the image layer defines them once.
#pragma once

#include "platform/pximage/render_operation.h"
