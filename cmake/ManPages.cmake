# Manual pages for the command-line programs, made from their own --help text so
# that the two cannot drift apart. help2man runs the programs, so a cross-build
# (whose programs do not run here) and a machine without help2man go without.
find_program(OVX_HELP2MAN help2man)
if(CMAKE_CROSSCOMPILING)
    message(STATUS "Cross-compiling: no manual pages")
    return()
elseif(NOT OVX_HELP2MAN)
    message(STATUS "help2man not found: no manual pages")
    return()
endif()

# ovx_add_man_page(<program> <one-line description>)
function(ovx_add_man_page program description)
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    # The version comes from the project, not from the program, so the page does not depend on how the
    # program reports it.
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${OVX_HELP2MAN} --no-info --no-discard-stderr --section=1
            --name=${description} --version-string=${PROJECT_VERSION}
            --output=${page} $<TARGET_FILE:${program}>
        DEPENDS ${program}
        COMMENT "Writing the manual page of ${program}"
        VERBATIM)
    add_custom_target(${program}_man_page ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
endfunction()

ovx_add_man_page(ovx-export "export Wavefront OBJ scenes to .ovx files through the exporter plug-in")
if(TARGET dibtool)
    ovx_add_man_page(dibtool "convert, quantize and resize BMP images")
endif()
