// The exception that carries a JPEG library error message.
#pragma once

#include "platform/core/exception.h"

class EPxJpegException : public Exception {
 public:
  using Exception::Exception;
};
