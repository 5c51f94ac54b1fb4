# TXml: behaviour of both flavours, and hostile input (entity bombs, external entities, style
# sheets reaching for files or the network).
quendel_add_gtest(txml_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TXmlTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TXmlSafetyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TXmlTransformTest.cpp
  LIBS txml qplatform)
