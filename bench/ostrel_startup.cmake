# Start-up of the form program against headless Chromium and a bare QWebEngineView on the same
# page, in one run; the ratios and the memory goal are printed at the end.
#   build/bin/ostrel_startup_bench
if(TARGET ostrel)
  add_executable(ostrel_bare_view ${CMAKE_CURRENT_LIST_DIR}/ostrel_bare_view.cpp)
  target_link_libraries(ostrel_bare_view PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)

  add_executable(ostrel_startup_bench ${CMAKE_CURRENT_LIST_DIR}/ostrel_startup_bench.cpp)
  target_link_libraries(ostrel_startup_bench PRIVATE ostrel_pages Qt6::Core benchmark::benchmark)
  add_dependencies(ostrel_startup_bench ostrel ostrel_bare_view)
endif()
