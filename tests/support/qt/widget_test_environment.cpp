// Widget tests need one application object for the whole run; offscreen unless the caller
// chose a display. Every test binary of the GUI folders links this one environment.
#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/qtdispatcher.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The binary's own name, as the application's name would be in the program.
    std::strncpy(name_, program_invocation_short_name, sizeof name_ - 1);
    app_ = new QApplication(argc_, argv_);
    // Workers report through the GUI loop, as in the program.
    InstallQtSyncDispatcher();
  }
  void TearDown() override { delete app_; }

 private:
  int argc_ = 1;
  char name_[64] = {};
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
