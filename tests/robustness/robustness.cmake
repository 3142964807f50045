# The robustness runners' valid inputs, gathered into the build tree
# (T:\tests\robustness\corpus\ under Wine), and the inputs that once failed
# (tests/robustness/kept/<target>/, run first). Targets that take crypto
# inputs add their files to robustness_corpus the same way.
set(ROBUST_CORPUS ${CMAKE_BINARY_DIR}/tests/robustness/corpus)
file(MAKE_DIRECTORY ${ROBUST_CORPUS})
add_custom_target(robustness_corpus
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_LIST_DIR}/kept ${CMAKE_BINARY_DIR}/tests/robustness/kept
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/packages/ctl_main/package.bin ${ROBUST_CORPUS}/payload_small.bin
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/packages/pkg_roundtrip/package.bin ${ROBUST_CORPUS}/payload_tree.bin
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/packages/QvSetupNew/package.bin ${ROBUST_CORPUS}/payload_sample.bin
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/package/tree/PackageFiles/SetupScript.xml ${ROBUST_CORPUS}/SetupScript.xml
  DEPENDS ${CMAKE_SOURCE_DIR}/package/tree/PackageFiles/SetupScript.xml)
add_dependencies(robustness_corpus ctl_main_payload pkg_roundtrip_payload QvSetupNew_payload)
