// Ini files in the exact text form: "[Section]" lines, "Key=Value" lines, names compared
// without regard to case, booleans written "True"/"False" and read in any case or as a
// number. UpdateFile rewrites only the sections this object changed, under a lock, and
// replaces the file atomically, so two processes that each own their sections never lose
// one another's writes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/types.h"

class TIniFile {
 public:
  explicit TIniFile(const std::string& file_name);
  ~TIniFile();  // writes pending changes (UpdateFile)

  const std::string& FileName() const { return file_name_; }

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
  Integer ReadInteger(const std::string& section, const std::string& ident, Integer def) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  double ReadFloat(const std::string& section, const std::string& ident, double def) const;

  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, Integer value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);
  void WriteFloat(const std::string& section, const std::string& ident, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

  // Writes the changed sections to disk, merged with what is on disk now. Answers False
  // when the file could not be written.
  bool UpdateFile();

 private:
  struct Entry { std::string key, value; };
  struct Section { std::string name; std::vector<Entry> entries; bool dirty = false, erased = false; };
  std::string file_name_;
  std::vector<Section> sections_;
  bool dirty_ = false;
  // private helpers are the implementation's
  friend struct TIniFileAccess;
};
