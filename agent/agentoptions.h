// The agent's settings and its start with the desktop session. The settings share the
// main program's file "Options.ini", in a section of their own; each program rewrites only
// the keys it changed, so neither loses the other's.
#pragma once

#include <string>

inline constexpr const char* kAgentSection = "Agent Options";
inline constexpr const char* kAgentMutexName = "brackwater_agent_check_mutex_for_running";
// The hand-over channel an uninstaller sends "setupuninstall" to, and a second start of the
// agent an empty text.
inline constexpr const char* kAgentChannel = "BrackwaterAgent.handover";
inline constexpr const char* kAutorunName = "Brackwater Agent";

// $XDG_CONFIG_HOME/Brackwater
std::string AgentDataFolder();

// Writes value into AgentDataFolder()/file_name, in section (kAgentSection when empty).
bool WriteAgentOption(const std::string& file_name, const std::string& section, const std::string& key,
                      const std::string& value);
// The key's text, def when it is absent; same file and section rule.
std::string ReadAgentOption(const std::string& file_name, const std::string& section, const std::string& key,
                            const std::string& def);
// A Boolean setting read as the main program reads its own ("True"/"False" in any case, or
// a number).
bool ReadAgentBool(const std::string& key, bool def);
void WriteAgentBool(const std::string& key, bool value);

// $XDG_CONFIG_HOME/autostart/BrackwaterAgent.desktop
std::string AutostartFileName();
// The desktop entry that starts the program at path with the session.
std::string AutostartEntry(const std::string& name, const std::string& program_path);
// Writes (on) or removes (off) the autostart entry. False with reason when that failed.
bool SetAutorun(bool on, const std::string& name, const std::string& program_path, std::string& reason);

bool FolderExists(const std::string& path);
