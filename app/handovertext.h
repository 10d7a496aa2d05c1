// The text a second start hands to the running instance, and how the running instance
// splits it back into its two command words.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The first parameter, or the first two joined by "|" (the program name excluded).
std::string BuildHandOverText(const std::vector<std::string>& parameters);
// The text before the first "|" and all that follows it; without "|" the second is empty.
std::pair<std::string, std::string> SplitHandOverText(const std::string& text);
