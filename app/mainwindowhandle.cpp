/*
 * Names the hand-over channel after the process id: 1234 gives "Brackwater-1234.handover".
 */
#include "app/mainwindowhandle.h"

#include <unistd.h>

#include "platform/core/text.h"

Int64 MainWindowHandle() { return Int64(::getpid()); }

std::string MainWindowChannel(Int64 handle) { return "Brackwater-" + IntToStr(handle) + ".handover"; }
