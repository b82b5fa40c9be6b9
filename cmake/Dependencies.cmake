find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(yajl REQUIRED IMPORTED_TARGET yajl>=2)
pkg_check_modules(tinyxml REQUIRED IMPORTED_TARGET tinyxml)
pkg_check_modules(fribidi REQUIRED IMPORTED_TARGET fribidi)
pkg_check_modules(pcre2 REQUIRED IMPORTED_TARGET libpcre2-8)

# Loaded at run time, so only their headers are used.
pkg_check_modules(libnfs REQUIRED libnfs)
pkg_check_modules(smbclient REQUIRED smbclient)
