#pragma once

namespace quorvel {

// Gives the engine the user's data as a browser keeps it: lasting cookies in an SQLite store, local
// storage, IndexedDB and the HSTS list in $XDG_DATA_HOME/quorvel-search/web/, the disk cache in
// $XDG_CACHE_HOME/quorvel-search/, every folder private to the user (web_data_place.h). Session
// cookies end with the program, as in any browser. Where the folders cannot be made or written, the
// data lasts for this run only, and one line on standard error says so. Its page processes are
// bounded in memory (page_memory.h).
//
// It prepares the engine's default context, which the toolkit's view and every view related to it
// use: call once, before anything else asks for that context (the sandbox's set-up does). Returns
// whether the data lasts beyond the run.
bool SetUpEngineData();

}  // namespace quorvel
