# platform/: display check, encodings, last error, INI reader, process start, files, random bytes, module path.
add_executable(platform_probe ${CMAKE_CURRENT_LIST_DIR}/ProbeMain.cpp)
set_target_properties(platform_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC OFF)

quendel_add_gtest(platform_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DisplayCheckTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EncodingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LastErrorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProfileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RandomModuleTest.cpp
  LIBS qplatform)
add_dependencies(platform_tests platform_probe)
target_compile_definitions(platform_tests PRIVATE PLATFORM_PROBE_PATH="$<TARGET_FILE:platform_probe>")
