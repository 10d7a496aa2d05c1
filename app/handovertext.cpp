/*
 * Packs up to two command words into one text and unpacks them again.
 */
#include "app/handovertext.h"

std::string BuildHandOverText(const std::vector<std::string>& parameters) {
  if (parameters.empty()) return {};
  if (parameters.size() == 1) return parameters[0];
  return parameters[0] + "|" + parameters[1];
}

std::pair<std::string, std::string> SplitHandOverText(const std::string& text) {
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return {text, std::string()};
  // Later bars stay in the second part: "a|b|c" gives "a" and "b|c".
  return {text.substr(0, bar), text.substr(bar + 1)};
}
