# Fixtures of the namespace and named-mutex tests: a second process that
# creates, holds, abandons and probes named mutexes, and a second module
# (a DLL with its own copy of the library) in the test's process. They go to
# build/tests/fixtures/ (T:\tests\fixtures\ under Wine).
set(IPC_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/fixtures)

add_executable(ipc_mutex_peer ${CMAKE_CURRENT_LIST_DIR}/fixtures/ipc_mutex_peer.cpp)
target_link_libraries(ipc_mutex_peer PRIVATE common)

add_library(ipc_second_module SHARED ${CMAKE_CURRENT_LIST_DIR}/fixtures/ipc_second_module.cpp)
set_target_properties(ipc_second_module PROPERTIES PREFIX "")
target_link_libraries(ipc_second_module PRIVATE common)
target_link_options(ipc_second_module PRIVATE -Wl,--kill-at)

set_target_properties(ipc_mutex_peer ipc_second_module PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${IPC_FIXTURE_DIR}
  LIBRARY_OUTPUT_DIRECTORY ${IPC_FIXTURE_DIR})
