# How long the GUI thread stalls while the plug-in exchanges with a server whose every TLS
# handshake is costly (finite-field Diffie-Hellman in a 10000-bit group):
#   build/bin/gui_stall_bench [rounds]
add_executable(gui_stall_bench ${CMAKE_CURRENT_LIST_DIR}/gui_stall_bench.cpp)
target_link_libraries(gui_stall_bench PRIVATE quendel_core Qt6::Widgets CURL::libcurl)
target_compile_definitions(gui_stall_bench PRIVATE
  QUENDEL_HOSTILE_DH_PARAMS="${PROJECT_SOURCE_DIR}/tests/data/transport/dh10000.pem")
add_dependencies(gui_stall_bench mss-simulator)
