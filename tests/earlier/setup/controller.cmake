# The earlier controller's test package (the newer controller test's main
# package) and the earlier driver: the controller driven as the installer
# drives it, with a package of its own whose sets start the child fixture.
cl_embed_package(earlier.setup.setup_controller_test ${CMAKE_SOURCE_DIR}/tests/setup/data/ctl_main NAME earlier_ctl_main)

add_executable(earlier_driver ${CMAKE_SOURCE_DIR}/tests/setup/setup_driver.cpp)
cl_use_earlier(earlier_driver)
target_link_libraries(earlier_driver PRIVATE earlier_setup)
target_link_options(earlier_driver PRIVATE -municode)
set_target_properties(earlier_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fixtures)
cl_embed_package(earlier_driver ${CMAKE_CURRENT_LIST_DIR}/data/edrv_pkg NAME edrv_pkg)
