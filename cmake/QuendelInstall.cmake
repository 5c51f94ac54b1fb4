# Install rules (GNUInstallDirs) for the targets the folders define, referred to by name:
#
#   bin/                                rahost, ostrel, mss-simulator, quendel-check
#   lib/<multiarch>/quendel/            libquendel.so, loaded by hosts with dlopen
#   include/quendel/ra_plugin.h         the public host interface
#   lib/<multiarch>/pkgconfig/          quendel.pc (variables plugin and formprogramdir)
#   lib/<multiarch>/cmake/quendel/      find_package(quendel): quendel::headers,
#                                       QUENDEL_PLUGIN_PATH, QUENDEL_FORM_PROGRAM_DIR
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1
#   share/doc/<package>/examples/       sample configurations, the minimal host
#
# The documentation goes into one folder per Debian package (quendel, quendel-host,
# quendel-dev), so that an installation from source and the packages look alike.
include(CMakePackageConfigHelpers)

set(QUENDEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quendel)
set(QUENDEL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc)

# Programs and the plug-in. The plug-in is a module for dlopen, not a library to link against:
# it has no version link and no place on the linker's path.
install(TARGETS rahost ostrel mss-simulator quendel-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quendel LIBRARY DESTINATION ${QUENDEL_INSTALL_PLUGINDIR})

# The public header and the package files that describe it.
install(FILES ${PROJECT_SOURCE_DIR}/include/quendel/ra_plugin.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quendel)
install(TARGETS quendel_headers EXPORT quendelTargets)
install(EXPORT quendelTargets NAMESPACE quendel:: DESTINATION ${QUENDEL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/quendelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install/quendelConfig.cmake
  INSTALL_DESTINATION ${QUENDEL_CMAKE_DIR}
  PATH_VARS QUENDEL_INSTALL_PLUGINDIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/install/quendelConfigVersion.cmake
  VERSION ${QUENDEL_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/install/quendelConfig.cmake
  ${PROJECT_BINARY_DIR}/install/quendelConfigVersion.cmake
  DESTINATION ${QUENDEL_CMAKE_DIR})
# pkg-config: plain absolute paths of the prefix the files are installed into, which is known
# only when they are (cmake --install --prefix), so the prefix is filled in then.
set(QUENDEL_PC_PREFIX "@QUENDEL_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/quendel.pc.in ${PROJECT_BINARY_DIR}/install/quendel.pc.in
  @ONLY)
install(CODE "
  get_filename_component(QUENDEL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  configure_file(\"${PROJECT_BINARY_DIR}/install/quendel.pc.in\"
    \"${PROJECT_BINARY_DIR}/install/quendel.pc\" @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/install/quendel.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Desktop integration: entries, icons in the hicolor theme, the AppStream description.
install(FILES ${PROJECT_SOURCE_DIR}/host/org.quendel.rahost.desktop
  ${PROJECT_SOURCE_DIR}/form/org.quendel.ostrel.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/host/org.quendel.rahost.svg
  ${PROJECT_SOURCE_DIR}/form/org.quendel.ostrel.svg
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
# The pixel-exact window icon for the size it was drawn for; every other size scales the SVG.
install(FILES ${PROJECT_SOURCE_DIR}/form/res/ostrel.png
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/32x32/apps
  RENAME org.quendel.ostrel.png)
install(FILES ${PROJECT_SOURCE_DIR}/host/org.quendel.rahost.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Manual pages: scdoc sources beside the programs, turned into roff here.
set(QUENDEL_MANPAGES AUTO CACHE STRING
  "Build the manual pages with scdoc: ON, OFF, or AUTO (when scdoc is found)")
if(QUENDEL_MANPAGES)
  find_program(SCDOC_PROGRAM scdoc)
  if(NOT SCDOC_PROGRAM AND QUENDEL_MANPAGES STREQUAL "AUTO")
    message(WARNING "scdoc not found: no manual pages (install scdoc, see scripts/deps.sh)")
  elseif(NOT SCDOC_PROGRAM)
    message(FATAL_ERROR "QUENDEL_MANPAGES is ON but scdoc is not found")
  else()
    set(pages)
    foreach(source host/rahost.1.scd form/ostrel.1.scd tools/mss-simulator/mss-simulator.1.scd
        check/quendel-check.1.scd)
      get_filename_component(page ${source} NAME_WLE)
      add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}
        COMMAND sh -c "\"$0\" < \"$1\" > \"$2\"" ${SCDOC_PROGRAM} ${PROJECT_SOURCE_DIR}/${source}
          ${PROJECT_BINARY_DIR}/man/${page}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        COMMENT "Manual page ${page}"
        VERBATIM)
      list(APPEND pages ${PROJECT_BINARY_DIR}/man/${page})
    endforeach()
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
    add_custom_target(manpages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# Documentation and samples, one folder per package.
install(FILES ${PROJECT_SOURCE_DIR}/docs/README.admin.md
  DESTINATION ${QUENDEL_DOC_DIR}/quendel RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/form/sample/ostrel.xml
  DESTINATION ${QUENDEL_DOC_DIR}/quendel/examples)
install(FILES ${PROJECT_SOURCE_DIR}/host/sample/rahost.cfg
  DESTINATION ${QUENDEL_DOC_DIR}/quendel-host/examples)
install(FILES ${PROJECT_SOURCE_DIR}/examples/minimal-host.cpp
  ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
  DESTINATION ${QUENDEL_DOC_DIR}/quendel-dev/examples)
