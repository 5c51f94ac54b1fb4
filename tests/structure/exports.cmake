# The plug-in exports its two entry points and nothing else.
add_test(NAME structure_exports
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:quendel>
    "-DEXPORTS=RAControlDispatch;RAControlDispatchVirtual"
    -P ${PROJECT_SOURCE_DIR}/cmake/CheckExports.cmake)
set_tests_properties(structure_exports PROPERTIES LABELS structure)
