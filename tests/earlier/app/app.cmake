# The earlier dialog and worker in a program of their own, with the earlier
# app sources (the application object and the program entry left out) and
# a package whose run holds until the test lets it go.
set(_earlier_dlg_sources)
foreach(f ${EARLIER_APP_SOURCES})
  get_filename_component(n ${f} NAME_WE)
  if(NOT n STREQUAL "setup_app")
    list(APPEND _earlier_dlg_sources ${f})
  endif()
endforeach()
target_sources(earlier.app.dialog_worker_test PRIVATE ${_earlier_dlg_sources} ${CMAKE_SOURCE_DIR}/app/dialog.rc)
cl_embed_package(earlier.app.dialog_worker_test ${CMAKE_CURRENT_LIST_DIR}/data/edlg_pkg NAME earlier_dlg_pkg)
