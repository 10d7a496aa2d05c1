/*
 * Keeps an ini file's settings in memory and answers reads from that copy, while each edit is
 * applied to the copy and also logged. Typed writes become text and go through WriteString to
 * Record, which fills the log. UpdateFile replays the log over a fresh read of the file, and the
 * result becomes the new copy. Reads therefore see this object's own edits at once, but another
 * process's edits only after an UpdateFile that had something to write.
 */
#include "platform/core/inifile.h"

#include <errno.h>

#include "platform/core/atomic_file.h"
#include "platform/core/text.h"

TIniFile::TIniFile(const std::string& file_name) : file_name_(file_name) {
  std::string text;
  // A failed read leaves the document empty, so every read then answers its default.
  if (ReadWholeFile(file_name_, text) == 0) doc_.Parse(text);
}

TIniFile::~TIniFile() { UpdateFile(); }

std::string TIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) const {
  const TIniLine* line = doc_.FindKey(section, ident);
  // A key that is present with an empty value answers the empty string, not def.
  return line ? line->value : def;
}

Integer TIniFile::ReadInteger(const std::string& section, const std::string& ident, Integer def) const {
  const TIniLine* line = doc_.FindKey(section, ident);
  return line ? StrToIntDef(line->value, def) : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  const TIniLine* line = doc_.FindKey(section, ident);
  if (!line) return def;
  if (SameText(line->value, "True")) return true;
  if (SameText(line->value, "False")) return false;
  double number;
  // Numbers count by value: "0.0" is false and "2" is true. Other text, such as "yes", answers
  // def.
  if (TryStrToFloat(line->value, number)) return number != 0;
  return def;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& ident, double def) const {
  const TIniLine* line = doc_.FindKey(section, ident);
  return line ? StrToFloatDef(line->value, def) : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  Record({Change::kWrite, section, ident, value});
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, Integer value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "True" : "False");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

bool TIniFile::SectionExists(const std::string& section) const { return doc_.FindSection(section) != nullptr; }

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  return doc_.FindKey(section, ident) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const TIniSection& s : doc_.Sections()) names.push_back(s.name);
  return names;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const TIniSection* s = doc_.FindSection(section))
    for (const TIniLine& line : s->lines)
      if (!line.key.empty()) keys.push_back(line.key);
  return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
  std::vector<std::string> pairs;
  if (const TIniSection* s = doc_.FindSection(section))
    for (const TIniLine& line : s->lines)
      if (!line.key.empty()) pairs.push_back(line.key + "=" + line.value);
  return pairs;
}

void TIniFile::EraseSection(const std::string& section) { Record({Change::kEraseSection, section, {}, {}}); }

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  Record({Change::kDeleteKey, section, ident, {}});
}

void TIniFile::Apply(TIniDocument& doc, const Change& change) const {
  switch (change.kind) {
    case Change::kWrite: doc.Write(change.section, change.key, change.value); break;
    case Change::kDeleteKey: doc.DeleteKey(change.section, change.key); break;
    case Change::kEraseSection: doc.EraseSection(change.section); break;
  }
}

void TIniFile::Record(Change change) {
  Apply(doc_, change);
  // Moved only after Apply has used it, since the move may empty its strings.
  changes_.push_back(std::move(change));
}

bool TIniFile::UpdateFile() {
  if (changes_.empty()) return true;
  // Taken before the read and held until return, so that no other holder of the lock can write
  // between our read and our replacement.
  TFileLock lock(file_name_);
  TIniDocument current;
  // A file that exists but cannot be read is never replaced by our keys alone.
  std::string text;
  const int error = ReadWholeFile(file_name_, text);
  if (error != 0 && error != ENOENT) return false;
  current.Parse(text);
  // With A=1 and B=2 read at the start, A=5 written here and B=3 set by another process since, the
  // result holds A=5 and B=3.
  for (const Change& change : changes_) Apply(current, change);
  // A settings file that is a link to another place stays a link; the target is replaced.
  if (!ReplaceFileAtomically(file_name_, current.Text())) return false;
  // Dropped only after the replacement succeeded; replaying them at a later update could undo
  // another process's newer values.
  changes_.clear();
  doc_ = std::move(current);
  return true;
}
