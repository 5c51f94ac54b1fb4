# libFuzzer target over the three MssRaCom answer parsers. Built only with QUENDEL_FUZZ=ON and
# clang; give the libraries coverage instrumentation too, in a build directory of its own:
#
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUENDEL_FUZZ=ON -DQUENDEL_SANITIZE=ON \
#       -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link
#   cmake --build build-fuzz --target protocol_answer_fuzzer
#   build-fuzz/fuzz/protocol_answer_fuzzer -dict=tests/fuzz/protocol.dict \
#       -max_total_time=300 CORPUS_DIR tests/fuzz/protocol-corpus
if(QUENDEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "QUENDEL_FUZZ needs clang; protocol_answer_fuzzer is not built")
  else()
    add_executable(protocol_answer_fuzzer ${CMAKE_CURRENT_LIST_DIR}/protocol_answer_fuzzer.cpp)
    target_link_libraries(protocol_answer_fuzzer PRIVATE quendel_net)
    target_compile_options(protocol_answer_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(protocol_answer_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(protocol_answer_fuzzer PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endif()
