# One place for what every target of the project shares.

# Rebuilds of unchanged sources, in this tree or another checkout, come from ccache where it is installed.
find_program(OVX_CCACHE ccache)
if(OVX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${OVX_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${OVX_CCACHE})
endif()

# Warnings for the project's own targets; -Werror is left to CI-style builds
# through OVX_WARNINGS_AS_ERRORS so that a new compiler cannot break a user's build.
option(OVX_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(ovx_target_defaults target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
        if(OVX_WARNINGS_AS_ERRORS)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

# Arithmetic whose bytes must be the same on every build (normals, number
# formatting) is evaluated exactly as written: no fused multiply-add.
function(ovx_exact_float target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -ffp-contract=off)
    endif()
endfunction()
