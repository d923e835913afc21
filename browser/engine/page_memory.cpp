#include "browser/engine/page_memory.h"

#include <webkit2/webkit2.h>

namespace quorvel {
namespace {

constexpr double kFreeSomeAt = 0.5;   // of the limit: the conservative threshold
constexpr double kFreeMoreAt = 0.75;  // the strict threshold
constexpr double kEndAt = 1.0;        // the kill threshold; the engine's default, 0, never ends a page
constexpr double kMeasureEverySeconds = 1.0;

unsigned limit_mib = kPageMemoryLimitMiB;

}  // namespace

WebKitMemoryPressureSettings* NewPageMemorySettings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, limit_mib);
  // Each threshold must stay below the next one at every step, so the highest is set first.
  webkit_memory_pressure_settings_set_kill_threshold(settings, kEndAt);
  webkit_memory_pressure_settings_set_strict_threshold(settings, kFreeMoreAt);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kFreeSomeAt);
  webkit_memory_pressure_settings_set_poll_interval(settings, kMeasureEverySeconds);
  return settings;
}

void SetPageMemoryLimitForTests(unsigned mib) { limit_mib = mib; }

}  // namespace quorvel
