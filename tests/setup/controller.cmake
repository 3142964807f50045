# The controller's test packages: the main one, one whose install set names
# an element without an action, one without a "Version" item.
set(CTL_DATA ${CMAKE_CURRENT_LIST_DIR}/data)
cl_embed_package(setup.setup_controller_test ${CTL_DATA}/ctl_main NAME ctl_main)
cl_embed_package(setup.setup_controller_test ${CTL_DATA}/ctl_unknown NAME ctl_unknown ID 171)
cl_embed_package(setup.setup_controller_test ${CTL_DATA}/ctl_noversion NAME ctl_noversion ID 172 UNCHECKED)
