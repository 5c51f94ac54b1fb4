# The connection check: its steps against the MSS simulator (and a loopback proxy) over TLS on
# loopback, and its report as text and JSON.
quendel_add_gtest(check_connection_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectionCheckTest.cpp
  LIBS quendel_check mss_simulator
  LABELS check)

quendel_add_gtest(check_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CheckProgramTest.cpp
  LIBS quendel_check mss_simulator Qt6::Core
  LABELS check)
