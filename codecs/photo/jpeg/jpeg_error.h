// The error manager every JPEG decoding and encoding installs: library errors become
// EPxJpegException with the library's message text, warnings are only counted, nothing is
// printed. Library calls run through JpegGuarded, which turns the library's error exit into
// that exception at the call site.
#pragma once

#include <csetjmp>
#include <string>
#include <type_traits>

#include "codecs/photo/jpeg/jpeg_exception.h"
#include "codecs/photo/jpeg/jpeg_lib.h"
#include "imagebase/params/progress.h"


// The library's message code that only tells that fewer rows were read than the image
// holds: a decode stopped early on purpose must still be able to finish.
constexpr int kJpegTooFewScanlines = 67;

// The message text of a library message code, parameters never substituted.
std::string JpegMessageText(int code);

struct TJpegErrorManager {
  jpeg_error_mgr pub;  // first: the library sees only this
  // The caller's abort flag; nullptr once detached.
  TAbortFlag* Aborting = nullptr;
  // Where an error's full text goes ("JPEG: " and the library's message with its values
  // filled in); may be null.
  TFailureReason* Reason = nullptr;
  // The library's own formatter, which fills in a message's values.
  void (*LibraryFormat)(j_common_ptr, char*) = nullptr;
  // Where the error exit returns to; set by JpegGuarded for the call in progress.
  std::jmp_buf* Jump = nullptr;
  std::string Message;
  // The code of the last warning the library issued.
  int LastWarning = 0;
};

// Fills the manager and answers the library's view of it; errors set the record's abort
// flag and give it their reason.
jpeg_error_mgr* SetupJpegErrorManager(TJpegErrorManager& Manager, const TProgressRec& Progress);

// Runs one library call. When the library's error exit fires inside it, EPxJpegException
// with the message is raised here (the abort flag was set before). The call must not own
// objects with destructors: the error exit jumps over its frame.
template <class Call>
auto JpegGuarded(TJpegErrorManager& Manager, Call&& call) -> decltype(call()) {
  std::jmp_buf jump;
  std::jmp_buf* const outer = Manager.Jump;
  Manager.Jump = &jump;
  if (setjmp(jump)) {
    Manager.Jump = outer;
    throw EPxJpegException(Manager.Message);
  }
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    Manager.Jump = outer;
  } else {
    auto result = call();
    Manager.Jump = outer;
    return result;
  }
}
