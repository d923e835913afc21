#pragma once

#include <string>

namespace quorvel::test_support {

// Gives the calling process (a child of the test's, RunInChild) a network of its own with only its
// loopback, up, and name look-ups of its own: `hosts` as /etc/hosts and `resolv_conf` as
// /etc/resolv.conf, looked up in that order (nsswitch), in a mount namespace that ends with the child.
// Returns false, with the reason in `message`, where the system does not allow it (not root).
bool UseOwnNetwork(const std::string& hosts, const std::string& resolv_conf, std::string& message);

}  // namespace quorvel::test_support
