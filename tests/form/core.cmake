# The form program's core (ostrel_core): string table, settings and command line, definition
# file, request fields, value checks, output XML, summary table, toolbar image processors.
quendel_add_gtest(form_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/StringTableTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DefinitionFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataRequestTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CheckValueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutputXmlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SummaryHtmlTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageProcessorTest.cpp
  LIBS ostrel_core
  LABELS form)
