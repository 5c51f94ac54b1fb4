# libFuzzer target over the check of the server's PKCS#10 request. Built as the answer fuzzer
# (protocol.cmake), in the same build directory:
#
#   cmake --build build-fuzz --target pkcs10_check_fuzzer
#   build-fuzz/fuzz/pkcs10_check_fuzzer -dict=tests/fuzz/pkcs10.dict -max_total_time=300 \
#       CORPUS_DIR tests/fuzz/pkcs10-corpus
if(QUENDEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(pkcs10_check_fuzzer ${CMAKE_CURRENT_LIST_DIR}/pkcs10_check_fuzzer.cpp)
  target_link_libraries(pkcs10_check_fuzzer PRIVATE quendel_net)
  target_compile_options(pkcs10_check_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(pkcs10_check_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(pkcs10_check_fuzzer PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
