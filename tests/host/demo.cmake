# rahost --demo: the embedded MSS simulator and runs through the host window against it.
if(TARGET rahost_lib AND TARGET quendel AND TARGET mss_simulator AND TARGET ostrel_core)
  quendel_add_qttest(host_demo
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DemoTest.cpp
    LIBS rahost_lib ostrel_core
    LABELS host)
  target_compile_definitions(host_demo PRIVATE RAHOST_PROGRAM_PATH="$<TARGET_FILE:rahost>")
  add_dependencies(host_demo quendel rahost)
endif()
