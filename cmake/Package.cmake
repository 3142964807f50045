# cl_embed_package(TARGET folder [NAME n] [ID resource-id] [UNCHECKED]
#                  [DEPENDS files-or-targets...])
# Packs the package folder with the packer and links the payload into
# TARGET as its resource (type 256, id 170). Rebuilt when any file of the
# folder changes; a folder assembled at build time names what makes it in
# DEPENDS. ID defaults to 170; UNCHECKED packs a script the packer would
# refuse (for tests of the installer's own checks).
function(cl_embed_package target folder)
  cmake_parse_arguments(E "UNCHECKED" "NAME;ID" "DEPENDS" ${ARGN})
  if(NOT E_ID)
    set(E_ID 170)
  endif()
  set(flags "")
  if(E_UNCHECKED)
    set(flags --no-script-check)
  endif()
  if(NOT E_NAME)
    set(E_NAME ${target})
  endif()
  get_filename_component(folder ${folder} ABSOLUTE)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES true ${folder}/*)
  # make reads "name(member)" as an archive member: paths with parentheses
  # (a "ProgramFiles(x86)" folder) cannot be prerequisites.
  list(FILTER files EXCLUDE REGEX "[()]")
  set(dir ${CMAKE_BINARY_DIR}/packages/${E_NAME})
  set(bin ${dir}/package.bin)
  set(rc ${dir}/package.rc)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${rc}.in "${E_ID} 256 \"${bin}\"\n")
  configure_file(${rc}.in ${rc} COPYONLY)
  add_custom_command(OUTPUT ${bin}
    COMMAND ${PACKER} ${flags} ${folder} ${bin}
    DEPENDS host_tools ${PACKER} ${files} ${E_DEPENDS}
    COMMENT "Packing ${folder}")
  add_custom_target(${E_NAME}_payload DEPENDS ${bin})
  add_dependencies(${target} ${E_NAME}_payload)
  target_sources(${target} PRIVATE ${rc})
  # The payload is read in place from the program's image: with its
  # sections page-aligned in the file the loader can map them from the file
  # instead of reading the whole payload into memory at start.
  target_link_options(${target} PRIVATE LINKER:--file-alignment,0x1000)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${bin})
endfunction()
