# Support utilities of the plug-in (plugin/transport/Utils.cpp). Compiled in directly: they need
# only platform/, not the rest of the plug-in.
quendel_add_gtest(transport_utils_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/UtilsTest.cpp
    ${PROJECT_SOURCE_DIR}/plugin/transport/Utils.cpp
  LIBS qplatform)
add_dependencies(transport_utils_tests platform_probe)
target_compile_definitions(transport_utils_tests PRIVATE PLATFORM_PROBE_PATH="$<TARGET_FILE:platform_probe>")
