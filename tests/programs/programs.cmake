# The programs as their users meet them on a command line: --help and --version without a
# display, the options of --help against those of the manual page, and the one line and exit
# code of a program that needs a display and finds none.
if(TARGET rahost AND TARGET ostrel AND TARGET mss-simulator)
  quendel_add_qttest(programs_help_and_manuals
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProgramsTest.cpp
    LIBS Qt6::Core
    LABELS programs)
  target_compile_definitions(programs_help_and_manuals PRIVATE
    RAHOST_PROGRAM="$<TARGET_FILE:rahost>"
    OSTREL_PROGRAM="$<TARGET_FILE:ostrel>"
    SIMULATOR_PROGRAM="$<TARGET_FILE:mss-simulator>")
  add_dependencies(programs_help_and_manuals rahost ostrel mss-simulator)
endif()
