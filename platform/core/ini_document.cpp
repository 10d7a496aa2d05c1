/*
 * Holds an INI file as a list of lines so that it can be edited and written back with comments,
 * order and spacing kept. Parse sorts lines into a preamble and sections, storing the raw text
 * beside the parsed key and value. Text joins the raw parts again, so an edit must change raw as
 * well as the parsed fields. Names are compared through SameText, and the first match wins.
 */
#include "platform/core/ini_document.h"

#include <algorithm>

#include "platform/core/text.h"

namespace {

std::string_view TrimmedView(std::string_view t) {
  // Bytes up to 32 count as blank, control characters included. The unsigned comparison keeps
  // UTF-8 bytes above 127, which a signed char would make negative, from being trimmed.
  size_t b = 0, e = t.size();
  while (b < e && static_cast<unsigned char>(t[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(t[e - 1]) <= 32) --e;
  return t.substr(b, e - b);
}

// A line break inside a name or value would make the file say something else when read
// back, so it becomes a blank.
std::string OneLine(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\r', ' ');
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

TIniLine ParseLine(std::string_view raw) {
  // Comments, blank lines and lines without "=" keep an empty key, which is how the lookups know
  // to pass over them.
  TIniLine line{std::string(raw), {}, {}};
  const std::string_view t = TrimmedView(raw);
  if (t.empty() || t[0] == ';') return line;
  // The first "=" divides the line, so " Name = a=b" gives the key "Name" and the value "a=b".
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  line.key = std::string(TrimmedView(t.substr(0, eq)));
  line.value = std::string(TrimmedView(t.substr(eq + 1)));
  return line;
}

bool IsBlankLine(const TIniLine& line) { return TrimmedView(line.raw).empty(); }

}  // namespace

void TIniDocument::Parse(std::string_view text) {
  preamble_.clear();
  sections_.clear();
  eol_ = "\n";
  // The UTF-8 byte order mark would otherwise become part of the first line and hide a section
  // header there; Text does not write it back.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const size_t first_break = text.find('\n');
  // The first line break decides the style for the whole file, so mixed breaks come out uniform.
  if (first_break != std::string_view::npos && first_break > 0 && text[first_break - 1] == '\r') eol_ = "\r\n";

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // After a last line without a break this goes past the end and stops the loop; Text will end
    // that line with a break.
    pos = end + 1;

    const std::string_view t = TrimmedView(raw);
    const size_t close = t.rfind(']');
    if (!t.empty() && t[0] == '[' && close != std::string_view::npos) {
      // The last "]" closes the name, so "[a]b]" is section "a]b". Anything after it survives in
      // the stored header.
      sections_.push_back({std::string(TrimmedView(t.substr(1, close - 1))), std::string(raw), {}});
      continue;
    }
    (sections_.empty() ? preamble_ : sections_.back().lines).push_back(ParseLine(raw));
  }
}

std::string TIniDocument::Text() const {
  std::string out;
  for (const TIniLine& line : preamble_) out += line.raw + eol_;
  for (const TIniSection& section : sections_) {
    out += section.header + eol_;
    for (const TIniLine& line : section.lines) out += line.raw + eol_;
  }
  return out;
}

// The pointer holds only until sections_ changes, since adding or erasing sections can move them.
const TIniSection* TIniDocument::FindSection(std::string_view name) const {
  for (const TIniSection& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

TIniSection* TIniDocument::FindSectionMutable(std::string_view name) {
  return const_cast<TIniSection*>(FindSection(name));
}

const TIniLine* TIniDocument::FindKey(std::string_view section, std::string_view key) const {
  const TIniSection* s = FindSection(section);
  if (!s) return nullptr;
  for (const TIniLine& line : s->lines)
    if (!line.key.empty() && SameText(line.key, key)) return &line;
  return nullptr;
}

void TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
  // Breaks become blanks before trimming, so one at the end disappears. The stored fields then
  // equal what trimming would give when the line is read back.
  const std::string name = std::string(TrimmedView(OneLine(section)));
  const std::string k = std::string(TrimmedView(OneLine(key)));
  const std::string v = std::string(TrimmedView(OneLine(value)));
  TIniLine line{k + "=" + v, k, v};

  TIniSection* s = FindSectionMutable(name);
  if (!s) {
    // A blank line keeps the new section apart from the one before it.
    std::vector<TIniLine>& before = sections_.empty() ? preamble_ : sections_.back().lines;
    if (!sections_.empty() || !before.empty())
      if (before.empty() || !IsBlankLine(before.back())) before.push_back(TIniLine{});
    sections_.push_back({name, "[" + name + "]", {}});
    // Taken after push_back, which may move the sections to new memory.
    s = &sections_.back();
  }
  for (TIniLine& existing : s->lines) {
    if (!existing.key.empty() && SameText(existing.key, k)) {
      // The entry keeps its place among the lines, but its old spacing gives way to plain
      // key=value.
      existing = std::move(line);
      return;
    }
  }
  // After the section's last key, ahead of the blank lines that part it from the next one.
  auto at = s->lines.end();
  while (at != s->lines.begin() && IsBlankLine(*(at - 1))) --at;
  // With "a=1" and a blank line in the section, "b=2" goes between them.
  s->lines.insert(at, std::move(line));
}

void TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
  TIniSection* s = FindSectionMutable(section);
  // A missing section or key is no error; the document stays as it is.
  if (!s) return;
  auto it = std::find_if(s->lines.begin(), s->lines.end(),
                         [&](const TIniLine& l) { return !l.key.empty() && SameText(l.key, key); });
  if (it != s->lines.end()) s->lines.erase(it);
}

void TIniDocument::EraseSection(std::string_view section) {
  // Removes every section of that name with its lines, not just the first one that FindSection
  // would return.
  std::erase_if(sections_, [&](const TIniSection& s) { return SameText(s.name, section); });
}
