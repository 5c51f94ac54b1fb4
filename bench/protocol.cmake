# Building a PutReq from a request-data file and reading a GetReq answer, in the process, against
# xsltproc running the same transformations as separate programs.
#   build/bin/protocol_bench
add_executable(protocol_bench ${CMAKE_CURRENT_LIST_DIR}/protocol_bench.cpp)
target_link_libraries(protocol_bench PRIVATE quendel_net benchmark::benchmark)
