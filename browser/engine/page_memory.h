#pragma once

typedef struct _WebKitMemoryPressureSettings WebKitMemoryPressureSettings;

namespace quorvel {

// How much memory one page process may use, in MiB. Real pages, even heavy web applications, stay
// within a few hundred MiB; the sites the pane shows are far lighter. 2 GiB leaves them ample room
// while a page that allocates without end (measured: about 110 MB/s) is ended within seconds of
// passing it, long before a desktop machine runs out of memory and starts to swap.
constexpr unsigned kPageMemoryLimitMiB = 2048;

// The settings the engine applies to every page process of the program's context: above half the
// limit the process frees what it can, above three quarters it frees harder, and at the limit the
// engine ends it (the view reports WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT). Usage is measured every
// second: at the rate above, a page passes the limit by at most one second's growth.
WebKitMemoryPressureSettings* NewPageMemorySettings();

// For the tests alone: a lower limit, so a test page reaches it in a moment. Call before the engine's
// context is made (SetUpEngineData).
void SetPageMemoryLimitForTests(unsigned mib);

}  // namespace quorvel
