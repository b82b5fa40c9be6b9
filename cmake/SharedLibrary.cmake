set(exports "${CMAKE_CURRENT_LIST_DIR}/exports.map")

add_library(cinedex SHARED Library.cpp)
add_library(Cinedex::cinedex ALIAS cinedex)
set_target_properties(cinedex PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS "${exports}")
target_link_libraries(cinedex
    PUBLIC $<BUILD_INTERFACE:cinedex_api>
    PRIVATE cinedex_cinedexapi cinedex_webserver cinedex_shares)
target_link_options(cinedex PRIVATE
    "LINKER:--version-script=${exports}"
    LINKER:--no-undefined
    LINKER:--undefined=GetCinedexApiInstance,--undefined=GetWebServerApiInstance)

# The loader finds libnfs under "special://apphome/system/". The link names the run-time package's file
# (libnfs.so.N), which outlasts both minor upgrades and the removal of the development package.
find_library(CINEDEX_LIBNFS nfs HINTS ${libnfs_LIBRARY_DIRS} REQUIRED)
file(REAL_PATH "${CINEDEX_LIBNFS}" libnfs_runtime)
string(REGEX REPLACE "(\\.so\\.[0-9]+)\\..*$" "\\1" libnfs_runtime "${libnfs_runtime}")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/cinedex/system")
file(CREATE_LINK "${libnfs_runtime}" "${PROJECT_BINARY_DIR}/cinedex/system/libnfs.so" SYMBOLIC)
