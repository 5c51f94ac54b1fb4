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
