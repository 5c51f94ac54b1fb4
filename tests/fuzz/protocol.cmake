# libFuzzer target over the three MssRaCom answer parsers. Built only with QUENDEL_FUZZ=ON and
# clang; give the libraries coverage instrumentation too, in a build directory of its own:
#
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUENDEL_FUZZ=ON -DQUENDEL_SANITIZE=ON \
#       -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link
#   cmake --build build-fuzz --target protocol_answer_fuzzer
#   build-fuzz/fuzz/protocol_answer_fuzzer -dict=tests/fuzz/protocol.dict \
#       -max_total_time=300 CORPUS_DIR tests/fuzz/protocol-corpus
quendel_add_fuzzer(protocol_answer_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProtocolAnswerFuzzer.cpp
  LIBS quendel_net)
