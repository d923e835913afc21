# Which WebKitGTK API the browser pane builds against: the one wxWidgets' web view library links.
# Debian 12's web view links webkit2gtk-4.0 (libsoup 2), Debian 13's and current distributions'
# webkit2gtk-4.1 (libsoup 3). Building against the other one would put both HTTP libraries in one
# process, which the engine refuses at start, so the choice is read from the library itself and
# never from the release's name.
#
# quorvel_engine_api_of(LIBRARY OUT_VAR): the API version ("4.0" or "4.1") LIBRARY links, from its
# ELF dependencies; a library that links none, or both, is a configure error saying why.
# Also usable as a script, for the test of this rule:
#   cmake -DLIBRARY=path -DOBJDUMP=objdump -P engine_api.cmake   prints "engine-api: 4.1"

function(quorvel_engine_api_of library out_var)
  set(objdump "${CMAKE_OBJDUMP}")
  if(NOT objdump)
    set(objdump "${OBJDUMP}")
  endif()
  if(NOT objdump)
    set(objdump objdump)
  endif()
  execute_process(COMMAND "${objdump}" -p "${library}"
    OUTPUT_VARIABLE headers ERROR_VARIABLE objdump_error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Cannot read the libraries ${library} links (${objdump} -p): ${objdump_error}")
  endif()
  string(REGEX MATCHALL "NEEDED +libwebkit2gtk-4\\.[0-9]\\.so" needed "${headers}")
  list(TRANSFORM needed REPLACE "NEEDED +" "")
  list(REMOVE_DUPLICATES needed)
  list(LENGTH needed count)
  if(count EQUAL 0)
    message(FATAL_ERROR
      "wxWidgets' web view library ${library} links no WebKitGTK engine (webkit2gtk-4.0 or 4.1); "
      "the browser pane needs wxWidgets built with its WebKitGTK web view (libwxgtk-webview3.2-dev).")
  elseif(count GREATER 1)
    message(FATAL_ERROR
      "wxWidgets' web view library ${library} links more than one WebKitGTK API (${needed}): "
      "one process cannot hold both. Rebuild wxWidgets against one of them.")
  endif()
  string(REGEX REPLACE "libwebkit2gtk-(4\\.[0-9])\\.so" "\\1" api "${needed}")
  set(${out_var} "${api}" PARENT_SCOPE)
endfunction()

# The pkg-config module of that API as PkgConfig::WEBKIT (with WEBKIT_* in the caller's scope, hence
# a macro), and QUORVEL_ENGINE_API; or a configure error that names the package to install.
macro(quorvel_find_engine library)
  quorvel_engine_api_of("${library}" api)
  if(api STREQUAL "4.0")
    set(http_library "libsoup 2")
  else()
    set(http_library "libsoup 3")
  endif()
  pkg_check_modules(WEBKIT IMPORTED_TARGET GLOBAL webkit2gtk-${api})
  if(NOT WEBKIT_FOUND)
    message(FATAL_ERROR
      "wxWidgets' web view (${library}) links WebKitGTK ${api} (${http_library}), whose development "
      "files are missing: install libwebkit2gtk-${api}-dev (Debian, Ubuntu) or your distribution's "
      "webkit2gtk-${api} development package. Building against another WebKitGTK API would put two "
      "HTTP libraries in one process.")
  endif()
  message(STATUS "Browser engine: webkit2gtk-${api} ${WEBKIT_VERSION} (${http_library}), as ${library} links")
  set(QUORVEL_ENGINE_API "${api}")
endmacro()

if(CMAKE_SCRIPT_MODE_FILE AND LIBRARY)
  quorvel_engine_api_of("${LIBRARY}" api)
  message("engine-api: ${api}")
endif()
