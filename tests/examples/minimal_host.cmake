# The example host, built in the tree against this build's plug-in, lists the three generators
# and ends cleanly (exit code 0 after OP_TERM and the library's unload at exit).
#
# This file is both a test list (included by tests/CMakeLists.txt) and the script the test runs
# (cmake -P), so that the output and the exit code are checked together.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${PROGRAM} ${CONFIG} OUTPUT_VARIABLE out ERROR_VARIABLE err
    RESULT_VARIABLE code)
  set(row "[0-9]+\\.[0-9]+\t[^\n]+\n")
  if(NOT code EQUAL 0 OR NOT out MATCHES "^QUENDEL_DUMMY\t${row}QUENDEL\t${row}QUENDEL_REACTIVATON\t${row}$")
    message(FATAL_ERROR "minimal-host exited with ${code}\n${out}${err}")
  endif()
  return()
endif()

if(TARGET minimal-host)
  set(config ${CMAKE_CURRENT_BINARY_DIR}/minimal-host.cfg)
  file(WRITE ${config} "[GENERAL]\nDEF_LANGDLL_CODE=EN\n[OPTIONS]\nOPT_LOGGING=1\n")
  add_test(NAME example_minimal_host
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:minimal-host> -DCONFIG=${config}
      -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(example_minimal_host PROPERTIES
    LABELS "gui;examples" ENVIRONMENT "${QUENDEL_GUI_TEST_ENV}" TIMEOUT 120)
endif()
