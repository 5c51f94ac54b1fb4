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

  # The pages as the program shows them, checked by axe-core. axe-core comes from the npm
  # registry: npm ci installs the version of tests/form/axe/package-lock.json into the build tree.
  set(_axe_source ${CMAKE_CURRENT_LIST_DIR}/axe)
  set(_axe_dir ${CMAKE_BINARY_DIR}/axe)
  find_program(NPM npm)
  if(NPM)
    add_custom_command(
      OUTPUT ${_axe_dir}/npm-ci.stamp
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_axe_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${_axe_source}/package.json ${_axe_source}/package-lock.json
              ${_axe_dir}
      COMMAND ${NPM} ci --prefix ${_axe_dir} --no-audit --no-fund --loglevel=error
      COMMAND ${CMAKE_COMMAND} -E touch ${_axe_dir}/npm-ci.stamp
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      DEPENDS ${_axe_source}/package.json ${_axe_source}/package-lock.json
      COMMENT "Installing axe-core with npm ci"
      VERBATIM)
    add_custom_target(axe_core ALL DEPENDS ${_axe_dir}/npm-ci.stamp)
  else()
    message(WARNING "npm is missing (scripts/packages-test.txt): shell_page_accessibility_test "
                    "will fail for want of axe-core")
  endif()
  quendel_add_qttest(shell_page_accessibility_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/PageAccessibilityTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/shell/ShellTestSupport.h
    LIBS ostrel_shell
    LABELS webengine)
  target_compile_definitions(shell_page_accessibility_test PRIVATE
    QUENDEL_AXE_SCRIPT="${_axe_dir}/node_modules/axe-core/axe.min.js")
  if(TARGET axe_core)
    add_dependencies(shell_page_accessibility_test axe_core)
  endif()

  find_package(PkgConfig REQUIRED)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
  quendel_add_qttest(shell_frame_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell/FrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/ShellTestSupport.h
            ${CMAKE_CURRENT_LIST_DIR}/shell/X11LockKeys.cpp ${CMAKE_CURRENT_LIST_DIR}/shell/X11LockKeys.h
    LIBS ostrel_shell PkgConfig::X11
    LABELS webengine)

  # What only a real window system shows: the windows of the start of work on the screen before
  # the work, and the lock keys as the X server has them. Xvfb is the X server.
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME shell_frame_test_x11
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:shell_frame_test>
              windowsPaintedBeforeTheStartOfWork lockKeysFromTheXServer
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(shell_frame_test_x11 PROPERTIES
      LABELS "gui;webengine;x11" ENVIRONMENT "${QUENDEL_X11_TEST_ENV}" TIMEOUT 300)
  endif()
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
