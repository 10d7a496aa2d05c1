/*
 * Reads and writes single settings in ini files under the agent's data folder, and keeps the
 * desktop entry that starts the agent with the session. Each settings call opens its own TIniFile,
 * so this code holds no settings between calls. SetAutorun writes the text AutostartEntry builds,
 * which leaves the escaping of the program path to QuotedExecArgument.
 */
#include "agent/agentoptions.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/atomic_file.h"
#include "platform/core/inifile.h"
#include "platform/os/userfolders.h"

namespace fs = std::filesystem;

namespace {

std::string SettingsFile(const std::string& file_name) { return AgentDataFolder() + "/" + file_name; }

// The default is a static because a reference is returned: a temporary made from kAgentSection
// would be gone before the caller used it. The result may also refer to the argument, so it must
// not outlive it.
const std::string& SectionOrAgent(const std::string& section) {
  static const std::string agent = kAgentSection;
  return section.empty() ? agent : section;
}

// An Exec argument: quoted, with the characters the quoting reserves escaped, then the
// value escaped as a desktop-entry string.
std::string QuotedExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // This pass runs over the quoted text, so a backslash added above is doubled again; a % is
  // doubled because Exec would read it as a field code. The path a$b% becomes "a\$b%" and then
  // "a\\$b%%".
  for (char c : quoted) {
    if (c == '\\') value += "\\\\";
    else if (c == '%') value += "%%";
    else value += c;
  }
  return value;
}

}  // namespace

std::string AgentDataFolder() { return GetSpecialFolder(CSIDL_APPDATA) + "/Brackwater"; }

bool WriteAgentOption(const std::string& file_name, const std::string& section, const std::string& key,
                      const std::string& value) {
  TIniFile ini(SettingsFile(file_name));
  ini.WriteString(SectionOrAgent(section), key, value);
  return ini.UpdateFile();
}

std::string ReadAgentOption(const std::string& file_name, const std::string& section, const std::string& key,
                            const std::string& def) {
  const TIniFile ini(SettingsFile(file_name));
  return ini.ReadString(SectionOrAgent(section), key, def);
}

bool ReadAgentBool(const std::string& key, bool def) {
  const TIniFile ini(SettingsFile("Options.ini"));
  return ini.ReadBool(kAgentSection, key, def);
}

void WriteAgentBool(const std::string& key, bool value) {
  // The empty section resolves to kAgentSection, the one ReadAgentBool looks in.
  WriteAgentOption("Options.ini", "", key, value ? "True" : "False");
}

std::string AutostartFileName() { return GetSpecialFolder(CSIDL_APPDATA) + "/autostart/BrackwaterAgent.desktop"; }

std::string AutostartEntry(const std::string& name, const std::string& program_path) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + name + "\n"
         "Comment=Starts Brackwater to import photos when a camera or memory card is connected\n"
         "Exec=" + QuotedExecArgument(program_path) + "\n"
         "Icon=camera-photo\n"
         "Terminal=false\n"
         "Categories=Graphics;Photography;\n";
}

bool SetAutorun(bool on, const std::string& name, const std::string& program_path, std::string& reason) {
  const std::string file = AutostartFileName();
  std::error_code ec;
  if (!on) {
    // remove gives false without an error when there was no file, so switching off twice still
    // succeeds.
    if (fs::remove(file, ec) || !ec) return true;
    reason = "Cannot remove \"" + file + "\": " + ec.message();
    return false;
  }
  // The folder has to be there before the file. Its error is not examined, as a missing folder
  // makes the write below fail.
  fs::create_directories(fs::path(file).parent_path(), ec);
  if (ReplaceFileAtomically(file, AutostartEntry(name, program_path))) return true;
  reason = "Cannot write \"" + file + "\": " + std::strerror(errno);
  return false;
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  // With an error code passed, a missing or unreadable path gives false instead of an exception.
  return fs::is_directory(path, ec);
}
