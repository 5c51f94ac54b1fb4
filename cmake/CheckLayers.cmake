# Fails when a source file includes a folder that it must not see:
#  - the plug-in's floors look only down: interface > workflow > protocol > transport > common;
#  - platform/ and xml/ see neither deliverable, and the two deliverables do not see each other;
#  - quendel_net (common/, protocol/, and transport/ except its Qt*.cpp files) includes no Qt
#    header and none of the Qt files of transport/.
# Run with: cmake -DROOT=<repository> -P CheckLayers.cmake
set(floors common transport protocol workflow interface)

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
  ${ROOT}/xml/*.h ${ROOT}/xml/*.cpp
  ${ROOT}/plugin/*.h ${ROOT}/plugin/*.cpp
  ${ROOT}/form/*.h ${ROOT}/form/*.cpp)

set(violations "")
foreach(file IN LISTS sources)
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  string(REGEX MATCH "^[^/]+" top ${file})
  set(floor -1)
  if(file MATCHES "^plugin/([a-z]+)/")
    list(FIND floors ${CMAKE_MATCH_1} floor)
  endif()
  set(net_file FALSE)
  if(file MATCHES "^plugin/(common|protocol)/" OR
     (file MATCHES "^plugin/transport/" AND NOT file MATCHES "^plugin/transport/Qt"))
    set(net_file TRUE)
  endif()

  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" target "${line}")
    set(bad "")
    if(target MATCHES "^plugin/([a-z]+)/")
      list(FIND floors ${CMAKE_MATCH_1} target_floor)
      if(NOT top STREQUAL "plugin")
        set(bad "outside the plug-in")
      elseif(floor GREATER_EQUAL 0 AND target_floor GREATER floor)
        set(bad "a floor above")
      elseif(net_file AND target MATCHES "^plugin/transport/Qt")
        set(bad "Qt code of transport from below the dialogs")
      endif()
    elseif(target MATCHES "^form/" AND NOT top STREQUAL "form")
      set(bad "the form program from outside it")
    elseif(net_file AND target MATCHES "^Q[A-Za-z]*$")
      set(bad "Qt from below the dialogs")
    endif()
    if(top MATCHES "^(platform|xml)$" AND target MATCHES "^(plugin|form|host|tools)/")
      set(bad "a deliverable from a shared layer")
    endif()
    if(top STREQUAL "platform" AND target MATCHES "^xml/")
      set(bad "xml/ from platform/")
    endif()
    if(bad)
      string(APPEND violations "  ${file}: includes ${target} (${bad})\n")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${ROOT}")
endif()
if(violations)
  message(FATAL_ERROR "Includes against the layers:\n${violations}")
endif()
message(STATUS "${count} files checked, every include looks down")
