// The MD5 digest, which names the extension of a JPEG's XMP: the extension's segments and
// the main packet's note carry it as 32 hexadecimal digits.
#pragma once

#include <cstddef>
#include <string>

// The digest of Size bytes as 32 upper-case hexadecimal digits.
std::string Md5Hex(const void* Data, size_t Size);
