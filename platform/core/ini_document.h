// The text of an ini file as lines, so that a rewrite changes only the lines of the keys
// that were written and keeps every other line (comments, blank lines, order) as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TIniLine {
  std::string raw;     // the line as it stands in the file, without its line break
  std::string key;     // trimmed; empty when the line holds no "Key=Value"
  std::string value;   // trimmed
};

struct TIniSection {
  std::string name;
  std::string header;  // the raw "[name]" line
  std::vector<TIniLine> lines;
};

class TIniDocument {
 public:
  void Parse(std::string_view text);
  std::string Text() const;

  const std::vector<TIniSection>& Sections() const { return sections_; }
  // Name comparisons ignore ASCII letter case; the first section or key of a name counts.
  const TIniSection* FindSection(std::string_view name) const;
  const TIniLine* FindKey(std::string_view section, std::string_view key) const;

  void Write(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  TIniSection* FindSectionMutable(std::string_view name);
  std::vector<TIniLine> preamble_;  // lines before the first section
  std::vector<TIniSection> sections_;
  std::string eol_ = "\n";
};
