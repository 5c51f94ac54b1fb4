# Checks of the code's structure: includes follow the layers, no symbol is defined in two
# libraries, and the libraries below the plug-in's ui floor name no Qt type.
add_test(NAME structure_layers
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)

set(_libraries qplatform qplatform_qt txml quendel_net quendel_core ostrel_core ostrel_pages ostrel_shell
  mss_simulator rahost_lib)
set(_files "")
foreach(library IN LISTS _libraries)
  if(TARGET ${library})
    list(APPEND _files $<TARGET_FILE:${library}>)
  endif()
endforeach()
add_test(NAME structure_symbols
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DLIBRARIES=${_files}"
    "-DNO_QT=$<TARGET_FILE:quendel_net>;$<TARGET_FILE:qplatform>;$<TARGET_FILE:txml>"
    -P ${PROJECT_SOURCE_DIR}/cmake/CheckSymbols.cmake)
set_tests_properties(structure_layers structure_symbols PROPERTIES LABELS structure)
