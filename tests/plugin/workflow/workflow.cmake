# The activation workflow: the request-number and processing dialogs on their own, and the
# activation and reactivation runs end to end against the MSS simulator over TLS.
quendel_add_qttest(workflow_request_number_dialog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RequestNumberDialogTest.cpp
  LIBS quendel_core
  LABELS workflow)
