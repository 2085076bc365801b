// brenvale-sync's texts in its two languages.
#include "app/console/sync_texts.h"

#include "app/report/refusal_texts.h"
#include "app/report/sync_report.h"
#include "sync/copy_pool.h"
#include "sync/refusals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace brenvale {

std::string HelpText(bool chinese) {
    // The transfer counts come from the copy pool's constants, so the help follows any change to
    // them.
    const std::string transfers = std::to_string(kDefaultTransfers);
    const std::string most = std::to_string(kMaxTransfers);
    // The Chinese help is returned whole here. The English text below covers the same options,
    // change tags and exit statuses.
    if (chinese)
        return "用法: brenvale-sync [选项]... 远程目录 本地目录\n"
               "让本地目录与远程目录保持一致: 删除大小不同或远程没有的本地文件, 删除远程没有的本地目录,\n"
               "新建缺少的目录, 复制缺少或大小不同的文件. 远程目录只读不写.\n"
               "\n"
               "选项:\n"
               "  -n, --dry-run        预演: 不做任何更改, 只显示同步将做什么 (加 -v 逐行列出)\n"
               "  -v, --verbose        每个更改在标准输出上写一行 (格式见下)\n"
               "  -q, --quiet          只输出错误: 不显示状态和摘要\n"
               "      --log 文件       把各更改行和摘要追加到文件 (UTF-8)\n"
               "      --max-delete N   若将删除的文件和目录多于 N 个, 拒绝同步, 不做任何更改\n"
               "      --max-delete-percent P 若将删除或覆盖的本地文件多于 P%, 拒绝同步, 不做任何更改\n"
               "      --trash          删除和覆盖的本地文件移入回收站 (桌面的回收站), 不永久删除\n"
               "      --backup-dir 目录 删除和覆盖的本地文件移入该目录下本次同步自己的文件夹 \"年-月-日 "
               "时分秒\",\n"
               "                       保持原路径 (目录须与本地目录在同一文件系统)\n"
               "      --backup-keep-days N 移入过文件的同步结束后, 删除备份目录中早于 N 天的同步文件夹\n"
               "                       (最新的一个总是保留; 其他名称的条目从不处理)\n"
               "      --exclude 模式   不处理与模式相符的条目 (两边都不复制, 不删除, 不替换; 可重复)\n"
               "      --exclude-from 文件 从文件读取模式, 每行一个 (UTF-8, # 开头的行为注释)\n"
               "      --no-default-excludes 不用内置的排除 (System Volume Information, $RECYCLE.BIN,\n"
               "                       Thumbs.db, desktop.ini, .DS_Store, ~$* 等)\n"
               "      --compare-times  大小相同但修改时间相差超过 2 秒的文件也算不同, 重新复制\n"
               "      --no-fsync       复制的文件不等写入磁盘就取名 (更快; 断电后文件可能只有零,\n"
               "                       只比较大小时不会再修复), 只用于可丢弃的副本\n"
               "      --bwlimit 速率   所有复制合计每秒最多传输这么多字节, 如 500k, 10M, 1.5M (k=1024;\n"
               "                       只限文件数据, 不限目录列表; 0 为不限速)\n"
               "      --transfers N    同时复制 N 个文件 (1 到 " +
               most + "; 默认按远程目录的往返时间自动决定: 开始至少 " + transfers + " 个, 最多 " + most +
               ")\n"
               "  -h, --help           显示本帮助\n"
               "      --version        显示版本\n"
               "\n"
               "更改行:\n"
               "  标记 空格 路径. 路径相对于本地目录, 名字之间和目录末尾用 \"/\". 标记为 deleted "
               "(删除文件;\n"
               "  用 --trash 时为 trashed, 用 --backup-dir 时为 backed-up),\n"
               "  removed (删除目录), created (新建目录), copied (复制新文件), replaced (覆盖文件),\n"
               "  failed (失败, 其后是制表符和原因), skipped (跳过指向远程目录之外的链接).\n"
               "  路径中不是 UTF-8 的字节, 控制字符和 \"\\\" 写作 \\xHH.\n"
               "\n"
               "退出状态:\n"
               "  0    同步完成\n"
               "  1    同步结束, 有文件未能同步 (见 failed 行或 --log 的日志): 请查看原因\n"
               "  2    未开始, 未做任何更改, 须修改设置: 参数或排除模式错误, 模式文件无法读取,\n"
               "       本地目录不可用, 目录相同或重叠, 将删除的多于 --max-delete 或 --max-delete-percent,\n"
               "       没有回收站, 备份目录或日志文件不可用\n"
               "  3    已停止 (Ctrl-C 或 SIGTERM)\n"
               "  4    未开始, 未做任何更改: 远程目录无法访问 (不存在, 无法读取, 共享未挂载); 可稍后重试\n"
               "  5    未开始, 未做任何更改: 本地目录正被另一个程序同步; 可稍后重试\n"
               "  130  再按一次 Ctrl-C 立即退出\n"
               "Ctrl-C 停止同步.\n";
    // Both numbers are spliced into the --transfers line: the upper bound of its range and the "or
    // more at first" default.
    return "Usage: brenvale-sync [OPTION]... REMOTE LOCAL\n"
           "Make the folder LOCAL follow REMOTE: delete local files whose size differs from the remote\n"
           "file of the same name or that REMOTE lacks, remove local folders that REMOTE lacks, make the\n"
           "missing folders and copy what is missing or differs in size. REMOTE is only read.\n"
           "\n"
           "Options:\n"
           "  -n, --dry-run        change nothing: show what a run would do (with -v, line by line)\n"
           "  -v, --verbose        one line per change on standard output (see below)\n"
           "  -q, --quiet          print nothing but errors: no status, no summary\n"
           "      --log FILE       append the change lines and the summary to FILE (UTF-8)\n"
           "      --max-delete N   refuse the run, changing nothing, when it would delete more than N\n"
           "                       files and folders\n"
           "      --max-delete-percent P refuse the run, changing nothing, when it would delete or\n"
           "                       replace more than P % of the local files\n"
           "      --trash          move the local files and folders a run deletes or replaces to the\n"
           "                       desktop's trash (the Recycle Bin on Windows) instead of deleting them\n"
           "      --backup-dir DIR move them into a folder of this run's own in DIR, named by its start\n"
           "                       (\"YYYY-MM-DD HHMMSS\"), under their paths relative to LOCAL (DIR must\n"
           "                       be on LOCAL's file system)\n"
           "      --backup-keep-days N after a run that moved anything into DIR, remove the run folders\n"
           "                       there that began more than N days ago (never the newest one, never\n"
           "                       anything named otherwise)\n"
           "      --exclude PATTERN leave alone the entries PATTERN names, on both sides: never copied,\n"
           "                       deleted or replaced (repeatable; * ? [...] within a name, ** across\n"
           "                       folders, a leading / anchors at the top, a trailing / means folders)\n"
           "      --exclude-from FILE read patterns from FILE, one a line (UTF-8; # starts a comment)\n"
           "      --no-default-excludes do without the built-in exclusions (System Volume Information,\n"
           "                       $RECYCLE.BIN, Thumbs.db, desktop.ini, .DS_Store, ~$* and others)\n"
           "      --compare-times  a file of the same size whose modification time differs by more than\n"
           "                       2 seconds differs too, and is copied again\n"
           "      --no-fsync       let a copy take its name before its data is on the disk: quicker, but\n"
           "                       after a power cut a copy may hold zeros, which a comparison by size\n"
           "                       never repairs (for copies you can lose)\n"
           "      --bwlimit RATE   move at most RATE bytes of file data a second, all copies together:\n"
           "                       500k, 10M, 1.5M (k = 1024; listings are not counted; 0: no limit)\n"
           "      --transfers N    copy N files at once (1 to " +
           most +
           "; by default learned from the remote's round trips:\n"
           "                       " +
           transfers + " or more at first, up to " + most +
           ")\n"
           "  -h, --help           show this help\n"
           "      --version        show the version\n"
           "\n"
           "Change lines:\n"
           "  TAG, a space, PATH. PATH is relative to LOCAL, with \"/\" between names and after a\n"
           "  folder's name. TAG is deleted (a file; trashed with --trash, backed-up with --backup-dir),\n"
           "  removed (a folder), created (a folder), copied (a new file), replaced (a file of another\n"
           "  size), failed (then a tab and the reason) or skipped (a link whose target leaves REMOTE).\n"
           "  Bytes of PATH that are not UTF-8, control characters and \"\\\" are written as \\xHH.\n"
           "\n"
           "Exit status:\n"
           "  0    the run is complete\n"
           "  1    the run ended with entries it could not sync (the failed lines, --log): see why\n"
           "  2    the run was refused and changed nothing; fix the settings: bad arguments or\n"
           "       exclusions, a pattern file that cannot be read, a LOCAL that cannot be used, the\n"
           "       same or nested folders, more deletions than --max-delete or --max-delete-percent\n"
           "       allow, no trash on LOCAL's file system, a backup folder or log file that cannot be used\n"
           "  3    the run was stopped (Ctrl-C or SIGTERM)\n"
           "  4    the run was refused and changed nothing: REMOTE cannot be read (missing, unreadable,\n"
           "       a share that is not mounted); worth trying again later\n"
           "  5    the run was refused and changed nothing: another run holds LOCAL; try again later\n"
           "  130  a second Ctrl-C ended the program at once\n"
           "Ctrl-C stops the run.\n";
}

