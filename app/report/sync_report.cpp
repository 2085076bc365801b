// brenvale-sync's lines and summary.
#include "app/report/sync_report.h"

#include "platform/local_time.h"

#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>

#ifndef BRENVALE_VERSION
// Builds that pass no version still get a word in the log header, which pastes this macro between
// literals.
#define BRENVALE_VERSION "unknown"
#endif

namespace brenvale {
namespace {

// The length of the valid UTF-8 sequence at text[i] that is not a control character; 0 when there
// is none there.
std::size_t PrintableSequence(std::string_view text, std::size_t i) {
    // Reads a byte as unsigned, so that the range tests below behave the same whether char is
    // signed or not.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    // ASCII is kept unless it is a C0 control or DEL; the backslash is refused too, so that every
    // "\" in a line starts an escape and the text reads back exactly.
    if (first < 0x80)
        return first >= 0x20 && first != 0x7F && first != '\\' ? 1 : 0;
    std::size_t length;
    std::uint32_t code;
    // Lead bytes 0xC0 and 0xC1 fall to the else branch, since they can only begin overlong
    // two-byte forms. For example, "é" = C3 A9 gives code 0x03 << 6 | 0x29 = 0xE9 with length 2.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so only its lead byte is escaped.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        // Each continuation byte must be 10xxxxxx; its low six bits are shifted into the code
        // point.
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3Fu);
    }
    // Two-byte overlong forms are already excluded by the lead-byte range. E0 80 80 decodes to 0,
    // below 0x800, so it is overlong.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // U+0080 to U+009F (C2 80 to C2 9F) are control characters even though they are valid UTF-8.
    const bool c1_control = code >= 0x80 && code <= 0x9F;
    // A lead byte of F4 followed by 90 or more decodes past 0x10FFFF and is refused here.
    return overlong || surrogate || c1_control || code > 0x10FFFF ? 0 : length;
}

// A deleted file's tag depends on where the run sends deletions; the folder and copy tags do not.
const char* Tag(ChangeKind kind, DeletionMode deletion) {
    switch (kind) {
    case ChangeKind::kDeletedFile:
        return deletion == DeletionMode::kTrash    ? "trashed"
               : deletion == DeletionMode::kBackup ? "backed-up"
                                                   : "deleted";
    case ChangeKind::kRemovedFolder:
        return "removed";
    case ChangeKind::kCreatedFolder:
        return "created";
    case ChangeKind::kCopiedNew:
        return "copied";
    case ChangeKind::kCopiedReplacing:
        return "replaced";
    case ChangeKind::kFailed:
    case ChangeKind::kRemoteUnreadable:
        return "failed";
    case ChangeKind::kSkippedLink:
        return "skipped";
    }
    // Reached only for a value that none of the cases name.
    return "?";
}

bool IsFolder(ChangeKind kind) {
    return kind == ChangeKind::kRemovedFolder || kind == ChangeKind::kCreatedFolder;
}

std::string Count(std::int64_t n) { return std::to_string(n); }

} // namespace

// On an invalid position only one byte is escaped, and the scan resumes at the next byte. A valid
// sequence after a stray byte is therefore kept: 'a', 0x80, 'b' becomes "a\x80b", four characters
// standing for the stray byte.
std::string EscapedText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = PrintableSequence(text, i)) {
            escaped.append(text.substr(i, length));
            i += length;
        } else {
            // Five bytes: the backslash, 'x', two hex digits and the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[i]));
            escaped += hex;
            ++i;
        }
    }
    return escaped;
}

std::string ChangeLine(const Change& change, bool chinese, DeletionMode deletion) {
    std::string line = std::string(Tag(change.kind, deletion)) + " " + EscapedText(change.path);
    // The line is never empty (tag and space), so back() is valid. A path that already ends in "/"
    // gets no second one.
    if (IsFolder(change.kind) && line.back() != '/')
        line += '/';
    // The reason is escaped as well, so that a system message holding a newline or tab still
    // leaves one line with one tab.
    if (change.kind == ChangeKind::kFailed || change.kind == ChangeKind::kRemoteUnreadable)
        line += "\t" + EscapedText(FailureReason(change, chinese));
    return line;
}

// The checks run in order. A name collision uses change.reason as the other entry's name rather
// than as a message. Next comes a source changed while copying, then any system words, and last a
// fallback chosen by the change's kind.
std::string FailureReason(const Change& change, bool chinese) {
    // Said in Chinese in either language's lines, as it always was.
    if (change.why == ProgramReason::kNameCollision)
        return "与 " + change.reason + " 同名：本地文件系统不区分大小写";
    if (change.why == ProgramReason::kSourceChanged)
        return chinese ? "源文件在复制时被修改" : "the remote file changed while it was copied";
    if (!change.reason.empty())
        return change.reason;
    if (change.kind == ChangeKind::kRemoteUnreadable)
        return chinese ? "远程项目无法读取" : "the remote entry could not be read";
    return chinese ? "本地项目无法替换为远程项目" : "the local entry cannot make way for the remote one";
}

std::string NotLockedLine(const std::string& local, const std::string& reason) {
    return "not locked: " + EscapedText(local) + ": " + reason;
}

// strftime returns 0 when the result would not fit in 64 bytes, and the text is then empty.
std::string LocalTimeText(std::chrono::system_clock::time_point when, const char* format) {
    const std::tm local = platform::LocalTimeOf(when);
    char text[64];
    return std::strftime(text, sizeof text, format, &local) ? text : "";
}

