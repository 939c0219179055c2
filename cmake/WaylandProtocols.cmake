# Generating the code of the Wayland protocols the programs speak, from the
# XML kept beside their sources, with wayland-scanner at build time.
find_package(PkgConfig REQUIRED)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_SCANNER)
    find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()

# One side's code (client or server) of a protocol kept in the calling
# folder's protocols/, generated from its XML at build time; out_var gets
# the header and the code.
function(wayland_protocol_code protocol side out_var)
    set(xml ${CMAKE_CURRENT_SOURCE_DIR}/protocols/${protocol}.xml)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/protocols/${protocol}-${side}-protocol.h)
    set(code ${CMAKE_CURRENT_BINARY_DIR}/protocols/${protocol}-${side}-protocol.c)
    add_custom_command(
        OUTPUT ${header} ${code}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/protocols
        COMMAND ${WAYLAND_SCANNER} ${side}-header ${xml} ${header}
        COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
        DEPENDS ${xml}
        COMMENT "Generating the ${side} code of ${protocol}"
        VERBATIM)
    set(${out_var} ${header} ${code} PARENT_SCOPE)
endfunction()
