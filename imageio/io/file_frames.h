// Pages and frames of multi-image files, counted and removed by file name, and the type
// number that the registry gives an extension.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/types.h"

// By the name's extension: the page or frame count of TIFF, GIF, icon, DCX, DICOM and HD
// Photo files, 1 for every other registered format, 0 for an unregistered extension (this
// system has no media-file support to ask).
Integer CountFileFrames(const std::string& FileName);

// These open the file for reading; a file that cannot be opened raises.
Integer CountTiffFileFrames(const std::string& FileName);
Integer CountDcxFileFrames(const std::string& FileName);
Integer CountIcoFileFrames(const std::string& FileName);
// Any failure, an unreadable file included, counts 0.
Integer CountGifFileFrames(const std::string& FileName);

// Remove one page or frame (from 0) and answer how many are left. A file that cannot be
// opened for reading and writing raises.
Integer DeleteTiffFileFrame(const std::string& FileName, Integer Index);
Integer DeleteGifFileFrame(const std::string& FileName, Integer Index);

// The type number of the registry record for the extension (any case, with or without
// its dot); 0 when none.
Integer FileTypeFromExtension(std::string_view Ext);
