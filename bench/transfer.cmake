# HTTPS exchanges as the plug-in makes them (fresh, CA file of 1 and of ~145 certificates, and a
# poll on a kept connection) against plain libcurl with the same options in the same process,
# both against the MSS simulator program:
#   build/bin/transfer_bench
add_executable(transfer_bench ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp)
target_link_libraries(transfer_bench PRIVATE quendel_core Qt6::Widgets CURL::libcurl OpenSSL::SSL)
add_dependencies(transfer_bench mss-simulator)
