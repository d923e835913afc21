#pragma once

#include <string>

#include "core/common/program_dir.h"

namespace quorvel {

// The list file's name, as the refresh tests build its paths.
inline const std::string kListName(kListFileName);

}  // namespace quorvel
