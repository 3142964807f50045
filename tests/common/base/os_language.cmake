# The system language under Wine follows LANG/LC_ALL of the program started
# from the host, so the language test runs again under a few of them, each
# in a prefix of its own (a changed locale is written to the user's
# settings, which other tests share).
foreach(lang de_DE.UTF-8 zh_TW.UTF-8 zh_CN.UTF-8)
  string(REGEX REPLACE "\\..*" "" tag "${lang}")
  add_test(NAME common.base.os_language_test.${tag}
           COMMAND env LANG=${lang} LC_ALL=${lang}
                   bash ${WINETEST_SH} run ${WINETEST_STATE} private64 common.base.os_language_test.${tag}
                   $<TARGET_FILE:common.base.os_language_test> --gtest_filter=OsGetLanguageIndex.*)
  set_tests_properties(common.base.os_language_test.${tag} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endforeach()
