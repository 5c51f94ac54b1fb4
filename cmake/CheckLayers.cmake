# Fails when a source file reaches a folder that it must not see:
#  - the plug-in's floors look only down or sideways, by folder:
#      interface > workflow > ui > protocol > transport > common
#    and every folder of plugin/ is one of them;
#  - the floors below ui (common/, transport/, protocol/) neither include a Qt header nor declare
#    a Qt class, so quendel_net stays free of Qt;
#  - platform/ and xml/ see neither deliverable, platform/ does not see xml/, and the two
#    deliverables do not see each other.
# Run with: cmake -DROOT=<repository> -P CheckLayers.cmake
set(floors common transport protocol ui workflow interface)
list(FIND floors ui ui_floor)

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
  ${ROOT}/xml/*.h ${ROOT}/xml/*.cpp
  ${ROOT}/plugin/*.h ${ROOT}/plugin/*.cpp
  ${ROOT}/form/*.h ${ROOT}/form/*.cpp)

set(violations "")
foreach(file IN LISTS sources)
  string(REGEX MATCH "^[^/]+" top ${file})
  set(floor -1)
  if(file MATCHES "^plugin/([^/]+)/")
    list(FIND floors ${CMAKE_MATCH_1} floor)
    if(floor LESS 0)
      string(APPEND violations "  ${file}: plugin/${CMAKE_MATCH_1}/ is no floor of the plug-in\n")
    endif()
  elseif(file MATCHES "^plugin/")
    string(APPEND violations "  ${file}: outside every floor of the plug-in\n")
  endif()
  set(below_ui FALSE)
  if(floor GREATER_EQUAL 0 AND floor LESS ui_floor)
    set(below_ui TRUE)
  endif()

  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" target "${line}")
    set(bad "")
    if(target MATCHES "^plugin/([^/]+)/")
      list(FIND floors ${CMAKE_MATCH_1} target_floor)
      if(NOT top STREQUAL "plugin")
        set(bad "outside the plug-in")
      elseif(floor GREATER_EQUAL 0 AND target_floor GREATER floor)
        set(bad "a floor above")
      endif()
    elseif(target MATCHES "^form/" AND NOT top STREQUAL "form")
      set(bad "the form program from outside it")
    elseif(below_ui AND target MATCHES "^Q[A-Za-z]*(/|$)")
      set(bad "Qt below the ui floor")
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

  # A declared Qt class ("class QDialog;") brings Qt into a floor as surely as its header does.
  if(below_ui)
    file(STRINGS ${ROOT}/${file} declarations
      REGEX "(^|[^A-Za-z0-9_])(class|struct)[ \t]+Q[A-Z][A-Za-z0-9_]*[ \t]*;|QT_FORWARD_DECLARE")
    foreach(line IN LISTS declarations)
      string(STRIP "${line}" line)
      string(APPEND violations "  ${file}: declares \"${line}\" (Qt below the ui floor)\n")
    endforeach()
  endif()
endforeach()

list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found under ${ROOT}")
endif()
if(violations)
  message(FATAL_ERROR "Sources against the layers:\n${violations}")
endif()
message(STATUS "${count} files checked, every include looks down and no Qt is below the ui floor")
