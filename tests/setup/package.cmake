# The payload round trip: a generated tree, packed by the packer and linked
# into the reader's test as its package resource.
set(PKG_RT_TREE ${CMAKE_BINARY_DIR}/tests/data/pkg_roundtrip)
execute_process(COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/make_pkg_tree.py ${PKG_RT_TREE})
cl_embed_package(setup.package_reader_test ${PKG_RT_TREE} NAME pkg_roundtrip)
