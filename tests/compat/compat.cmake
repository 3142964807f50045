# The compat tests' dialog template, and the pictures the image tests read,
# made by ImageMagick from pixel lists so every expected colour is known.
target_sources(compat.dialog_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dialog_test.rc)

find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
set(_img ${CMAKE_BINARY_DIR}/tests/compat/images)
set(_src ${CMAKE_CURRENT_LIST_DIR}/images)
# name | source | convert options (before the output)
set(_pictures
  "rgba.png|quad.txt|-define png:color-type=6"
  "rgba16.png|quad.txt|-depth 16 -define png:color-type=6"
  "interlaced.png|quad.txt|-interlace PNG -define png:color-type=6"
  "palette.png|quad.txt|PNG8:"
  "gray.png|gray.txt|-define png:color-type=0"
  "rgb.jpg|blocks.txt|-quality 100 -sampling-factor 1x1"
  "progressive.jpg|blocks.txt|-quality 100 -sampling-factor 1x1 -interlace JPEG"
  "gray.jpg|blocks.txt|-colorspace Gray -quality 100"
  "cmyk.jpg|blocks.txt|-colorspace CMYK -quality 100"
  "rgb24.bmp|blocks.txt|-type TrueColor BMP3:"
  "palette.bmp|blocks.txt|-type Palette BMP3:"
  "rgb32.bmp|blocks.txt|-alpha on -type TrueColorAlpha BMP:")
set(_outs)
foreach(p ${_pictures})
  string(REPLACE "|" ";" p "${p}")
  list(GET p 0 name)
  list(GET p 1 src)
  list(GET p 2 opts)
  separate_arguments(opts UNIX_COMMAND "${opts}")
  # A trailing "FMT:" option is the output's format prefix.
  set(prefix "")
  list(GET opts -1 last)
  if(last MATCHES ":$")
    set(prefix "${last}")
    list(REMOVE_AT opts -1)
  endif()
  add_custom_command(OUTPUT ${_img}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_img}
    COMMAND ${IMAGEMAGICK_CONVERT} ${_src}/${src} ${opts} ${prefix}${_img}/${name}
    DEPENDS ${_src}/${src} VERBATIM)
  list(APPEND _outs ${_img}/${name})
endforeach()
# Broken files: a PNG cut in the middle, a JPEG cut inside its picture data
# (a 256 x 256 gradient of about 3 KB), text named .png, an empty file.
add_custom_command(OUTPUT ${_img}/cut.png ${_img}/cut.jpg ${_img}/text.png ${_img}/empty.png
  COMMAND head -c 60 ${_img}/rgba.png > ${_img}/cut.png
  COMMAND ${IMAGEMAGICK_CONVERT} -size 256x256 gradient:red-blue -quality 90 ${_img}/gradient.jpg
  COMMAND head -c 1500 ${_img}/gradient.jpg > ${_img}/cut.jpg
  COMMAND ${CMAKE_COMMAND} -E echo "not a picture" > ${_img}/text.png
  COMMAND ${CMAKE_COMMAND} -E touch ${_img}/empty.png
  DEPENDS ${_img}/rgba.png ${_img}/rgb.jpg)
list(APPEND _outs ${_img}/cut.png ${_img}/cut.jpg ${_img}/text.png ${_img}/empty.png)
add_custom_target(compat_images DEPENDS ${_outs})
