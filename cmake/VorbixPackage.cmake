# "make package": a Debian package of the installed files, built by CPack
# with the prefix /usr, its runtime dependencies computed from the programs
# by dpkg-shlibdeps, and the documentation Debian asks every package for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorbix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Vorbix developers <maintainers@vorbix.example.org>"
    CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard manager with 256 units of text and pictures")
# CPack puts the summary first; these are the lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vorbix keeps up to 256 clips, numbered 0 to 255, each an IFF document:
text as FORM FTXT, pictures as FORM ILBM. One window lists the clips and
lets you view, edit, load, make, save and delete them with the viewer and
editor that come with it. Its settings are the tool types of its icon and
its texts come from message catalogs in English, German, French, Spanish
and Italian.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Pango and Cairo come in through dpkg-shlibdeps; the fonts they fall back
# to, so that every script and colour emoji in a clip is drawn, are
# recommended: without them a character shows as a box, nothing fails.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "grafx2, fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORBIX_HOMEPAGE})

# The changelog and copyright Debian wants in /usr/share/doc/vorbix.
set(package_doc ${CMAKE_BINARY_DIR}/share/doc/vorbix)
file(MAKE_DIRECTORY ${package_doc})
add_custom_command(
    OUTPUT ${package_doc}/changelog.gz
    COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog ${package_doc}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(vorbix_package_changelog ALL DEPENDS ${package_doc}/changelog.gz)
install(FILES ${package_doc}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorbix)

# A file in /etc is the administrator's to change: dpkg keeps their changes.
if(TARGET vorbix-bridge)
    file(WRITE ${CMAKE_BINARY_DIR}/conffiles "/etc/xdg/autostart/vorbix-bridge.desktop\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles)
endif()

include(CPack)
