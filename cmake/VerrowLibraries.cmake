# How the project's libraries are built and which headers each one shows to the code that links it.

# Shared in the Debug build, where every test executable would otherwise carry its own copy of the libraries it
# links; static where the program is shipped.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(verrow_shared_default ON)
else()
    set(verrow_shared_default OFF)
endif()
option(VERROW_SHARED_LIBRARIES "Build the project's libraries as shared libraries" ${verrow_shared_default})
if(VERROW_SHARED_LIBRARIES)
    set(VERROW_LIBRARY_TYPE SHARED)
else()
    set(VERROW_LIBRARY_TYPE STATIC)
endif()

# verrow_expose_headers(<target> BASE <directory> PATHS <paths…>)
# The target's include directory holds links to the given files and folders under BASE, and nothing else, so that
# code linking the target finds its headers by their usual path ("QuilletKit/Platform/Degradation.h") and does not
# find the headers of a library it does not link.
function(verrow_expose_headers target)
    cmake_parse_arguments(ARG "" "BASE" "PATHS" ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    foreach(path ${ARG_PATHS})
        get_filename_component(parent ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${ARG_BASE}/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# verrow_add_library(<name> [INCLUDES <paths under Sources/…>] [LINKS <targets…>])
# A library of the project with an alias Verrow::<name>. A shared one must link everything it uses, so that its
# links list its dependencies.
function(verrow_add_library name)
    cmake_parse_arguments(ARG "" "" "INCLUDES;LINKS" ${ARGN})
    add_library(${name} ${VERROW_LIBRARY_TYPE})
    add_library(Verrow::${name} ALIAS ${name})
    # Lets a part that holds only interface headers so far build as an empty library.
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    if(VERROW_LIBRARY_TYPE STREQUAL "SHARED")
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    verrow_expose_headers(${name} BASE ${PROJECT_SOURCE_DIR}/Sources PATHS ${ARG_INCLUDES})
endfunction()
