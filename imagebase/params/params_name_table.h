// The names by which format plug-ins reach the parameters' fields, each with its text
// reader and writer. Internal to the parameters object.
#pragma once

#include <string>
#include <string_view>

class TIOParamsVals;

struct TParamsNameEntry {
  using TGetter = std::string (*)(const TIOParamsVals&);
  // nullptr for read-only names.
  using TSetter = void (*)(TIOParamsVals&, std::string_view);
  std::string_view Name;
  TGetter Get;
  TSetter Set;
};

// The entry of an upper-case name, or nullptr; constant time.
const TParamsNameEntry* FindParamsName(std::string_view name);
