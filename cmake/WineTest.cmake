# Registration of test programs that run under Wine.
#
# cl_wine_test(NAME name SOURCES a.cpp... [LIBS ...] [PREFIXES win64 win32 private64 private32]
#              [DEPENDS target...] [TIMEOUT seconds] [LOCALES zh_CN.UTF-8 ...]
#              [TIMEZONES Etc/GMT-14 ...])
#
# Each prefix gives one CTest test "name.prefix", and each locale one more,
# "name.prefix.locale", run with LC_ALL set to it: Wine takes a process's
# language and ANSI code page from LC_ALL when it starts, and a child
# process keeps its parent's. Each time zone likewise gives one more,
# "name.prefix.tz<n>", run with TZ set to it: Wine's local time follows the
# TZ a program is started with from the host, and a child keeps its
# parent's. win64 and win32 are the run's shared prefixes (a 64-bit Windows
# running the program under WOW64, and a WINEARCH=win32 Windows);
# private64/private32 are fresh copies of them made for that test alone (for
# tests that change machine-wide settings).
set(WINETEST_SH ${CMAKE_SOURCE_DIR}/scripts/winetest.sh)
set(WINETEST_STATE ${CMAKE_BINARY_DIR}/wine)

add_test(NAME wine.setup COMMAND bash ${WINETEST_SH} setup ${WINETEST_STATE} ${CMAKE_BINARY_DIR})
set_tests_properties(wine.setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME wine.teardown COMMAND bash ${WINETEST_SH} teardown ${WINETEST_STATE})
set_tests_properties(wine.teardown PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)

function(cl_wine_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;PREFIXES;DEPENDS;ARGS;LOCALES;TIMEZONES" ${ARGN})
  if(NOT T_PREFIXES)
    set(T_PREFIXES win64)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  foreach(p ${T_PREFIXES})
    add_test(NAME ${T_NAME}.${p}
             COMMAND bash ${WINETEST_SH} run ${WINETEST_STATE} ${p} ${T_NAME}.${p} $<TARGET_FILE:${T_NAME}> ${T_ARGS})
    set_tests_properties(${T_NAME}.${p} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT})
    foreach(loc ${T_LOCALES})
      string(REGEX REPLACE "[.].*" "" tag "${loc}")
      add_test(NAME ${T_NAME}.${p}.${tag}
               COMMAND bash ${WINETEST_SH} run ${WINETEST_STATE} ${p} ${T_NAME}.${p}.${tag} $<TARGET_FILE:${T_NAME}> ${T_ARGS})
      set_tests_properties(${T_NAME}.${p}.${tag} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT}
                           ENVIRONMENT "LC_ALL=${loc}")
    endforeach()
    set(i 0)
    foreach(tz ${T_TIMEZONES})
      math(EXPR i "${i} + 1")
      add_test(NAME ${T_NAME}.${p}.tz${i}
               COMMAND bash ${WINETEST_SH} run ${WINETEST_STATE} ${p} ${T_NAME}.${p}.tz${i} $<TARGET_FILE:${T_NAME}> ${T_ARGS})
      set_tests_properties(${T_NAME}.${p}.tz${i} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT}
                           ENVIRONMENT "TZ=${tz}")
    endforeach()
  endforeach()
endfunction()
