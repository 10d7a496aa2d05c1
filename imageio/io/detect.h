// Content detection: which file type a stream or a file holds, judged by its bytes. Neither
// function raises and neither reads past the end of the data.
#pragma once

#include <string>

#include "platform/core/stream.h"

// Runs the ordered tests from the stream's position and answers the first file type whose
// test succeeds, or 0. The position is the same afterwards.
Integer DetectStreamFileType(TStream& Stream);

// Detects the content of a file and reconciles it with the file's extension: a RAW
// extension turns a TIFF answer into RAW, a plug-in's extension wins over the content, and
// with Verify a content answer the extension does not confirm becomes 0. An empty name, a
// missing file, a folder and an unreadable file answer 0.
Integer DetectFileFileType(const std::string& FileName, Boolean Verify);

// True when the stream holds "RIFF", a four-byte size and "AVI " at its position. The
// position is restored; a failing stream's exception passes.
Boolean IsAviStream(TStream& Stream);
