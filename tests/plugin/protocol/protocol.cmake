# The protocol messages: request documents, answer checks, the RA request and its data file.
quendel_add_gtest(protocol_messages_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/answers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pkcs10_check_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/requests_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/putreq_text_path_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlTree.cpp
  LIBS quendel_net LibXml2::LibXml2
  LABELS protocol)

# TRaMssClient against the MSS simulator over TLS on loopback.
quendel_add_gtest(protocol_client_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/client_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlTree.cpp
  LIBS quendel_net mss_simulator LibXml2::LibXml2
  LABELS protocol)
