#include "browser/errors/dropped_load.h"

namespace quorvel {

bool DroppedLoads::LoadAgain(std::string_view address) {
  if (loaded_again_ == address) {
    loaded_again_.clear();
    return false;
  }
  loaded_again_ = address;
  return true;
}

}  // namespace quorvel
