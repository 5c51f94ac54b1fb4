# CPU time and wake-ups of a host while the processing dialog waits 30 s for its next poll:
#   build/bin/polling_bench
add_executable(polling_bench ${CMAKE_CURRENT_LIST_DIR}/polling_bench.cpp)
target_link_libraries(polling_bench PRIVATE quendel_core Qt6::Widgets)
