# brenvale-sync's manual page, made at build time by help2man from the program's own --help and
# --version, so that it cannot drift from the program: man/man1/brenvale-sync.1 in the build tree
# from the help in the C locale (English), and man/zh_CN/man1/brenvale-sync.1 from the help in the
# Chinese locale where the system has that locale. Read it with MANPATH=<build>/man man brenvale-sync.
# Nothing is made where help2man is missing, or where the program cannot run on the build machine.
# help2man makes a section only of the headings it knows ("Options:"); the help's "Exit status:"
# would be a subsection of OPTIONS, so it becomes the page's own EXIT STATUS section.
#
# brenvale_add_man_page(TARGET): the page of the executable TARGET.

find_program(BRENVALE_HELP2MAN help2man)

function(brenvale_add_man_page target)
    if(NOT BRENVALE_HELP2MAN OR WIN32 OR CMAKE_CROSSCOMPILING)
        return()
    endif()
    set(man_dir ${PROJECT_BINARY_DIR}/man)
    set(english ${man_dir}/man1/${target}.1)
    # The one line of the NAME section, which the help does not hold; the rest is the help.
    set(english_name "${target} \\- make a local directory tree follow a remote one")
    set(pages ${english})
    set(commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}/man1
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE=
                ${BRENVALE_HELP2MAN} --locale=C.UTF-8 --no-info
                --include=${CMAKE_CURRENT_BINARY_DIR}/${target}.h2m --output=${english} $<TARGET_FILE:${target}>
        COMMAND sed -i -e "s/^\\.SS \"Exit status:\"$/.SH \"EXIT STATUS\"/" ${english})
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.h2m CONTENT "[NAME]\n${english_name}\n")
    set(names ${CMAKE_CURRENT_BINARY_DIR}/${target}.h2m)

    # help2man names its sections in the page's language, and the include file follows it.
    execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET)
    if(locales MATCHES "zh_CN\\.utf8")
        set(chinese ${man_dir}/zh_CN/man1/${target}.1)
        file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}.zh_CN.h2m CONTENT
             "[名称]\n${target} \\- 让本地目录与远程目录保持一致\n")
        list(APPEND pages ${chinese})
        list(APPEND names ${CMAKE_CURRENT_BINARY_DIR}/${target}.zh_CN.h2m)
        list(APPEND commands
             COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}/zh_CN/man1
             COMMAND ${CMAKE_COMMAND} -E env LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 LANGUAGE=
                     ${BRENVALE_HELP2MAN} --locale=zh_CN.UTF-8 --no-info
                     --include=${CMAKE_CURRENT_BINARY_DIR}/${target}.zh_CN.h2m --output=${chinese}
                     $<TARGET_FILE:${target}>
             COMMAND sed -i -e "s/^\\.SS \"退出状态:\"$/.SH 退出状态/" ${chinese})
    endif()

    add_custom_command(OUTPUT ${pages} ${commands}
                       DEPENDS ${target} ${names}
                       COMMENT "Making the manual page of ${target} from its --help" VERBATIM)
    add_custom_target(${target}-man ALL DEPENDS ${pages})
endfunction()
