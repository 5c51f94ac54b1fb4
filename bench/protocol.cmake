# The protocol messages against the XML libraries doing the same work in the same process:
#   build/bin/putreq_bench   building a PutReq from a request-data file, against libxslt
#   build/bin/getreq_bench   reading a GetReq answer, against libxml2 parsing it
add_executable(putreq_bench ${CMAKE_CURRENT_LIST_DIR}/putreq_bench.cpp)
target_link_libraries(putreq_bench PRIVATE quendel_net LibXml2::LibXml2 LibXslt::LibXslt)

add_executable(getreq_bench ${CMAKE_CURRENT_LIST_DIR}/getreq_bench.cpp)
target_link_libraries(getreq_bench PRIVATE quendel_net LibXml2::LibXml2)
