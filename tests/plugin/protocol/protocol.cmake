# The protocol messages: request documents, answer checks, the RA request and its data file.
quendel_add_gtest(protocol_messages_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AnswersTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Pkcs10CheckTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RequestsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PutReqTextPathTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlTree.cpp
  LIBS quendel_net LibXml2::LibXml2
  LABELS protocol)

# TRaMssClient against the MSS simulator over TLS on loopback.
quendel_add_gtest(protocol_client_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ClientTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XmlTree.cpp
  LIBS quendel_net mss_simulator LibXml2::LibXml2
  LABELS protocol)