// Each text builder below returns the Chinese or the English wording of the same message. The
// caller adds the "brenvale-sync: " prefix.
std::string UnknownOptionText(bool chinese, const std::string& option) {
    return chinese ? "未知选项 " + option + " (见 --help)" : "unknown option " + option + " (see --help)";
}

std::string MissingValueText(bool chinese, const std::string& option) {
    // This is used both when the value is missing after the last argument and when --log,
    // --backup-dir or --exclude-from is given an empty value.
    return chinese ? option + " 需要一个值 (见 --help)" : option + " needs a value (see --help)";
}

std::string BadRateText(bool chinese, const std::string& option, const std::string& value) {
    // The value is quoted as typed, so a rejected rate shows exactly what ParseRate refused.
    return chinese ? option + " 需要每秒字节数, 如 500k, 10M, 1.5M (0 为不限速), 而不是 \"" + value + "\""
                   : option +
                         " needs a rate in bytes per second such as 500k, 10M or 1.5M (0: no limit), not \"" +
                         value + "\"";
}

std::string OptionNeedsText(bool chinese, const std::string& option, const std::string& needed) {
    // For example, --backup-keep-days without --backup-dir gives "--backup-keep-days needs
    // --backup-dir".
    return chinese ? option + " 需要同时给出 " + needed : option + " needs " + needed;
}

