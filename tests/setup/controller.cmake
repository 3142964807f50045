# The controller's test packages: the main one, one whose install set names
# an element without an action, one without a "Version" item.
set(CTL_DATA ${CMAKE_CURRENT_LIST_DIR}/data)
cl_embed_package(setup.setup_controller_test ${CTL_DATA}/ctl_main NAME ctl_main)
cl_embed_package(setup.setup_controller_test ${CTL_DATA}/ctl_unknown NAME ctl_unknown ID 171)
cl_embed_package(setup.setup_controller_test ${CTL_DATA}/ctl_noversion NAME ctl_noversion ID 172 UNCHECKED)

# setup_driver.exe: the controller driven as the installer drives it, with a
# package whose sets start the child fixture (tests/setup/setup_driver.cpp).
add_executable(setup_driver ${CMAKE_CURRENT_LIST_DIR}/setup_driver.cpp)
target_link_libraries(setup_driver PRIVATE setup common)
target_link_options(setup_driver PRIVATE -municode)
set_target_properties(setup_driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fixtures)
cl_embed_package(setup_driver ${CTL_DATA}/drv_pkg NAME drv_pkg)
