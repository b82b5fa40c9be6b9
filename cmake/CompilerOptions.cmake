set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_compile_options(-Wall -Wextra -Wformat-security -Wnon-virtual-dtor -Wno-missing-field-initializers
                    $<$<BOOL:${CINEDEX_WERROR}>:-Werror>)

if(CINEDEX_SANITIZERS)
    add_compile_options(-fsanitize=${CINEDEX_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${CINEDEX_SANITIZERS})
else()
    add_compile_options(-fstack-protector-strong -fstack-clash-protection
                        "$<$<NOT:$<CONFIG:Debug,>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A fault on one of our threads is thrown as an exception, and a "unique" symbol would keep the library
    # mapped after dlclose. GCC 12 sees overlapping copies in plain std::string code (its bug 105329).
    add_compile_options(-fnon-call-exceptions -fno-gnu-unique -Wno-restrict)
endif()
