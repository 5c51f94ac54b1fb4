# The form program's memory (PSS of its process tree, anonymous and file-backed apart) and CPU at
# a steady state under X11, measured alone, against a default QWebEngineView and one with our
# engine set-up showing the same page:
#   build/bin/ostrel_bench
if(TARGET ostrel)
  add_executable(ostrel_bare_view ${CMAKE_CURRENT_LIST_DIR}/ostrel_bare_view.cpp
    ${PROJECT_SOURCE_DIR}/form/shell/WebEngineSetup.cpp)
  target_link_libraries(ostrel_bare_view PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)

  add_executable(ostrel_bench ${CMAKE_CURRENT_LIST_DIR}/ostrel_bench.cpp)
  target_link_libraries(ostrel_bench PRIVATE ostrel_pages Qt6::Core)
  add_dependencies(ostrel_bench ostrel ostrel_bare_view)
endif()