std::string BadNumberText(bool chinese, const std::string& option, const std::string& value, std::int64_t low,
                          std::int64_t high) {
    // For --max-delete-percent, low 0 and high 100 give "0 to 100", and the message reads "needs a
    // whole number from 0 to 100, not "abc"".
    const std::string range = std::to_string(low) + (chinese ? " 到 " : " to ") + std::to_string(high);
    return chinese ? option + " 需要 " + range + " 之间的整数, 而不是 \"" + value + "\""
                   : option + " needs a whole number from " + range + ", not \"" + value + "\"";
}

std::string BadPatternText(bool chinese, const std::string& where, const std::string& pattern) {
    // where is either an option name or, from RefusalReasonText, a pattern file and line such as
    // "list.txt:7".
    return chinese
               ? where + ": 无法使用的模式 \"" + pattern + "\" (空的, 只有 /, 或以 ! 开头)"
               : where + ": cannot use the pattern \"" + pattern + "\" (empty, only /, or starting with !)";
}

std::string ListNotReadText(bool chinese, const std::string& file, const std::string& reason) {
    // reason comes from the refusal's parts and is appended after a colon unchanged.
    return chinese ? "无法读取模式文件 " + file + ": " + reason
                   : "cannot read the pattern file " + file + ": " + reason;
}

std::string TwoFoldersText(bool chinese) {
    return chinese ? "需要两个目录: 远程目录 本地目录 (见 --help)"
                   : "two folders are needed: REMOTE LOCAL (see --help)";
}

std::string LogNotOpenedText(bool chinese, const std::string& file, const std::string& reason) {
    return chinese ? "无法打开日志文件 " + file + ": " + reason
                   : "cannot open the log file " + file + ": " + reason;
}

std::string LogNotWrittenText(bool chinese, const std::string& file) {
    // This text names only the file. Run writes it to stderr when the summary or any change line
    // could not be appended.
    return chinese ? "日志文件 " + file + " 未能写全"
                   : "the log file " + file + " could not be written in full";
}

namespace {

// The words of the refusals about deletions, with their numbers.
std::string DeletionRefusalWords(const RefusalParts& parts) {
    // For example, planned 40 and local_files 100 give "40 of the 100 local files".
    const std::string of_local_files =
        std::to_string(parts.planned) + " of the " + std::to_string(parts.local_files) + " local files";
    // RefusalReasonText replaces these words for every kind in its table, so the default branch
    // reaches the output for kTooManyDeletions and for kNone.
    switch (parts.kind) {
    case Refusal::kTooLargeAShare:
        // For example, 40 of 100 files with a limit of 25 gives "the run would delete 40 of the
        // 100 local files, more than --max-delete-percent 25 %".
        return "the run would delete " + of_local_files + ", more than --max-delete-percent " +
               std::to_string(parts.limit) + " %";
    case Refusal::kDeletionsDeclined:
        return "the user chose not to delete " + of_local_files;
    default:
        return "the run would delete " + std::to_string(parts.planned) +
               " files and folders, more than --max-delete " + std::to_string(parts.limit);
    }
}

} // namespace

