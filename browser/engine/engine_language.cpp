#include "browser/engine/engine_language.h"

#include <clocale>

namespace quorvel {

void UseUserLanguageForEngineTexts() {
  // A locale the system does not have leaves the messages as they were.
  std::setlocale(LC_MESSAGES, "");
}

}  // namespace quorvel
