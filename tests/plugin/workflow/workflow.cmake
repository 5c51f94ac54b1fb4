# The activation workflow: the request-number and processing dialogs on their own, and the
# activation and reactivation runs end to end against the MSS simulator over TLS (the exchanges'
# time limits, stops and responsiveness in a file of their own).
quendel_add_qttest(workflow_request_number_dialog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RequestNumberDialogTest.cpp
  LIBS quendel_core
  LABELS workflow)

# Every text of both dialogs within its control, in each plug-in language.
quendel_add_qttest(workflow_dialog_fit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialogFitTest.cpp
  LIBS quendel_core
  LABELS workflow)
target_include_directories(workflow_dialog_fit PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

quendel_add_qttest(workflow_processing_dialog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProcessingDialogTest.cpp
  LIBS quendel_core
  LABELS workflow)

# A stand-in for the form program: records its arguments and leaves the request data the test
# chose (tests/plugin/workflow/FakeFormProgram.cpp).
add_executable(workflow_fake_form ${CMAKE_CURRENT_LIST_DIR}/FakeFormProgram.cpp)
set_target_properties(workflow_fake_form PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC OFF)

foreach(flow activation reactivation exchanges)
  if(flow STREQUAL "activation")
    set(_source ActivationFlowTest.cpp)
  elseif(flow STREQUAL "reactivation")
    set(_source ReactivationFlowTest.cpp)
  else()
    # With the allocation limit of tests/support (this program's allocation functions).
    set(_source ExchangeFlowTest.cpp ../../support/AllocationLimit.cpp)
  endif()
  list(TRANSFORM _source PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
  quendel_add_qttest(workflow_${flow}
    SOURCES ${_source} ${CMAKE_CURRENT_LIST_DIR}/WorkflowFixture.cpp
    LIBS quendel_core mss_simulator
    LABELS workflow)
  target_include_directories(workflow_${flow} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  add_dependencies(workflow_${flow} workflow_fake_form)
endforeach()

quendel_add_gtest(workflow_form_program
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FormProgramTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RequestDataFileTest.cpp
  LIBS quendel_core
  LABELS workflow)

quendel_add_gtest(workflow_polling_session
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PollingSessionTest.cpp
  LIBS quendel_core
  LABELS workflow)

# What the processing dialog tells a screen reader needs Qt's accessibility on: an X server, a
# private session bus with the accessibility bus started on it (dbus-send asks for its address),
# and Qt told to connect to it.
find_program(XVFB_RUN xvfb-run)
find_program(DBUS_RUN_SESSION dbus-run-session)
find_program(DBUS_SEND dbus-send)
if(XVFB_RUN AND DBUS_RUN_SESSION AND DBUS_SEND)
  add_test(NAME workflow_processing_dialog_x11
    COMMAND ${XVFB_RUN} -a ${DBUS_RUN_SESSION} -- sh -c
            "\"$1\" --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null && exec \"$2\" stateChangesAreTold"
            sh ${DBUS_SEND} $<TARGET_FILE:workflow_processing_dialog>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(workflow_processing_dialog_x11 PROPERTIES
    LABELS "gui;workflow;x11" TIMEOUT 300
    ENVIRONMENT "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1;${QUENDEL_X11_TEST_ENV}")
else()
  message(WARNING "xvfb-run, dbus-run-session or dbus-send is missing: "
                  "workflow_processing_dialog_x11 is not run")
endif()
