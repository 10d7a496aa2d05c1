// Ini files in the exact text form: "[Section]" lines, "Key=Value" lines, names compared
// without regard to case, booleans written "True"/"False" and read in any case or as a
// number. The file is read when the object is made; UpdateFile (and the destructor)
// rewrites only the keys this object changed, under a lock, and replaces the file
// atomically, so two processes that each own their sections never lose one another's
// writes.
#pragma once

#include <string>
#include <vector>

#include "platform/core/ini_document.h"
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
  // "Key=Value" lines of a section, in file order.
  std::vector<std::string> ReadSectionValues(const std::string& section) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

  // Writes the changes to disk, merged with what is on disk now. Answers False when the
  // file could not be written; the changes are then kept for a later attempt.
  bool UpdateFile();

 private:
  // What this object changed, replayed in order over the file as it is on disk when the
  // changes are written, so that another process's sections and keys stay as it left them.
  struct Change {
    enum Kind : uint8_t { kWrite, kDeleteKey, kEraseSection } kind;
    std::string section, key, value;
  };
  void Apply(TIniDocument& doc, const Change& change) const;
  void Record(Change change);

  std::string file_name_;
  TIniDocument doc_;
  std::vector<Change> changes_;
};
