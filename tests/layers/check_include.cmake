# cmake -DCOMPILER=... -DINCLUDES=a|b -DTARGET=... -DHEADER=x/Y.h
#       -DOUTCOME=missing|found -DSOURCE=<scratch file> -P check_include.cmake
file(WRITE ${SOURCE} "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" directories "${INCLUDES}")
set(flags)
foreach(directory IN LISTS directories)
  list(APPEND flags "-I${directory}")
endforeach()
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${SOURCE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)

if(OUTCOME STREQUAL "found")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} cannot include ${HEADER}:\n${output}")
  endif()
else()
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} can include ${HEADER}, a header of a layer above it")
  endif()
  # Only the missing header counts; any other error would prove nothing.
  string(REPLACE "." "\\." pattern "${HEADER}")
  if(NOT output MATCHES "${pattern}(: No such file|' file not found)")
    message(FATAL_ERROR "${TARGET} including ${HEADER} failed, but not for want of the header:\n${output}")
  endif()
endif()
