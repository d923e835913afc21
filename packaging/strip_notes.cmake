# Run by cpack on the staged files, after they are stripped: removes the compiler's version notes
# (.comment), which a package does not need.
file(GLOB_RECURSE executables LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(executable IN LISTS executables)
  execute_process(COMMAND objcopy --remove-section=.comment "${executable}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy failed on ${executable}")
  endif()
endforeach()
