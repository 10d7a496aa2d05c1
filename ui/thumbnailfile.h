// The disk form of a cached thumbnail: a small header and the raw rows, so that bringing a
// thumbnail back costs one read and no decoding.
#pragma once

#include <string>

#include "ui/thumbnailload.h"

// Answers False when the file cannot be written completely (a partial file is removed).
bool WriteThumbnailFile(const std::string& file_name, const TThumbnailImage& thumbnail);
// Answers False for a missing, short or foreign file; thumbnail is then unchanged.
bool ReadThumbnailFile(const std::string& file_name, TThumbnailImage& thumbnail);
