// Tests on file names and sizes that decide what the viewer, the save dialog and the import
// threads do with a file.
#pragma once

#include <string>
#include <vector>

#include "platform/core/types.h"

// The lower-cased extension of the name's last path component, with its dot; "" without.
std::string LowerExtension(const std::string& file_name);

// A file that Apply can write back in its own format: ".jpg", ".jpeg", ".tif", ".tiff",
// ".gif", ".png", ".psd" in any letter case.
bool IsEditableFile(const std::string& file_name);
// True for an empty list.
bool AllFilesEditable(const std::vector<std::string>& files);
// False for an empty name and for ".mpg", ".avi", ".mp4", ".mov".
bool IsNotVideoFile(const std::string& file_name);
// A name the program may give a folder or template: not empty and none of " * / : < > ? \ |.
bool IsValidFileName(const std::string& name);
// The last path component without its final extension.
std::string ExtractNameWithoutExt(const std::string& file_name);
// 0 when the file does not exist.
Int64 GetFileSize(const std::string& file_name);
// 7 MiB and more; False when the size cannot be read.
bool IsLargeFile(const std::string& file_name);