std::string LogHeader(const LogHeading& heading, const Exclusions& in_force) {
    // " " BRENVALE_VERSION " " joins into one literal at compile time. The dry-run flag sits
    // between the time and the remote folder.
    std::string header = "# " + heading.program + " " BRENVALE_VERSION " " +
                         LocalTimeText(heading.start, "%Y-%m-%d %H:%M:%S") +
                         (heading.dry_run ? " --dry-run " : " ") + EscapedText(heading.remote) + " -> " +
                         EscapedText(heading.local) + "\n";
    for (const std::string& pattern : in_force.Patterns())
        header += "# exclude " + EscapedText(pattern) + "\n";
    return header;
}

// Divides by 1024 until the value is below 1024 or the units run out. 1536 gives "1.5 KiB" and
// 1023 gives "1023 B". Because TiB is the last unit, 2^50 bytes gives "1024.0 TiB".
std::string SizeText(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < std::size(kUnits)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

std::vector<std::string> SummaryLines(const ChangeTotals& totals, DeletionMode deletion,
                                      const std::string& backup_folder, double seconds, bool dry_run,
                                      bool chinese) {
    char time[64];
    // A zero or negative time gives "-" instead of dividing by it.
    const std::string rate =
        seconds > 0 ? SizeText(static_cast<double>(totals.bytes_copied) / seconds) + "/s" : "-";
    std::vector<std::string> lines;
    if (chinese) {
        std::snprintf(time, sizeof time, "%.2f 秒", seconds);
        if (dry_run)
            lines.push_back("预演: 未做任何更改, 以下是同步将做的.");
        lines.push_back("复制文件: " + Count(totals.files_copied) + " 个, " +
                        SizeText(double(totals.bytes_copied)));
        lines.push_back((deletion == DeletionMode::kTrash    ? "移入回收站: "
                         : deletion == DeletionMode::kBackup ? "移入备份目录: "
                                                             : "删除文件: ") +
                        Count(totals.files_deleted) + " 个");
        if (!backup_folder.empty())
            lines.push_back("本次备份: " + EscapedText(backup_folder));
        lines.push_back("目录: 新建 " + Count(totals.folders_created) + " 个, 删除 " +
                        Count(totals.folders_removed) + " 个");
        lines.push_back("失败: " + Count(totals.failed) + " 个");
        lines.push_back("跳过: " + Count(totals.skipped) + " 个");
        lines.push_back("排除: " + Count(totals.excluded) + " 个");
        lines.push_back("用时: " + std::string(time) + ", " + rate);
    } else {
        std::snprintf(time, sizeof time, "%.2f s", seconds);
        if (dry_run)
            lines.push_back("Dry run: nothing was changed; this is what a run would do.");
        lines.push_back("Files copied:   " + Count(totals.files_copied) + " (" +
                        SizeText(double(totals.bytes_copied)) + ")");
        lines.push_back((deletion == DeletionMode::kTrash    ? "Files trashed:  "
                         : deletion == DeletionMode::kBackup ? "Files backed up: "
                                                             : "Files deleted:  ") +
                        Count(totals.files_deleted));
        if (!backup_folder.empty())
            lines.push_back("Backed up in:   " + EscapedText(backup_folder));
        lines.push_back("Folders:        " + Count(totals.folders_created) + " created, " +
                        Count(totals.folders_removed) + " removed");
        lines.push_back("Failed:         " + Count(totals.failed));
        lines.push_back("Skipped:        " + Count(totals.skipped));
        lines.push_back("Excluded:       " + Count(totals.excluded));
        lines.push_back("Time:           " + std::string(time) + ", " + rate);
    }
    return lines;
}

// The run's own deletion mode replaces the constructor's, so every later change line uses the tag
// for where deletions really go.
void SyncReport::OnRunBegins(const Exclusions& in_force, DeletionMode deletion) {
    deletion_ = deletion;
    std::lock_guard lock(mutex_);
    // A failed write does not stop the run; log_failed_ records it for the caller to report.
    if (log_ != nullptr && !log_->Write(LogHeader(heading_, in_force)))
        log_failed_ = true;
}

void SyncReport::OnChange(const Change& change) {
    // A line is made only for someone to read: a run without -v or a log only counts.
    const std::string line =
        keep_lines_ || log_ != nullptr ? ChangeLine(change, chinese_, deletion_) : std::string();
    std::lock_guard lock(mutex_);
    // lines_ and the log receive lines in the order the lock is taken, so both hold the same
    // sequence.
    if (keep_lines_)
        lines_.push_back(line);
    if (log_ != nullptr && !log_->Write(line + "\n"))
        log_failed_ = true;
}

// Relaxed stores suffice because these values are only polled for display. planned_bytes_ leaving
// -1 marks that the copies have begun.
void SyncReport::OnCopiesPlanned(std::int32_t files, std::int64_t bytes) {
    copies_planned_.store(files, std::memory_order_relaxed);
    planned_bytes_.store(bytes, std::memory_order_relaxed);
}

void SyncReport::OnCopiesEnded(std::int32_t files) { copies_ended_.store(files, std::memory_order_relaxed); }

void SyncReport::OnBytesCopied(std::int64_t bytes) {
    // fetch_add keeps adds from different threads from being lost.
    bytes_moved_.fetch_add(bytes, std::memory_order_relaxed);
}

void SyncReport::OnNotLocked(const std::string& reason) {
    std::lock_guard lock(mutex_);
    // An empty reason is stored as "-", so that the failure still shows; empty not_locked_ means
    // nothing to say.
    not_locked_ = reason.empty() ? "-" : reason;
}

std::string SyncReport::TakeNotLocked() {
    std::lock_guard lock(mutex_);
    // The reason is returned and cleared, so it is shown once.
    return std::exchange(not_locked_, {});
}

std::vector<std::string> SyncReport::TakeLines() {
    std::lock_guard lock(mutex_);
    // The kept lines are swapped out, so the next call returns only lines that came after this
    // one.
    return std::exchange(lines_, {});
}

} // namespace brenvale