// parts is taken by value so its path can be rewritten before RefusalText and ReasonText read it.
std::string RefusalReasonText(bool chinese, RefusalParts parts) {
    // A pattern file's problem, in the words brenvale-sync gives its own options' problems.
    if (parts.kind == Refusal::kListUnreadable)
        return ListNotReadText(chinese, parts.path, parts.reason);
    if (parts.kind == Refusal::kListLineUnusable)
        return BadPatternText(chinese, parts.path + ":" + std::to_string(parts.line), parts.line_text);
    // The path as a line can hold it, whatever bytes it has; its "\" stays, as Windows writes paths.
    std::string shown;
    // The path is split at each backslash, each piece is escaped separately, and a real backslash
    // is put back between the pieces. Because the test is begin <= size, an empty path still runs
    // once. For "a\", the pieces are "a" and an empty one, so the result is "a\".
    for (std::size_t begin = 0, end; begin <= parts.path.size(); begin = end + 1) {
        end = std::min(parts.path.find('\\', begin), parts.path.size());
        shown += EscapedText(std::string_view(parts.path).substr(begin, end - begin));
        if (end < parts.path.size())
            shown += '\\';
    }
    // From here on, every text built from parts sees the escaped path.
    parts.path = std::move(shown);
    if (chinese)
        return RefusalText(parts);
    // These kinds have fixed words. The deletion refusals are absent because their words carry
    // numbers.
    static const std::pair<Refusal, const char*> kWords[] = {
        {Refusal::kEmptyRemote, "the remote folder is not given"},
        {Refusal::kEmptyLocal, "the local folder is not given"},
        {Refusal::kOverlap, "the remote and local folders are the same, or one is inside the other"},
        {Refusal::kRemoteUnreadable, "the remote folder cannot be read"},
        {Refusal::kLocalNotFolder, "the local path is not a folder"},
        {Refusal::kLocalParentMissing, "the folder above the local folder does not exist"},
        {Refusal::kLocalLinkBroken, "the local path is a link that cannot be followed"},
        {Refusal::kLocalBusy, "the local folder is being synced by another program"},
        {Refusal::kLocalReplaced, "the local folder was replaced by another after it was checked"},
        {Refusal::kNoTrash, "the local folder's file system has no trash"},
        {Refusal::kBackupUnusable, "the backup folder cannot be used"},
    };
    // The scan overwrites the deletion words only when the kind is listed in the table.
    std::string words = DeletionRefusalWords(parts);
    for (const auto& [kind, english] : kWords)
        if (kind == parts.kind)
            words = english;
    // The three without a path say only what they are.
    if (parts.kind == Refusal::kEmptyRemote || parts.kind == Refusal::kEmptyLocal ||
        parts.kind == Refusal::kOverlap)
        return words;
    // When ReasonText is empty, the parentheses are left out. For example: "the remote folder
    // cannot be read: /mnt/share (reason); nothing was changed".
    return words + ": " + parts.path + (ReasonText(parts).empty() ? "" : " (" + ReasonText(parts) + ")") +
           "; nothing was changed";
}

std::string TimeLeftText(bool chinese, double seconds) {
    // Values under one second count as one, and fractions round up, so 0.2 s gives 1 and 12.1 s
    // gives 13.
    const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 1.0)));
    std::string amount;
    if (whole < 60) {
        // Under a minute, the time rounds up to a multiple of 5 with 5 as the least. 13 gives
        // (17)/5*5 = 15, 1 gives 5, and 59 gives 60, so "60 s" can appear.
        const long long rounded = std::max(5LL, (whole + 4) / 5 * 5);
        amount = std::to_string(rounded) + (chinese ? " 秒" : " s");
    } else if (whole < 3600) {
        // From one minute up, the time rounds to the nearest minute. 89 s gives 1 min, 90 s gives
        // 2, and 3599 s gives "60 min".
        const long long minutes = (whole + 30) / 60;
        amount = std::to_string(minutes) + (chinese ? " 分钟" : " min");
    } else {
        // From one hour up, the time rounds to the nearest ten minutes. 5400 s gives 5700/600 = 9
        // tens, which is 1 h 30 min. 3600 s gives 6 tens, which is 1 h with no minutes part.
        const long long tens = (whole + 300) / 600; // tens of minutes
        const long long hours = tens / 6, minutes = tens % 6 * 10;
        amount = std::to_string(hours) + (chinese ? " 小时" : " h");
        if (minutes > 0)
            amount += " " + std::to_string(minutes) + (chinese ? " 分钟" : " min");
    }
    // The English result reads, for example, "about 15 s left". The caller appends it after the
    // rate.
    return chinese ? "剩余约 " + amount : "about " + amount + " left";
}

// This label and ThisFileLabel are the words BuildLiveLine places before the file counts and
// before the current file's percentage.
std::string FilesLabel(bool chinese) { return chinese ? "文件" : "files"; }

std::string ThisFileLabel(bool chinese) { return chinese ? "当前文件" : "this file"; }

} // namespace brenvale
