#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The name of the list file, beside the executable and on the publisher's server.
inline constexpr std::string_view kListFileName = "Website_sffb.txt";

// The full path of the running executable, as the system reports it.
std::string ExecutablePath();

// The directory part of a path, up to and including its last "/".
// A path without "/" gives an empty directory.
std::string DirectoryOf(std::string_view path);

// The directory of the running executable, always ending with "/".
std::string ProgramDirectory();

// The program directory followed by the list file's name.
std::string ListFilePath();

// The application's title formed from an executable path: the file name cut before its
// first ".", every character after the first in lower case (SITELIST.EXE gives Sitelist).
std::string ApplicationTitle(std::string_view executable_path);

}  // namespace quorvel
