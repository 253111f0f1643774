# Packages made by `cpack` in a build folder: a Debian package of everything a native build installs,
# and from a Windows build a zip of the plug-in and its converter, laid out as the modeller's program
# folder so that it can be unpacked straight into it.
set(CPACK_PACKAGE_NAME ovx-exporter)
set(CPACK_PACKAGE_VENDOR "the OVX exporter authors")
set(CPACK_PACKAGE_CONTACT "the OVX exporter authors <ovx-exporter@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Export plug-in for a 3D polygon modeller, with its converter and tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(ovx_windows_arch win64)
    else()
        set(ovx_windows_arch win32)
    endif()
    set(CPACK_PACKAGE_FILE_NAME OVXExport-${PROJECT_VERSION}-${ovx_windows_arch})
    # Only the plug-in, the converter and the note on where they go; the stand-in host and the tools
    # are for building and testing, not for the modeller.
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL plugin)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    # The system libraries the programs and modules use become the package's dependencies; the
    # package's own libraries are found in the staging tree.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
        ${CPACK_PACKAGING_INSTALL_PREFIX}/${OVX_INSTALL_HOST_DIR}
        ${CPACK_PACKAGING_INSTALL_PREFIX}/${OVX_INSTALL_PLUGIN_DIR})
endif()

include(CPack)
