# Folder links for the file helper tests. Wine makes no junctions or
# symbolic links itself (mklink /j fails, CreateSymbolicLinkW makes
# nothing), but shows a host symbolic link to a folder as a folder reparse
# point. They are made afresh before each run, one set per prefix kind, as
# the tests delete them:
#   target/keep.txt                  what no delete may reach
#   deltree/sub/file.txt, deltree/sub/link -> target
#   copytree/a.txt, copytree/link -> target
set(FILE_LINKS_DIR ${CMAKE_BINARY_DIR}/tests/data/file_links)
add_test(NAME setup.osutil.file_links
         COMMAND sh -c "set -e; for k in w64 w32; do d='${FILE_LINKS_DIR}'/$k; rm -rf \"$d\"; mkdir -p \"$d/target\" \"$d/deltree/sub\" \"$d/copytree\"; echo keep > \"$d/target/keep.txt\"; echo f > \"$d/deltree/sub/file.txt\"; echo a > \"$d/copytree/a.txt\"; ln -s ../../target \"$d/deltree/sub/link\"; ln -s ../target \"$d/copytree/link\"; done")
set_tests_properties(setup.osutil.file_links PROPERTIES FIXTURES_SETUP file_links)
foreach(t setup.osutil.dir_tree_test.win64 setup.osutil.dir_tree_test.win32
          setup.osutil.file_copy_test.win64 setup.osutil.file_copy_test.win32)
  if(TEST ${t})
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_REQUIRED file_links)
  endif()
endforeach()
