# make installer and the build tree, on the build machine. It builds in this
# very tree, so it runs alone.
add_test(NAME tools.build_scripts
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_scripts_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(tools.build_scripts PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
