# The MSS simulator: protocol, HTTP parsing, and the server over TLS on loopback (libcurl client).
quendel_add_gtest(mss_simulator_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MssSimulatorTest.cpp
  LIBS mss_simulator CURL::libcurl LibXml2::LibXml2
  LABELS tools)

# The mss-simulator program itself (options, a run stopped by SIGTERM).
quendel_add_gtest(mss_simulator_cli_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SimulatorCliTest.cpp
  LIBS CURL::libcurl
  LABELS tools)
add_dependencies(mss_simulator_cli_test mss-simulator)
