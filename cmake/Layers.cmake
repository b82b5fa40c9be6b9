# cinedex_export_headers(<target> <scope>)
#
# Makes the current folder's headers includable by their path from the root, for <target> and whatever
# links to it. The root itself is on nobody's include path: each folder gets a tree that holds just a link
# to it, so including a folder that one does not depend on fails to compile.
function(cinedex_export_headers target scope)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(tree "${PROJECT_BINARY_DIR}/layers/${target}")
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY "${tree}/${parent}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${tree}/${folder}" SYMBOLIC)
    target_include_directories(${target} ${scope} "$<BUILD_INTERFACE:${tree}>")
endfunction()

# cinedex_add_layer(<target> <targets it may include from>...)
function(cinedex_add_layer target)
    add_library(${target} STATIC)
    cinedex_export_headers(${target} PUBLIC)
    target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()
