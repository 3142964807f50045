# KRVA_Install_Package.exe is built of the earlier libraries alone: read
# from its file and its link map on the build machine.
add_test(NAME earlier.app.deliverable
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/deliverable_check.py $<TARGET_FILE:KRVA_Install_Package>
                 ${CMAKE_BINARY_DIR}/earlier/app/KRVA_Install_Package.map
                 ${CMAKE_SOURCE_DIR}/earlier/common/base/object_ids.h
                 ${CMAKE_SOURCE_DIR}/common/base/object_ids.h)
