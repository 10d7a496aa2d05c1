/*
 * Builds the reason shown when a library call fails, in layers: the error code's words, the failed
 * step around them, then the format's name in front. An out-of-memory failure while decoding reads
 * "HD Photo: the image data cannot be decoded (out of memory)".
 */
#include "codecs/more/hdphoto/hdphoto_jxr.h"

std::string JxrErrorText(ERR err) {
  switch (err) {
    case WMP_errOutOfMemory: return "out of memory";
    case WMP_errFileIO: return "the data ends early or cannot be read or written";
    case WMP_errBufferOverflow: return "a length exceeds its buffer";
    case WMP_errInvalidParameter:
    case WMP_errInvalidArgument: return "a value is out of range";
    case WMP_errUnsupportedFormat: return "the pixel format is not supported";
    case WMP_errIncorrectCodecVersion:
    case WMP_errIncorrectCodecSubVersion: return "the codec version is not supported";
    case WMP_errIndexNotFound: return "a required tag is missing";
    case WMP_errNotYetImplemented: return "the feature is not implemented by the codec library";
    // The number is kept so that an unlisted code can still be told apart.
    default: return "the codec library reported error " + std::to_string(err);
  }
}

std::string JxrStepFailure(const char* step, ERR err) { return std::string(step) + " (" + JxrErrorText(err) + ")"; }

// The format's name is added here alone, so why must come without it.
void FailHdPhoto(TProgressRec& progress, const std::string& why) { progress.Fail(std::string(kHdPhoto) + ": " + why); }

bool CheckJxr(ERR err, TProgressRec& progress, const char* step) {
  // Success leaves the progress record untouched.
  if (!Failed(err)) return true;
  FailHdPhoto(progress, JxrStepFailure(step, err));
  return false;
}
