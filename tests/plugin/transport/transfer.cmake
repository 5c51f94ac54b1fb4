# The HTTPS transfer (TInetTransfer, HttpsConnect) and its connection errors: the mapping,
# masking and time limits without network, and the exchanges against the MSS simulator over TLS
# on loopback. The Qt side of an exchange (dialogs, event-loop driver) is tested in ui/.
quendel_add_gtest(plugin_transfer_errors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ConnectionErrorsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TransferWatchTest.cpp
  LIBS quendel_net
  LABELS transport)

quendel_add_gtest(plugin_exchange_engine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ExchangeEngineTest.cpp
  LIBS quendel_net
  LABELS transport)

quendel_add_gtest(plugin_transfer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ExchangeSessionTest.cpp
  LIBS quendel_net mss_simulator
  LABELS transport)

# With every allocation above a few MiB failing (tests/support/AllocationLimit.cpp replaces the
# allocation functions of this program only).
quendel_add_gtest(plugin_transfer_memory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferMemoryTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../../support/AllocationLimit.cpp
  LIBS quendel_net mss_simulator
  LABELS transport)
