# Runs at install time, when the prefix is known (cmake --install --prefix may change it):
# writes the menu entry and the polkit actions with the installed programs' paths into
# VYN_OUT. VYN_IN and VYN_OUT are set by the caller, and VYN_HELPER when the launcher is built.

# The menu entry quotes the path and the actions are XML: characters that would need escapes
# there are refused.
if(CMAKE_INSTALL_PREFIX MATCHES "[\"`$\\\\%&<>\n]" OR NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
    message(FATAL_ERROR "The install prefix must be absolute, without \", `, $, \\, %, &, <, > or a line break: ${CMAKE_INSTALL_PREFIX}")
endif()

set(VYN_MAIN_PROGRAM "${CMAKE_INSTALL_PREFIX}/file-recovery/bin/file-recovery")
configure_file("${VYN_IN}/vyn-file-recovery.desktop.in" "${VYN_OUT}/vyn-file-recovery.desktop" @ONLY)

function(vyn_polkit_action id program description message)
    set(VYN_ACTION_ID ${id})
    set(VYN_ACTION_PATH ${program})
    set(VYN_ACTION_DESCRIPTION ${description})
    set(VYN_ACTION_MESSAGE ${message})
    configure_file("${VYN_IN}/action.policy.in" "${VYN_OUT}/${id}.policy" @ONLY)
endfunction()

vyn_polkit_action(example.vyn-software.file-recovery "${VYN_MAIN_PROGRAM}"
    "Recover files, photos and volumes from disks"
    "Reading disks to recover files needs the administrator's password")
if(VYN_HELPER)
    vyn_polkit_action(example.vyn-software.file-recovery-helper
        "${CMAKE_INSTALL_PREFIX}/file-recovery-helper/bin/file-recovery-helper"
        "Watch a raw scan and restart the file recovery program after a crash"
        "Restarting the file recovery program after a crash needs the administrator's password")
endif()
