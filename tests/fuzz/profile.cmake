# libFuzzer target over the INI reader: arbitrary bytes as a configuration file. Built as the
# answer fuzzer (protocol.cmake), in the same build directory:
#
#   cmake --build build-fuzz --target profile_fuzzer
#   build-fuzz/fuzz/profile_fuzzer -dict=tests/fuzz/profile.dict -max_total_time=300 \
#       CORPUS_DIR tests/fuzz/profile-corpus
quendel_add_fuzzer(profile_fuzzer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProfileFuzzer.cpp
  LIBS qplatform)
