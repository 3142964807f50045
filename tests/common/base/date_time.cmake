# The local-time tests once more in two fixed zones. Wine takes the zone from
# the TZ variable of the process that starts the program (not from the
# wineserver, and not from a Windows parent's environment), so the variable
# is set on the harness.
foreach(run "win64;Europe/Berlin;berlin" "win32;America/New_York;new_york")
  list(GET run 0 prefix)
  list(GET run 1 zone)
  list(GET run 2 tag)
  set(name common.base.date_time_test.${prefix}.${tag})
  add_test(NAME ${name}
           COMMAND bash ${WINETEST_SH} run ${WINETEST_STATE} ${prefix} ${name}
                   $<TARGET_FILE:common.base.date_time_test>)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
                       ENVIRONMENT "TZ=${zone}")
endforeach()
