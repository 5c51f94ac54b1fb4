# Start-up of the form program against a bare QWebEngineView on the same page, offscreen and
# under X11, as tree CPU time and the PSS of all processes:
#   build/bin/ostrel_bench
if(TARGET ostrel)
  add_executable(ostrel_bare_view ${CMAKE_CURRENT_LIST_DIR}/ostrel_bare_view.cpp
    ${PROJECT_SOURCE_DIR}/form/shell/WebEngineSetup.cpp)
  target_link_libraries(ostrel_bare_view PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)

  add_executable(ostrel_bench ${CMAKE_CURRENT_LIST_DIR}/ostrel_bench.cpp)
  target_link_libraries(ostrel_bench PRIVATE ostrel_pages Qt6::Core)
  add_dependencies(ostrel_bench ostrel ostrel_bare_view)
endif()
