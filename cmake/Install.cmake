include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(header_dir "${CMAKE_INSTALL_INCLUDEDIR}/cinedex")
set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Cinedex")

file(RELATIVE_PATH bin_to_lib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
set_target_properties(cinedex-host PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")

install(TARGETS cinedex EXPORT Cinedex INCLUDES DESTINATION "${header_dir}")
install(TARGETS cinedex-host)
install(DIRECTORY api DESTINATION "${header_dir}" FILES_MATCHING PATTERN "*.h")
install(DIRECTORY "${PROJECT_BINARY_DIR}/cinedex" DESTINATION "${CMAKE_INSTALL_LIBDIR}")

install(EXPORT Cinedex NAMESPACE Cinedex:: FILE CinedexConfig.cmake DESTINATION "${package_dir}")
write_basic_package_version_file(CinedexConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/CinedexConfigVersion.cmake" DESTINATION "${package_dir}")

# Relative to the file itself, so that `cmake --install --prefix` and moving the tree both work.
file(RELATIVE_PATH pc_to_headers "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_FULL_INCLUDEDIR}/cinedex")
configure_file("${CMAKE_CURRENT_LIST_DIR}/cinedex.pc.in" cinedex.pc @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/cinedex.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
