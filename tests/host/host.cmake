# rahost: the window and the command-line mode in the test's own process (with the real plug-in
# and a stand-in plug-in that can return every result), and the program itself.
add_library(rahost_fake_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/FakePlugin.cpp)
set_target_properties(rahost_fake_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

if(TARGET rahost_lib AND TARGET quendel)
  quendel_add_qttest(host_rahost
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RahostTest.cpp
    LIBS rahost_lib
    LABELS host)
  target_include_directories(host_rahost PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(host_rahost PRIVATE
    RAHOST_FAKE_PLUGIN_PATH="$<TARGET_FILE:rahost_fake_plugin>"
    RAHOST_PROGRAM_PATH="$<TARGET_FILE:rahost>")
  add_dependencies(host_rahost quendel rahost rahost_fake_plugin)
endif()

# rahost's connection check window, against the MSS simulator.
if(TARGET rahost_lib)
  quendel_add_qttest(host_check_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckWindowTest.cpp
    LIBS rahost_lib
    LABELS host)
endif()
