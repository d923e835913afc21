#pragma once

#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace quorvel {

// The built quorvel-sitelist (SITELIST_PATH, given by the build), run as a publisher runs it.
inline test_support::ProgramRun RunSitelist(const std::vector<std::string>& args) {
  return test_support::RunProgram(SITELIST_PATH, args);
}

}  // namespace quorvel
