// Moving one file into another name without ever replacing an existing file, also across
// file systems (then by copy and delete), as the platform's plain file move does.
#pragma once

#include <string>

// Answers whether the file now lives at target and no longer at source. An existing target,
// a missing source or any failure leaves both as they were.
bool MoveFileNoReplace(const std::string& source, const std::string& target);
