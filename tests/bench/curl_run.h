#pragma once

#include <string>

namespace quorvel::bench {

// Runs `curl -s -o FILE URL` and returns whether it succeeded; `transfer_ms` is curl's own measure of
// the transfer (time_total), `wall_ms` the wall time of the whole run of the program.
bool RunCurl(const std::string& url, const std::string& file, double& wall_ms, double& transfer_ms);

}  // namespace quorvel::bench
