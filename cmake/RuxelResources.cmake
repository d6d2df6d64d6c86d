# ruxel_add_resources(<target>)
# Links the packed resources (resources/, docs/resources.md) into the executable
# <target> as the allocated, read-only section "ruxel_rsrc". The section is part
# of the loaded image, so strip keeps it and BResources finds it through the
# linker's __start_/__stop_ symbols.
set(RUXEL_RESOURCE_BLOB ${PROJECT_BINARY_DIR}/resources/ruxel.rsrc)
set(RUXEL_RESOURCE_STUB ${PROJECT_BINARY_DIR}/resources/resource_section.cpp)
set(RUXEL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/RuxelEmbed.cmake)
if(NOT EMSCRIPTEN)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/resource_section.cpp.in ${RUXEL_RESOURCE_STUB} @ONLY)
endif()

function(ruxel_add_resources target)
  if(EMSCRIPTEN)
    # WebAssembly's assembler has no .incbin: the blob becomes a C array, made
    # here so that the target's folder knows the generated file.
    add_custom_command(
      OUTPUT ${RUXEL_RESOURCE_STUB}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${RUXEL_RESOURCE_BLOB} -DOUTPUT=${RUXEL_RESOURCE_STUB}
              -P ${RUXEL_EMBED_SCRIPT}
      DEPENDS ruxel_resources ${RUXEL_RESOURCE_BLOB} ${RUXEL_EMBED_SCRIPT}
      VERBATIM)
  endif()
  target_sources(${target} PRIVATE ${RUXEL_RESOURCE_STUB})
  # .incbin is not seen by the compiler's dependency scan: name the blob here.
  set_source_files_properties(${RUXEL_RESOURCE_STUB} TARGET_DIRECTORY ${target}
                              PROPERTIES OBJECT_DEPENDS ${RUXEL_RESOURCE_BLOB})
  add_dependencies(${target} ruxel_resources)
endfunction()
