# Installing and packaging Brenvale with CMake's own packaging (CPack); `cmake --build --preset
# <preset> --target package` writes the packages into the build folder:
#   Linux:   brenvale_<version>_<arch>.deb: both programs in /usr/bin, their manual pages
#            (gzipped), the desktop entry, the icon in the hicolor theme, the copyright and changelog,
#            a systemd user timer for brenvale-sync as examples (never enabled);
#            dependencies computed from the binaries by dpkg-shlibdeps.
#   Windows: Brenvale-<version>-win64.exe, an NSIS installer (both programs, a Start menu
#            shortcut to brenvale.exe, an uninstaller; all users when run elevated, else the
#            current user; the uninstaller leaves nothing in the folder; a shortcut in the
#            installing user's Startup folder only when asked for), and
#            Brenvale-<version>-win64.zip, the two programs and a read-me.
# The version is the project's one version (project() in the top CMakeLists).

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_PACKAGE_NAME brenvale)
set(CPACK_PACKAGE_VENDOR "Brenvale developers")
set(CPACK_PACKAGE_CONTACT "Brenvale developers <brenvale@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make a local directory tree follow a remote one")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
    configure_file(${packaging}/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS brenvale brenvale-sync RUNTIME DESTINATION .)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

    set(CPACK_GENERATOR "NSIS;ZIP")
    set(CPACK_PACKAGE_FILE_NAME "Brenvale-${PROJECT_VERSION}-win64")
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Brenvale)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Brenvale)
    set(CPACK_PACKAGE_EXECUTABLES "brenvale;Brenvale")
    # The programs lie at the top of the installed folder, which the Start menu shortcut must name
    # (CPack's default for it is a bin folder).
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_PACKAGE_NAME "Brenvale ${PROJECT_VERSION}")
    set(CPACK_NSIS_DISPLAY_NAME "Brenvale ${PROJECT_VERSION}")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_INSTALLED_ICON_NAME brenvale.exe)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/win32/resources/brenvale.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/win32/resources/brenvale.ico)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    # The uninstaller also removes a settings file beside the programs (one the user put there to
    # keep the installed copy portable), so that the folder goes too; the user's own settings in
    # the application data folder stay.
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Delete '$INSTDIR\\Ostrel.ini'")
    # CPack's installer asks for administrator rights; with "highest" an administrator still
    # installs for all users (Program Files, the common Start menu), and a standard user installs
    # for himself without being asked for a password.
    # The installer is a 64-bit program too, as the programs it installs: it runs on a 64-bit
    # Windows (or Wine) without 32-bit support.
    set(CPACK_NSIS_DEFINES "RequestExecutionLevel highest\nTarget amd64-unicode")
    # The installer's own version resource carries the version too.
    string(APPEND CPACK_NSIS_DEFINES "\nVIProductVersion ${PROJECT_VERSION}.0"
           "\nVIAddVersionKey /LANG=1033 ProductName Brenvale"
           "\nVIAddVersionKey /LANG=1033 ProductVersion ${PROJECT_VERSION}"
           "\nVIAddVersionKey /LANG=1033 FileVersion ${PROJECT_VERSION}"
           "\nVIAddVersionKey /LANG=1033 FileDescription 'Brenvale ${PROJECT_VERSION} Setup'")
    # Starting at login, off unless chosen (the finish page's box, unticked, or /STARTUP): a
    # shortcut in the installing user's Startup folder, which the uninstaller removes.
    string(APPEND CPACK_NSIS_DEFINES "\n!include /CHARSET=UTF8 '${packaging}/windows/start-at-login.nsh'")
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro BrenvaleStartAtLoginOnRequest")
    string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "\n!insertmacro BrenvaleRemoveStartupShortcut")
    # The zip holds the programs and the read-me at its top, not in a folder of their own.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    include(GNUInstallDirs)
    install(TARGETS brenvale brenvale-sync RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The compilers' names in the .comment section are of no use in an installed program
    # (Debian's own packages leave them out too).
    if(CMAKE_OBJCOPY)
        foreach(program brenvale brenvale-sync)
            install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")")
        endforeach()
    endif()

    # Manual pages and the changelog, gzipped as Debian wants them (-n: no name or time inside,
    # so the bytes do not change from build to build).
    find_program(BRENVALE_GZIP gzip REQUIRED)
    set(doc_build ${CMAKE_CURRENT_BINARY_DIR}/packaging)
    configure_file(${packaging}/linux/brenvale.1 ${doc_build}/brenvale.1 @ONLY)
    configure_file(${packaging}/linux/changelog ${doc_build}/changelog @ONLY)
    set(gzipped ${doc_build}/man1/brenvale.1.gz ${doc_build}/changelog.gz)
    set(gzip_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_build}/man1
        COMMAND sh -c "${BRENVALE_GZIP} -9n -c ${doc_build}/brenvale.1 > ${doc_build}/man1/brenvale.1.gz"
        COMMAND sh -c "${BRENVALE_GZIP} -9n -c ${doc_build}/changelog > ${doc_build}/changelog.gz")
    set(gzip_depends ${doc_build}/brenvale.1 ${doc_build}/changelog)
    install(FILES ${doc_build}/man1/brenvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    if(TARGET brenvale-sync-man)
        # The pages cmake/ManPage.cmake makes from brenvale-sync's help: English, and Chinese
        # where the build machine has the Chinese locale.
        set(man_build ${PROJECT_BINARY_DIR}/man)
        list(APPEND gzipped ${doc_build}/man1/brenvale-sync.1.gz)
        list(APPEND gzip_commands COMMAND sh -c
             "${BRENVALE_GZIP} -9n -c ${man_build}/man1/brenvale-sync.1 > ${doc_build}/man1/brenvale-sync.1.gz")
        list(APPEND gzip_depends brenvale-sync-man ${man_build}/man1/brenvale-sync.1)
        install(FILES ${doc_build}/man1/brenvale-sync.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET)
        if(locales MATCHES "zh_CN\\.utf8")
            list(APPEND gzipped ${doc_build}/zh_CN/man1/brenvale-sync.1.gz)
            list(APPEND gzip_commands
                 COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_build}/zh_CN/man1
                 COMMAND sh -c "${BRENVALE_GZIP} -9n -c ${man_build}/zh_CN/man1/brenvale-sync.1 > ${doc_build}/zh_CN/man1/brenvale-sync.1.gz")
            list(APPEND gzip_depends ${man_build}/zh_CN/man1/brenvale-sync.1)
            install(FILES ${doc_build}/zh_CN/man1/brenvale-sync.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
        endif()
    endif()
    add_custom_command(OUTPUT ${gzipped} ${gzip_commands} DEPENDS ${gzip_depends} VERBATIM)
    add_custom_target(brenvale-packaging-docs ALL DEPENDS ${gzipped})

    install(FILES ${packaging}/linux/brenvale.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 24 48 96 192)
        install(FILES ${packaging}/icons/brenvale-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME brenvale.png)
    endforeach()
    install(FILES ${packaging}/linux/copyright ${doc_build}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brenvale)
    # A systemd user service and timer that run brenvale-sync, with their settings file: examples
    # to copy, never enabled by the package (docs/brenvale-sync.md, "Running on a timer").
    install(FILES ${packaging}/linux/systemd/brenvale-sync.service ${packaging}/linux/systemd/brenvale-sync.timer
                  ${packaging}/linux/systemd/brenvale-sync.env DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brenvale/examples)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # added to the dependencies below
    # Qt's Chinese texts for its own dialogs and buttons; the CJK font the window is measured with.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
    # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long description under it.
    set(CPACK_PACKAGE_DESCRIPTION "Brenvale deletes local files whose size differs from the remote file of
the same name, removes local directories the remote side lacks, creates the
missing directories and copies what is missing or differs. The remote tree
is only read.

This package holds brenvale, a one-window program with a Chinese interface
and two progress bars, and brenvale-sync, the same run from a terminal.")
endif()

include(CPack)
