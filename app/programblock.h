// The program's entry: keeps one running instance. A second start hands its command line to
// the running one and ends without a window; the first builds the windows and runs.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kInstanceMutexName = "nesrcxvsgd_xdbkqdxpijo_hhepk_gmfmy_bxo_tbblfdt";

int RunBrackwater(int argc, char** argv);

// The second start's part: delivers the text built from the parameters to the running
// instance named in the settings file. Answers whether it was delivered.
bool HandOverToRunningInstance(const std::vector<std::string>& parameters);
