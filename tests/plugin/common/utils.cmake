# Text, file and process helpers of the plug-in (plugin/common/*Utils.cpp). Compiled in directly:
# they need only platform/, not the rest of the plug-in.
quendel_add_gtest(plugin_utils_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/UtilsTest.cpp
    ${PROJECT_SOURCE_DIR}/plugin/common/FileUtils.cpp
    ${PROJECT_SOURCE_DIR}/plugin/common/ProcessUtils.cpp
    ${PROJECT_SOURCE_DIR}/plugin/common/TextUtils.cpp
  LIBS qplatform)
add_dependencies(plugin_utils_test platform_probe)
target_compile_definitions(plugin_utils_test PRIVATE PLATFORM_PROBE_PATH="$<TARGET_FILE:platform_probe>")
