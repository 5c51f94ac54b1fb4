# Sources listed by name, folder by folder:
#
#   quendel_folder_sources(VAR folder a.cpp b.cpp ...)
#
# sets VAR to the named files of <current source dir>/<folder>/. A folder that is not there fails
# the configure step, so that a moved or lost folder is never built around in silence.
function(quendel_folder_sources variable folder)
  set(directory ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  if(NOT IS_DIRECTORY ${directory})
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${directory})
    message(FATAL_ERROR "${shown}/ is missing")
  endif()
  set(files "")
  foreach(name IN LISTS ARGN)
    list(APPEND files ${directory}/${name})
  endforeach()
  set(${variable} ${files} PARENT_SCOPE)
endfunction()
