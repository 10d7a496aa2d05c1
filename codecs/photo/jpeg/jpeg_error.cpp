/*
 * Replaces the library's error callbacks with ones that keep their state in the manager. A fatal
 * error sets the abort flag and stores its text, then leaves by a jump to the guarded call in
 * progress, or by an exception when there is none.
 */
#include "codecs/photo/jpeg/jpeg_error.h"

namespace {

TJpegErrorManager& Of(j_common_ptr cinfo) { return *reinterpret_cast<TJpegErrorManager*>(cinfo->err); }

void ErrorExit(j_common_ptr cinfo) {
  TJpegErrorManager& m = Of(cinfo);
  if (m.Aborting) m.Aborting->store(true, std::memory_order_relaxed);
  const int code = m.pub.msg_code;
  // For this one code control returns into the library, which goes on finishing the decode.
  if (code == kJpegTooFewScanlines) return;
  m.Message = JpegMessageText(code);
  if (m.Reason && m.LibraryFormat) {
    char text[JMSG_LENGTH_MAX] = {};
    m.LibraryFormat(cinfo, text);
    m.Reason->Note(std::string("JPEG: ") + text);
  }
  // The temporary strings above are already destroyed, so the jump skips no destructor in this
  // frame.
  if (m.Jump) std::longjmp(*m.Jump, 1);
  // Outside a guarded call there is nowhere safe to return to: raise through the library.
  throw EPxJpegException(m.Message);
}

void EmitMessage(j_common_ptr cinfo, int msg_level) {
  // Only warnings count; trace levels are dropped.
  if (msg_level != -1) return;
  cinfo->err->num_warnings++;
  Of(cinfo).LastWarning = cinfo->err->msg_code;
}

void OutputMessage(j_common_ptr) {}

void FormatMessage(j_common_ptr, char* buffer) { buffer[0] = 0; }

void ResetErrorManager(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
  Of(cinfo).LastWarning = 0;
}

}  // namespace

jpeg_error_mgr* SetupJpegErrorManager(TJpegErrorManager& Manager, const TProgressRec& Progress) {
  jpeg_std_error(&Manager.pub);
  // Saved before format_message is replaced below; afterwards only the stub that yields empty text
  // could be read.
  Manager.LibraryFormat = Manager.pub.format_message;
  Manager.pub.error_exit = ErrorExit;
  Manager.pub.emit_message = EmitMessage;
  Manager.pub.output_message = OutputMessage;
  Manager.pub.format_message = FormatMessage;
  Manager.pub.reset_error_mgr = ResetErrorManager;
  Manager.Aborting = Progress.Aborting;
  Manager.Reason = Progress.Reason;
  Manager.Jump = nullptr;
  return &Manager.pub;
}
