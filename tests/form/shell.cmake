# Tests of the form program's shell (form/shell): the rules that need no window, and the real
# view, frame and start-up offscreen in the browser engine.
if(TARGET ostrel_shell)
  quendel_add_gtest(shell_rules_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/RulesTest.cpp
    LIBS ostrel_shell)

  quendel_add_qttest(shell_view_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/ViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/ShellTestSupport.h
    LIBS ostrel_shell
    LABELS webengine)

  quendel_add_qttest(shell_frame_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/FrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/ShellTestSupport.h
    LIBS ostrel_shell
    LABELS webengine)
endif()

# One activation across processes: the test is the host, loads libquendel.so, and drives the real
# ostrel that the plug-in starts over the DevTools protocol, against the MSS simulator.
if(TARGET ostrel AND TARGET quendel AND TARGET mss_simulator)
  quendel_add_qttest(shell_end_to_end_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/EndToEndTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell/DevToolsClient.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell/DevToolsClient.h
            ${CMAKE_CURRENT_LIST_DIR}/shell/ShellTestSupport.h
    LIBS mss_simulator txml qplatform Qt6::Widgets Qt6::Network Qt6::WebEngineCore
         OpenSSL::Crypto ${CMAKE_DL_LIBS}
    LABELS webengine end_to_end)
  add_dependencies(shell_end_to_end_test ostrel quendel)
endif()
