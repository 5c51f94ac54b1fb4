# Fails when a global symbol is defined (strongly) in more than one of the project's libraries,
# so that a program linking two of them cannot break or silently take the wrong definition; and
# when one of the libraries that must stay free of Qt defines or references a symbol that names a
# Qt type (a function taking a QDialog& as much as a call into Qt).
# Run with: cmake -DNM=<nm> -DLIBRARIES=<a;b;...> -DNO_QT=<a;...> -P CheckSymbols.cmake
set(owners "")
set(duplicates "")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} --defined-only --extern-only --format=posix ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  get_filename_component(name ${library} NAME)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # "symbol type value size"; strong definitions only (text, data, bss, read-only).
    if(line MATCHES "^([^ ]+) [TDBR] ")
      set(symbol ${CMAKE_MATCH_1})
      string(MAKE_C_IDENTIFIER "${symbol}" key)
      if(DEFINED owner_${key} AND NOT owner_${key} STREQUAL name)
        string(APPEND duplicates "  ${symbol}: ${owner_${key}} and ${name}\n")
      else()
        set(owner_${key} ${name})
      endif()
    endif()
  endforeach()
endforeach()
if(duplicates)
  message(FATAL_ERROR "Symbols defined in two libraries:\n${duplicates}")
endif()

foreach(library IN LISTS NO_QT)
  # Every symbol, defined or not, demangled, so that parameter types are read as well.
  execute_process(COMMAND ${NM} --demangle --format=posix ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${library}")
  endif()
  # Qt's classes are Q + a capital + a small letter (QDialog, QWidget, QString ...); its
  # enumerations are in the namespace Qt.
  string(REGEX MATCHALL "[^\n]*[^A-Za-z0-9_:](Q[A-Z][a-z][A-Za-z0-9_]*|Qt::)[^\n]*" uses
         "\n${listing}")
  if(uses)
    list(GET uses 0 first)
    string(STRIP "${first}" first)
    message(FATAL_ERROR "${library} names a Qt type: ${first}")
  endif()
endforeach()
list(LENGTH LIBRARIES count)
message(STATUS "${count} libraries checked")
