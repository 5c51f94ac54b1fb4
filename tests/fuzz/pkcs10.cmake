# libFuzzer target over the check of the server's PKCS#10 request. Built as the answer fuzzer
# (protocol.cmake), in the same build directory:
#
#   cmake --build build-fuzz --target pkcs10_check_fuzzer
#   build-fuzz/fuzz/pkcs10_check_fuzzer -dict=tests/fuzz/pkcs10.dict -max_total_time=300 \
#       CORPUS_DIR tests/fuzz/pkcs10-corpus
quendel_add_fuzzer(pkcs10_check_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Pkcs10CheckFuzzer.cpp
  LIBS quendel_net)
