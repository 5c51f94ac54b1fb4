# What a screen reader finds in ostrel and rahost over AT-SPI: the programs run with Qt's
# accessibility on, under a private session bus (dbus-run-session) and an X server (xvfb-run),
# and a Python script reads their accessible trees as assistive technology does (GObject
# introspection of libatspi: gir1.2-atspi-2.0, python3-gi; the bus itself: at-spi2-core).
if(TARGET ostrel AND TARGET rahost AND TARGET quendel)
  find_program(DBUS_RUN_SESSION dbus-run-session)
  find_program(XVFB_RUN xvfb-run)
  if(NOT DBUS_RUN_SESSION OR NOT XVFB_RUN)
    message(WARNING "dbus-run-session or xvfb-run is missing (scripts/packages-test.txt): "
                    "access_atspi_tree is not run")
    return()
  endif()
  # The session bus inside the X server's run: the accessibility services it starts reach the X
  # server too (the keys a screen reader sends go through it).
  add_test(NAME access_atspi_tree
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${DBUS_RUN_SESSION} --
            /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/atspi_tree_test.py
            $<TARGET_FILE:ostrel> $<TARGET_FILE:rahost> $<TARGET_FILE:quendel>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(access_atspi_tree PROPERTIES
    LABELS "gui;webengine;x11;access" ENVIRONMENT "${QUENDEL_X11_TEST_ENV}" TIMEOUT 300)
endif()
