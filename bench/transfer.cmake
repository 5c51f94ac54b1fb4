# One HttpsConnect exchange against the curl program posting the same bytes to the same MSS
# simulator (TLS on loopback), in one run; the ratio is printed at the end.
#   build/bin/transfer_bench
add_executable(transfer_bench ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp)
target_link_libraries(transfer_bench PRIVATE quendel_net mss_simulator benchmark::benchmark)
