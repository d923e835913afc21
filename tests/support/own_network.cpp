/*
 * Moves the calling process into new mount and network namespaces, then makes them usable. The
 * order matters: the mounts are made private before any file is covered, the loopback is brought
 * up, and then the three name look-up files are bound over. The first step that fails ends the
 * work with its errno text in the message; steps already done are not undone.
 */
#include "tests/support/own_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorvel::test_support {
namespace {

bool Fail(std::string& message, const std::string& what) {
  message = what + ": " + std::strerror(errno);
  return false;
}

bool LoopbackUp(std::string& message) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(message, "no socket");
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  const bool up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up || Fail(message, "cannot bring the loopback up");
}

// Puts a file holding `text` over `target`, for this mount namespace only.
bool Cover(const char* target, const std::string& text, std::string& message) {
  char path[] = "/tmp/quorvel-etc-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return Fail(message, "no file for " + std::string(target));
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  const bool covered = written && ::mount(path, target, nullptr, MS_BIND, nullptr) == 0;
  // unlink can change errno, from which Fail takes the reason. The name can go at once, because
  // the bind mount keeps the file itself alive.
  const int error = errno;
  ::unlink(path);
  errno = error;
  return covered || Fail(message, "cannot cover " + std::string(target));
}

}  // namespace

bool UseOwnNetwork(const std::string& hosts, const std::string& resolv_conf, std::string& message) {
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) return Fail(message, "no namespaces of its own");
  // Where mounts are shared, the covers made below would otherwise spread to the namespace the
  // process came from.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Fail(message, "no private mounts");
  return LoopbackUp(message) && Cover("/etc/hosts", hosts, message) &&
         Cover("/etc/resolv.conf", resolv_conf, message) &&
         Cover("/etc/nsswitch.conf", "hosts: files dns\n", message);
}

}  // namespace quorvel::test_support
