# libFuzzer target over the INI reader: arbitrary bytes as a configuration file. Built as the
# answer fuzzer (protocol.cmake), in the same build directory:
#
#   cmake --build build-fuzz --target profile_fuzzer
#   build-fuzz/fuzz/profile_fuzzer -dict=tests/fuzz/profile.dict -max_total_time=300 \
#       CORPUS_DIR tests/fuzz/profile-corpus
if(QUENDEL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(profile_fuzzer ${CMAKE_CURRENT_LIST_DIR}/profile_fuzzer.cpp)
  target_link_libraries(profile_fuzzer PRIVATE qplatform)
  target_compile_options(profile_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(profile_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(profile_fuzzer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
