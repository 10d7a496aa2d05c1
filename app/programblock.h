// The program's entry: keeps one running instance. A second start hands its command line to
// the running one and ends without a window; the first builds the windows and runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TMainForm;

inline constexpr const char* kInstanceMutexName = "nesrcxvsgd_xdbkqdxpijo_hhepk_gmfmy_bxo_tbblfdt";

int RunBrackwater(int argc, char** argv);

// The first instance's windows, made each once in the program's order (the dialogs centred on
// the main window) and freed in the reverse order; the main window is shown. The program
// makes them inside its application object; a test inside its own.
class TProgramWindows {
 public:
  explicit TProgramWindows(const std::vector<std::string>& parameters);
  ~TProgramWindows();
  TProgramWindows(const TProgramWindows&) = delete;
  TProgramWindows& operator=(const TProgramWindows&) = delete;
  TMainForm& Main() const { return *main_form_; }

 private:
  std::unique_ptr<TMainForm> main_form_;
};

// The second start's part: delivers the text built from the parameters to the running
// instance named in the settings file. Answers whether it was delivered.
bool HandOverToRunningInstance(const std::vector<std::string>& parameters);
