#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// Writes the embedded item `type`/`name` to `path`, creating the file or emptying it first.
// The item is found before the file is touched, so a missing item changes nothing on disk.
// While open the file is held with an exclusive flock; one that someone else holds is left as it was.
// Throws ResourceNotFoundError, CannotCreateFileError (full path, system text) or, when fewer bytes
// than the item holds were written, StreamWriteError; the file is closed on every path.
void WriteResourceToFile(std::string_view type, std::string_view name, const std::string& path);

}  // namespace quorvel
