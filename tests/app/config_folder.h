// Points $XDG_CONFIG_HOME at a fresh folder for one test and frees the settings singleton
// afterwards, so every test starts from no settings file at all.
#pragma once

#include <cstdlib>
#include <string>

#include "app/options.h"
#include "tests/support/test_support.h"

namespace bwtest {

class ConfigFolder {
 public:
  ConfigFolder() {
    if (const char* old = getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  ~ConfigFolder() {
    TOptions::FreeOptions();
    setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
  }
  std::string IniFile() const { return dir_.file("Brackwater/Options.ini"); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string saved_;
};

}  // namespace bwtest
