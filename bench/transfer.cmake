# One HTTPS exchange (HttpsConnect) against libcurl with the same options in the same process,
# both against the MSS simulator program:
#   build/bin/transfer_bench
add_executable(transfer_bench ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp)
target_link_libraries(transfer_bench PRIVATE quendel_net CURL::libcurl OpenSSL::SSL)
add_dependencies(transfer_bench mss-simulator)
