// How many worker threads a pool gets: the processors of the machine, at least 1, at most 255.
#pragma once

#include "platform/core/types.h"

Byte ProcessorCount();
