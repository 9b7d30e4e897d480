# tv_pictures(TARGET rc_file PICTURES a.pic b.pic ...)
#   Turns each picture source (text art, see tools/art/mkpicture.py) into a
#   .bmp, .ico or .cur file (by its first line) in <binary dir>/pictures,
#   named like the source, and lets the target's resource script include
#   them as "pictures/NAME.EXT".
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(tv_pictures target rc_file)
  cmake_parse_arguments(P "" "" "PICTURES" ${ARGN})
  set(outputs)
  foreach(pic IN LISTS P_PICTURES)
    get_filename_component(abs ${pic} ABSOLUTE)
    get_filename_component(name ${pic} NAME_WE)
    file(STRINGS ${abs} first REGEX "^(bitmap|icon|cursor) " LIMIT_COUNT 1)
    if(first MATCHES "^icon ")
      set(ext ico)
    elseif(first MATCHES "^cursor ")
      set(ext cur)
    else()
      set(ext bmp)
    endif()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/pictures/${name}.${ext})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/pictures
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/art/mkpicture.py ${abs} ${out}
      DEPENDS ${abs} ${CMAKE_SOURCE_DIR}/tools/art/mkpicture.py
      COMMENT "Drawing ${name}.${ext}")
    list(APPEND outputs ${out})
  endforeach()
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${outputs}")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
