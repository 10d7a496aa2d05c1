// Commands run on a real X server of their own, side by side with others.
#pragma once

#include <string>

#include "tests/support/test_support.h"

namespace bwtest {

// What a command line starts with to run on a new Xvfb of Screen ("1600x1000x24"); its exit
// code is the command's, 125 when no server started.
inline std::string UnderXvfb(const std::string& Screen) {
  return Quote(BW_SOURCE_DIR "/tests/support/with_xvfb.sh") + " " + Screen + " ";
}

}  // namespace bwtest
