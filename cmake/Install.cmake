# What `cmake --install` puts under the prefix: the programs and tools, the compression engine
# (static and shared, its header, a pkg-config file and a CMake package), and the man pages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The six programs, the engine's host harness, and the tools.
set(KARSEL_INSTALLED_PROGRAMS newmuks mpbuild outlinst scalinst setup instx wrpsave
    fnxdump gcodump mkgco mkmenu mkpkg mkrecords mkskf rscdump runjob skfdump wrpdump)
foreach(program ${KARSEL_INSTALLED_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(TARGETS wrpcodec_static wrpcodec_shared EXPORT wrpcodecTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/wrpcodec/wrpcodec.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# find_package(wrpcodec): wrpcodec::wrpcodec is the shared library, wrpcodec::wrpcodec_static
# the static one. Both files find everything relative to where they are installed.
set(wrpcodec_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/wrpcodec)
install(EXPORT wrpcodecTargets NAMESPACE wrpcodec:: DESTINATION ${wrpcodec_cmakedir})
file(WRITE ${CMAKE_BINARY_DIR}/package/wrpcodecConfig.cmake
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/wrpcodecTargets.cmake\")\n")
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/wrpcodecConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/wrpcodecConfig.cmake
              ${CMAKE_BINARY_DIR}/package/wrpcodecConfigVersion.cmake
        DESTINATION ${wrpcodec_cmakedir})

# pkg-config: the prefix is worked out from the file's own place, so `cmake --install --prefix`
# may put it anywhere.
file(RELATIVE_PATH wrpcodec_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wrpcodec.pc.in ${CMAKE_BINARY_DIR}/package/wrpcodec.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/wrpcodec.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Man pages (man/), with the build's version: section 1 for every program, 3 for the engine's C
# interface (and one short page per function that points to it), 7 for the host mapping.
file(GLOB karsel_man_pages ${CMAKE_SOURCE_DIR}/man/*.[137])
foreach(page ${karsel_man_pages})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  configure_file(${page} ${CMAKE_BINARY_DIR}/man/man${section}/${name} @ONLY)
endforeach()
foreach(function wrp_engine_size wrp_engine_alignment wrp_engine_init wrp_call wrp_error_flag wrp_status
                 wrp_read_worksheet)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/man/man3/${function}.3 CONTENT ".so man3/wrpcodec.3\n")
endforeach()
install(DIRECTORY ${CMAKE_BINARY_DIR}/man/ DESTINATION ${CMAKE_INSTALL_MANDIR})
