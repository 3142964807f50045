# The sample package's setup script, copied into the build tree where the
# script test reads it (T:\tests\setup\SampleSetupScript.xml under Wine).
configure_file(${CMAKE_SOURCE_DIR}/package/tree/PackageFiles/SetupScript.xml
               ${CMAKE_BINARY_DIR}/tests/setup/SampleSetupScript.xml COPYONLY)
