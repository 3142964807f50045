# cl_embed_package(TARGET folder [NAME id] [DEPENDS files-or-targets...])
# Packs the package folder with the packer and links the payload into
# TARGET as its resource (type 256, id 170). Rebuilt when any file of the
# folder changes; a folder assembled at build time names what makes it in
# DEPENDS.
function(cl_embed_package target folder)
  cmake_parse_arguments(E "" "NAME" "DEPENDS" ${ARGN})
  if(NOT E_NAME)
    set(E_NAME ${target})
  endif()
  get_filename_component(folder ${folder} ABSOLUTE)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES true ${folder}/*)
  set(dir ${CMAKE_BINARY_DIR}/packages/${E_NAME})
  set(bin ${dir}/package.bin)
  set(rc ${dir}/package.rc)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${rc}.in "170 256 \"${bin}\"\n")
  configure_file(${rc}.in ${rc} COPYONLY)
  add_custom_command(OUTPUT ${bin}
    COMMAND ${PACKER} ${folder} ${bin}
    DEPENDS host_tools ${files} ${E_DEPENDS}
    COMMENT "Packing ${folder}")
  add_custom_target(${E_NAME}_payload DEPENDS ${bin})
  add_dependencies(${target} ${E_NAME}_payload)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${bin})
endfunction()
