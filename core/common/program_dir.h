#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The name of the list file, at its place (list_file_place.h) and on the publisher's server.
inline constexpr std::string_view kListFileName = "Website_sffb.txt";

// The full path of the running executable, as the system reports it.
std::string ExecutablePath();

// The directory part of a path, up to and including its last "/".
// A path without "/" gives an empty directory.
std::string DirectoryOf(std::string_view path);

// The directory of the running executable, always ending with "/".
std::string ProgramDirectory();

// The list file's full path at its place for this start: the program directory when the user can write
// there, the user's data folder otherwise (list_file_place.h).
std::string ListFilePath();

// The application's title formed from an executable path: the file name cut before its
// first ".", every character after the first in lower case (SITELIST.EXE gives Sitelist).
std::string ApplicationTitle(std::string_view executable_path);

}  // namespace quorvel
