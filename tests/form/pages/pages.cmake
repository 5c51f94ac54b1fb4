# The embedded pages: resource lookup and images without a web engine; the page scripts,
# structure and hand-over in the real engine (Qt WebEngine, offscreen).
if(TARGET ostrel_pages)
  quendel_add_qttest(test_form_pages_resources
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageResourcesTest.cpp
    LIBS ostrel_pages Qt6::Gui
    LABELS form)

  # The generated language pages against copies of the pages as they were served before.
  quendel_add_qttest(test_form_pages_reference
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PageReferenceTest.cpp
    LIBS ostrel_pages
    LABELS form)

  quendel_add_qttest(test_form_pages_engine
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/PageEngineTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/PageHarness.cpp
      ${CMAKE_CURRENT_LIST_DIR}/PageHarness.h
    LIBS ostrel_pages Qt6::Widgets Qt6::WebEngineCore Qt6::WebEngineWidgets
    LABELS form)
endif()
