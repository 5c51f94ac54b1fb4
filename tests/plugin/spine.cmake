# The plug-in spine: catalogue, logger and error box, configuration and generators (linked
# against quendel_core), and the entry points driven through the public header with dlopen.
quendel_add_gtest(plugin_spine_unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/common/CatalogueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/common/LogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interface/ConfigTest.cpp
  LIBS quendel_core
  LABELS plugin)

if(TARGET quendel)
  quendel_add_qttest(plugin_spine_dlopen
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface/EntryPointsTest.cpp
    LIBS Qt6::Widgets ${CMAKE_DL_LIBS}
    LABELS plugin)
  add_dependencies(plugin_spine_dlopen quendel)
endif()
