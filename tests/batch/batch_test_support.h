// Helpers of the batch tests: comparing pictures, turning the GUI loop while workers report,
// and taking away the file-permission override a root test process would write through.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "platform/pximage/bitmap.h"

namespace bwtest {

// Pixel bytes (the row's used bytes, not the padding) that differ; -1 for other sizes or
// formats.
inline long CountDifferentBytes(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return -1;
  const size_t used = size_t(a.Width()) * size_t(a.BitCount()) / 8;
  long diff = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const Byte* ra = static_cast<const Byte*>(a.GetScanLine(y));
    const Byte* rb = static_cast<const Byte*>(b.GetScanLine(y));
    for (size_t i = 0; i < used; ++i) diff += ra[i] != rb[i];
  }
  return diff;
}

// Turns the GUI loop until done() or the time is up; answers done().
inline bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 60000) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < timeout_ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// While it lives, the calling thread, and the threads it starts, meet the permission bits
// of files as any user does, also when the test runs as root: the capabilities that
// override them are out of the effective set. They come back when it goes.
class FilePermissionsApply {
 public:
  FilePermissionsApply() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct data[2];
    std::memcpy(data, saved_, sizeof data);
    const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective &= ~drop;
    changed_ = syscall(SYS_capset, &header_, data) == 0;
  }
  ~FilePermissionsApply() {
    if (changed_) syscall(SYS_capset, &header_, saved_);
  }
  FilePermissionsApply(const FilePermissionsApply&) = delete;
  FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

}  // namespace bwtest
