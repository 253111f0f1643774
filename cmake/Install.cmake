# Where an installed tree keeps each part, and how the installed programs find
# the rest of it from wherever the tree was copied to.
#
# Three components, so that a package can take only what its users need:
#   plugin       the plug-in and the converter it imports
#   tools        ovx-export, dibtool, the stand-in host they load, their manual pages
#   development  the image library and host interface headers, the static libraries, the package config
#
# Elsewhere than Windows the programs go to bin/, the stand-in host to lib/, and the plug-in with the
# converter to a folder of their own under lib/, found from the programs by a path relative to them.
# On Windows the tree is laid out as the modeller's program folder is: the programs, the stand-in host
# and the converter at the top (Windows looks for a plug-in's imports beside the program that loads it),
# the plug-in in Plugins/Export.
include(GNUInstallDirs)

# Installing and packing take what the build made and build nothing themselves (`cmake --install` never
# does): otherwise each cpack run first walks every target of the tree, tests and benchmarks included.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(WIN32)
    set(OVX_INSTALL_PROGRAM_DIR .)
    set(OVX_INSTALL_HOST_DIR .)
    set(OVX_INSTALL_PLUGIN_DIR Plugins/Export)
    set(OVX_INSTALL_CONVERTER_DIR .)
else()
    set(OVX_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
    set(OVX_INSTALL_HOST_DIR ${CMAKE_INSTALL_LIBDIR})
    set(OVX_INSTALL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/ovx-exporter)
    set(OVX_INSTALL_CONVERTER_DIR ${OVX_INSTALL_PLUGIN_DIR})
endif()
set(OVX_INSTALL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/ovx-exporter)
set(OVX_INSTALL_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OVXExport)

# The relative path from one install folder to another, both given relative to the prefix. The
# prefix itself cancels out, so the answer holds wherever the tree is installed or copied.
function(ovx_relative_install_path out from to)
    file(RELATIVE_PATH relative "/ovx-prefix/${from}" "/ovx-prefix/${to}")
    if(relative STREQUAL "")
        set(relative .)
    endif()
    set(${out} ${relative} PARENT_SCOPE)
endfunction()

# --- the plug-in and the converter -------------------------------------------------------------------
# The plug-in finds the converter beside itself ($ORIGIN), as the build tree has them.
set_target_properties(OVXExport Orvane3D PROPERTIES INSTALL_RPATH "\$ORIGIN")
install(TARGETS OVXExport
    LIBRARY DESTINATION ${OVX_INSTALL_PLUGIN_DIR} COMPONENT plugin
    RUNTIME DESTINATION ${OVX_INSTALL_PLUGIN_DIR} COMPONENT plugin
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development EXCLUDE_FROM_ALL)
install(TARGETS Orvane3D
    LIBRARY DESTINATION ${OVX_INSTALL_CONVERTER_DIR} COMPONENT plugin
    RUNTIME DESTINATION ${OVX_INSTALL_CONVERTER_DIR} COMPONENT plugin
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development EXCLUDE_FROM_ALL)
if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/INSTALL-plugin.txt DESTINATION . COMPONENT plugin)
endif()

# --- the programs and the stand-in host ------------------------------------------------------------
ovx_relative_install_path(ovx_program_to_host ${OVX_INSTALL_PROGRAM_DIR} ${OVX_INSTALL_HOST_DIR})
ovx_relative_install_path(ovx_program_to_plugin ${OVX_INSTALL_PROGRAM_DIR} ${OVX_INSTALL_PLUGIN_DIR})
set(ovx_programs ovx-export)
if(TARGET dibtool)
    list(APPEND ovx_programs dibtool)
endif()
set_target_properties(${ovx_programs} PROPERTIES INSTALL_RPATH "\$ORIGIN/${ovx_program_to_host}")
set_target_properties(mqhost PROPERTIES INSTALL_RPATH "\$ORIGIN")
# ovx-export looks for the plug-in beside itself (the build tree), then here.
target_compile_definitions(ovx-export PRIVATE OVX_PLUGIN_DIR_FROM_PROGRAM="${ovx_program_to_plugin}")
install(TARGETS ${ovx_programs} RUNTIME DESTINATION ${OVX_INSTALL_PROGRAM_DIR} COMPONENT tools)
install(TARGETS mqhost
    LIBRARY DESTINATION ${OVX_INSTALL_HOST_DIR} COMPONENT tools
    RUNTIME DESTINATION ${OVX_INSTALL_HOST_DIR} COMPONENT tools
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development EXCLUDE_FROM_ALL)

# --- the image library for other projects ------------------------------------------------------------
# The headers are included by their folder ("image/dib_image.h"), from the source tree while building
# and from include/ovx-exporter once installed. The host interface comes along: its types are the
# image library's neighbours, and both need the platform layer's Windows types.
file(GLOB ovx_image_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/image/*.h)
file(GLOB ovx_hostapi_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/hostapi/*.h)
file(GLOB ovx_platform_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
install(FILES ${ovx_image_headers} DESTINATION ${OVX_INSTALL_INCLUDE_DIR}/image COMPONENT development)
install(FILES ${ovx_hostapi_headers} DESTINATION ${OVX_INSTALL_INCLUDE_DIR}/hostapi COMPONENT development)
install(FILES ${ovx_platform_headers} DESTINATION ${OVX_INSTALL_INCLUDE_DIR}/platform COMPONENT development)

foreach(library IN ITEMS ovx_image ovx_platform)
    set_property(TARGET ${library} PROPERTY INTERFACE_INCLUDE_DIRECTORIES
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<INSTALL_INTERFACE:${OVX_INSTALL_INCLUDE_DIR}>)
endforeach()
# Other projects link OVXExport::image (which brings OVXExport::platform).
set_target_properties(ovx_image PROPERTIES EXPORT_NAME image)
set_target_properties(ovx_platform PROPERTIES EXPORT_NAME platform)
install(TARGETS ovx_image ovx_platform EXPORT OVXExportTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT OVXExportTargets NAMESPACE OVXExport:: DESTINATION ${OVX_INSTALL_CONFIG_DIR}
    COMPONENT development)

include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OVXExportConfig.cmake.in
    ${PROJECT_BINARY_DIR}/OVXExportConfig.cmake INSTALL_DESTINATION ${OVX_INSTALL_CONFIG_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OVXExportConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OVXExportConfig.cmake ${PROJECT_BINARY_DIR}/OVXExportConfigVersion.cmake
    DESTINATION ${OVX_INSTALL_CONFIG_DIR} COMPONENT development)
