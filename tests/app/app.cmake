# The painter and the dialog template are tested before the installer
# program exists: their sources go straight into the test program.
target_sources(app.picture_painter_test PRIVATE
  ${CMAKE_SOURCE_DIR}/app/picture_painter.cpp ${CMAKE_SOURCE_DIR}/app/dialog.rc)

# Solid pictures of the sizes the fitting rules tell apart, as BMP and PNG,
# and two files whose names lie about their format. (This file is read
# before tests/compat/compat.cmake, so it finds the converter itself.)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(_img ${CMAKE_BINARY_DIR}/tests/app/pictures)
set(_outs)
foreach(size 100x50 640x100 200x100 320x70 50x200)
  foreach(ext bmp png)
    if(ext STREQUAL bmp)
      set(out BMP3:${_img}/p${size}.bmp)
    else()
      set(out PNG24:${_img}/p${size}.png)
    endif()
    add_custom_command(OUTPUT ${_img}/p${size}.${ext}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_img}
      COMMAND ${IMAGEMAGICK_CONVERT} -size ${size} "xc:#0080ff" -type TrueColor ${out}
      VERBATIM)
    list(APPEND _outs ${_img}/p${size}.${ext})
  endforeach()
endforeach()
add_custom_command(OUTPUT ${_img}/png_inside.bmp ${_img}/bmp_inside.png ${_img}/upper.PnG
  COMMAND ${CMAKE_COMMAND} -E copy ${_img}/p100x50.png ${_img}/png_inside.bmp
  COMMAND ${CMAKE_COMMAND} -E copy ${_img}/p100x50.bmp ${_img}/bmp_inside.png
  COMMAND ${CMAKE_COMMAND} -E copy ${_img}/p100x50.png ${_img}/upper.PnG
  DEPENDS ${_img}/p100x50.png ${_img}/p100x50.bmp)
list(APPEND _outs ${_img}/png_inside.bmp ${_img}/bmp_inside.png ${_img}/upper.PnG)
add_custom_target(app_pictures DEPENDS ${_outs})
