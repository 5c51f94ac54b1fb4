# The plug-in's Qt below the workflow during an exchange with the MSS simulator over TLS on
# loopback: the real credentials and certificate-warning dialogs, and the wait for the exchange
# engine in the Qt event loop.
quendel_add_qttest(plugin_transfer_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferDialogsTest.cpp
  LIBS quendel_core mss_simulator
  LABELS ui)

quendel_add_qttest(plugin_transfer_driver_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TransferDriverTest.cpp
  LIBS quendel_core mss_simulator
  LABELS ui)
