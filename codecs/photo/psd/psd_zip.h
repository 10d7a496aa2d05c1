// Layer channels compressed with zlib (compression 2), and with zlib over horizontal
// differences (compression 3): the form other programs write their layers in.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/types.h"

inline constexpr Word kPsdZip = 2;
inline constexpr Word kPsdZipPredicted = 3;

// Inflates src into exactly out.size() bytes (rows of row_bytes) and undoes the
// differences when predicted (8 and 16 bits). False for damaged or short data.
bool InflatePsdChannel(const Byte* src, size_t len, std::vector<Byte>& out, size_t row_bytes, int depth,
                       bool predicted);
