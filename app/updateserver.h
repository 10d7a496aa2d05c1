// The update server and the addresses the program asks it for. The release sets the
// server's address here; the environment variable overrides it (tests point it at a local
// server). With neither, the program makes no request at all.
#pragma once

#include <string>

inline constexpr const char* kUpdateServerAddress = "";
inline constexpr const char* kUpdateServerVariable = "BRACKWATER_UPDATE_SERVER";

inline constexpr const char* kCounterPage = "/counter.php";
inline constexpr const char* kVersionInfoPage = "/versioninfo.txt";
inline constexpr const char* kFullUpdatePage = "/fullupdateurl.htm";
inline constexpr const char* kNoUpdatesPage = "/noupdatesurl.htm";
inline constexpr const char* kLicensePage = "/license.txt";
inline constexpr const char* kSiteRoot = "/";

// The server's base address without a trailing "/", or "" when there is none.
std::string UpdateServer();
// The address of a page on the server, or "" when there is no server.
std::string UpdateUrl(const std::string& page);
