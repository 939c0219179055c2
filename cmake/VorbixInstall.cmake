# What "make install" puts where (GNUInstallDirs; PREFIX and DESTDIR work):
# the programs in bin, their shared data in share/vorbix (installed by the
# folders that build it), and here the manual pages, the desktop entries, the
# autostart entry of the bridge and the AppStream metainfo. Included after
# every folder, so that a program built in any of them is seen here; a page or
# entry is installed with its program only.
set(VORBIX_PROGRAMS vorbix vorbix-view vorbix-ed vorbix-clip vorbix-bridge vorbix-pick)
foreach(program ${VORBIX_PROGRAMS})
    if(NOT TARGET ${program})
        continue()
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(program IN_LIST VORBIX_MAN_PAGES)
        install(FILES ${VORBIX_MAN_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
    if(EXISTS ${PROJECT_SOURCE_DIR}/desktop/${program}.desktop AND NOT program STREQUAL "vorbix-bridge")
        install(FILES desktop/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    endif()
endforeach()

# The bridge starts with every desktop session. Desktops read autostart
# entries from $XDG_CONFIG_DIRS, /etc/xdg, so the prefix /usr (the package's)
# puts it there; any other prefix keeps it under itself (<prefix>/etc/xdg).
# The choice is made when installing, as CPack installs with its own prefix.
if(TARGET vorbix-bridge)
    install(CODE "
        if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
            set(autostart /etc/xdg/autostart)
        else()
            set(autostart \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart\")
        endif()
        file(INSTALL DESTINATION \"\${autostart}\" TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/desktop/vorbix-bridge.desktop\")
    ")
endif()

# The AppStream metainfo. Its screenshot must be a web address: set
# VORBIX_HOMEPAGE to where the project is published, with the README's
# screenshot at screenshots/vorbix-main-window.png below it.
set(VORBIX_APPSTREAM_ID "org.vorbix.Vorbix" CACHE STRING "The AppStream component id")
set(VORBIX_HOMEPAGE "https://vorbix.example.org" CACHE STRING "The project's web address")
set(VORBIX_RELEASE_DATE "2026-12-15")
if(TARGET vorbix)
    set(VORBIX_METAINFO ${CMAKE_BINARY_DIR}/share/metainfo/${VORBIX_APPSTREAM_ID}.metainfo.xml)
    configure_file(desktop/vorbix.metainfo.xml.in ${VORBIX_METAINFO} @ONLY)
    install(FILES ${VORBIX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# "make uninstall": removes every file the last install listed in
# install_manifest.txt (with the same DESTDIR), then the folders of our own
# that are left empty.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/VorbixUninstall.cmake
    COMMENT "Removing the installed files"
    VERBATIM)
