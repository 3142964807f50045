# The packer's own checks run on the build machine, not under Wine.
add_test(NAME tools.packer COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packer_test.sh ${PACKER})
