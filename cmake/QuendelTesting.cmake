# Test helpers. Every test is run by CTest; GUI-capable tests run offscreen.
#
#   quendel_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
#   quendel_add_qttest(NAME SOURCES a.cpp LIBS ... [LABELS l])   # Qt Test, offscreen
#   quendel_add_fuzzer(NAME SOURCES a.cpp LIBS ...)               # libFuzzer, QUENDEL_FUZZ only
include(GoogleTest)

set(QUENDEL_GUI_TEST_ENV
  QT_QPA_PLATFORM=offscreen
  QTWEBENGINE_DISABLE_SANDBOX=1
  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox"
  QT_QUICK_BACKEND=software)
# Tests that run under a real X server (xvfb-run): the same, drawing on X11.
set(QUENDEL_X11_TEST_ENV ${QUENDEL_GUI_TEST_ENV})
list(FILTER QUENDEL_X11_TEST_ENV EXCLUDE REGEX "^QT_QPA_PLATFORM=")
list(PREPEND QUENDEL_X11_TEST_ENV QT_QPA_PLATFORM=xcb)

function(quendel_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    TEST_LIST ${name}_TESTS
    DISCOVERY_TIMEOUT 60)
  # List-valued properties do not survive gtest_discover_tests' argument passing, so the labels
  # and the environment are set on the discovered tests by a script that CTest reads after them.
  set(labels unit ${T_LABELS})
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_props.cmake)
  file(WRITE ${props_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
    "    LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"${QUENDEL_GUI_TEST_ENV}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()

function(quendel_add_qttest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES LABELS "gui;${T_LABELS}" ENVIRONMENT "${QUENDEL_GUI_TEST_ENV}"
    TIMEOUT 300)
endfunction()

# A libFuzzer target in <build>/fuzz, with the address and undefined-behaviour sanitizers. Only
# with QUENDEL_FUZZ and clang; not run by CTest (see tests/fuzz/*.cmake for how to run them).
function(quendel_add_fuzzer name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QUENDEL_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "QUENDEL_FUZZ needs clang; ${name} is not built")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
