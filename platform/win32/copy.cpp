// File copy on Windows into a held folder: the source opened relative to its folder's handle, the
// data read and written in chunks into a temporary file made relative to the destination folder's
// handle, which then takes the name's place by a rename of its own handle, never by path. A sparse
// source keeps its holes; a link is made again as a link.
#include "platform/copy_buffer.h"
#include "platform/held_folder.h"
#include "platform/last_error.h"
#include "platform/test_seams.h"
#include "platform/win32/held_folder.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/reparse.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace platform::win32 {
namespace {

constexpr DWORD kChunk = 1u << 20;                  // a live progress display even on a slow share
constexpr DWORD kSetSparse = 0x000900C4;            // FSCTL_SET_SPARSE
constexpr DWORD kQueryAllocatedRanges = 0x000940CF; // FSCTL_QUERY_ALLOCATED_RANGES
constexpr DWORD kSetReparsePoint = 0x000900A4;      // FSCTL_SET_REPARSE_POINT
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// A handle closed when it goes, the error of an earlier failure kept.
class OwnedHandle {
  public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (ok()) {
            const KeepLastError keep;
            CloseHandle(handle_);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

struct Progress {
    CopyProgressRoutine routine;
    void* data;
    std::size_t chunk; // CopyOptions::chunk_bytes: the run's most between two calls of the routine, or 0
    // False, with the cancel as the last error, when the routine stops the copy.
    bool Continue(std::int64_t total, std::int64_t transferred) const {
        if (routine == nullptr || routine(total, transferred, data) == 0)
            return true;
        SetLastErrorCancelled();
        return false;
    }
};

bool WriteAll(HANDLE out, const char* bytes, DWORD length, OVERLAPPED* at) {
    DWORD written = 0;
    if (!WriteFile(out, bytes, length, &written, at))
        return false;
    if (written != length) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// The source's size when opened (total) from its start, one progress call per chunk; nothing is
// read past it (no request that only finds the end), since a source that grew meanwhile fails the
// check that follows. Every read and write names its offset, so nothing depends on where an
// earlier read left the file's position.
bool CopyData(HANDLE in, HANDLE out, std::int64_t total, const Progress& progress) {
    const DWORD chunk = static_cast<DWORD>(CopyChunkBytes(total, progress.chunk, kChunk));
    const std::unique_ptr<char[]> buffer = UnfilledBuffer(chunk);
    std::int64_t transferred = 0;
    while (transferred < total) {
        const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(total - transferred, chunk));
        DWORD got = 0;
        OVERLAPPED at = At(transferred);
        if (!ReadFile(in, buffer.get(), want, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                return true;
            return false;
        }
        if (got == 0)
            return true; // the source ends here now
        at = At(transferred);
        if (!WriteAll(out, buffer.get(), got, &at))
            return false;
        transferred += got;
        if (!progress.Continue(total, transferred))
            return false;
    }
    return true;
}

struct AllocatedRange {
    LARGE_INTEGER offset;
    LARGE_INTEGER length;
};

// Writes only the ranges the source has allocated, at their offsets, into a sparse out, and sets
// the size: the holes take no space. The routine hears the bytes passed, holes included. Where the
// source cannot tell its ranges, or out cannot be made sparse (FAT, exFAT, some shares), the whole
// source is copied; both are known before any data moves.
bool CopySparseData(HANDLE in, HANDLE out, std::int64_t total, const Progress& progress) {
    std::vector<AllocatedRange> ranges(64);
    AllocatedRange query{};
    query.length.QuadPart = total;
    DWORD returned = 0;
    BOOL all =
        DeviceIoControl(in, kQueryAllocatedRanges, &query, sizeof query, ranges.data(),
                        static_cast<DWORD>(ranges.size() * sizeof(AllocatedRange)), &returned, nullptr);
    if (!all && GetLastError() != ERROR_MORE_DATA)
        return CopyData(in, out, total, progress);
    DWORD unused = 0;
    if (!DeviceIoControl(out, kSetSparse, nullptr, 0, nullptr, 0, &unused, nullptr))
        return CopyData(in, out, total, progress);
    const DWORD chunk = static_cast<DWORD>(CopyChunkBytes(total, progress.chunk, kChunk));
    const std::unique_ptr<char[]> buffer = UnfilledBuffer(chunk);
    for (;;) {
        const std::size_t count = returned / sizeof(AllocatedRange);
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t offset = ranges[i].offset.QuadPart;
            const std::int64_t end = offset + ranges[i].length.QuadPart;
            while (offset < end) {
                const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(end - offset, chunk));
                OVERLAPPED at = At(offset);
                DWORD got = 0;
                if (!ReadFile(in, buffer.get(), want, &got, &at) && GetLastError() != ERROR_HANDLE_EOF)
                    return false;
                if (got == 0)
                    break; // the source is shorter now
                at = At(offset);
                if (!WriteAll(out, buffer.get(), got, &at))
                    return false;
                offset += got;
                if (!progress.Continue(total, offset))
                    return false;
            }
        }
        if (all || count == 0)
            break;
        // More ranges than the buffer held: ask again from the end of the last one.
        const AllocatedRange& last = ranges[count - 1];
        query.offset.QuadPart = last.offset.QuadPart + last.length.QuadPart;
        query.length.QuadPart = total - query.offset.QuadPart;
        all = DeviceIoControl(in, kQueryAllocatedRanges, &query, sizeof query, ranges.data(),
                              static_cast<DWORD>(ranges.size() * sizeof(AllocatedRange)), &returned, nullptr);
        if (!all && GetLastError() != ERROR_MORE_DATA)
            return false;
    }
    FILE_END_OF_FILE_INFO size{};
    size.EndOfFile.QuadPart = total;
    return SetFileInformationByHandle(out, FileEndOfFileInfo, &size, sizeof size) &&
           progress.Continue(total, total);
}

// The source's times, and those of its attributes a copy carries but read-only, which would refuse
// the rename and the deletion of a failed copy: it comes once the copy is in place.
bool SetTimesAndAttributes(HANDLE out, const FILE_BASIC_INFO& source) {
    FILE_BASIC_INFO basic = source;
    basic.ChangeTime.QuadPart = 0; // the system's own
    basic.FileAttributes = source.FileAttributes & kKeptAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL; // 0 would leave the new file's archive bit
    return SetFileInformationByHandle(out, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

// Deletes the temporary entry of a failed copy through its handle. The error of the failure stays
// the last error.
void Discard(HANDLE out) {
    const KeepLastError keep;
    DeleteOpened(out, 0);
}

// Whether name may be replaced: not when it reaches another entry only as that entry's short name,
// which the rename would replace (ERROR_FILE_EXISTS).
bool MayReplace(HANDLE folder, const std::wstring& name) {
    if (!CouldBeShortName(name))
        return true;
    switch (MatchName(folder, name, nullptr)) {
    case NameMatch::kOwn:
    case NameMatch::kNone:
        return true;
    case NameMatch::kShortNameOfAnother:
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    case NameMatch::kFailed:
        break;
    }
    return false;
}

// Puts the finished temporary in name's place, or discards it; a read-only source makes the entry
// read-only only then, through the handle still open.
bool Place(HANDLE out, HANDLE folder, const std::wstring& name, const std::string& destination_path, bool ok,
           DWORD source_attributes) {
    ok = ok && !HookRefuses(FileOperation::kReplace, destination_path) && MayReplace(folder, name) &&
         RenameInto(out, folder, name, true);
    if (!ok) {
        Discard(out);
        return false;
    }
    return (source_attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
           SetAttributes(out, source_attributes & kKeptAttributes);
}

// Makes the link open as in again as the temporary: its reparse data set on a new entry of the
// same kind. Where the system lets no links be made, the copy fails with its reason.
bool CopyLink(HANDLE in, const FILE_BASIC_INFO& basic, HANDLE folder, const std::wstring& name,
              const std::wstring& temporary, const std::string& destination_path, const Progress& progress) {
    std::vector<unsigned char> reparse;
    if (!ReadReparseData(in, reparse))
        return false;
    const auto total = static_cast<std::int64_t>(reparse.size());
    if (!progress.Continue(total, 0))
        return false;
    const bool folder_link = (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const OwnedHandle out(OpenRelative(folder, temporary, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE,
                                       FILE_CREATE,
                                       folder_link ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE));
    if (!out.ok())
        return false;
    DWORD returned = 0;
    const bool made = DeviceIoControl(out.get(), kSetReparsePoint, reparse.data(),
                                      static_cast<DWORD>(reparse.size()), nullptr, 0, &returned, nullptr) &&
                      SetTimesAndAttributes(out.get(), basic) && progress.Continue(total, total);
    return Place(out.get(), folder, name, destination_path, made, basic.FileAttributes);
}

// Whether the source open as in is as it was when the copy opened it (basic, total), now that it is
// read: the same size and last write time. Otherwise it changed while it was read, and the copy may
// hold part of the old and part of the new: it fails, and the next run copies it again. Asked of the
// handle read, so that a share answers from what it already holds where it can.
bool SourceUnchanged(HANDLE in, const FILE_BASIC_INFO& basic, std::int64_t total) {
    FILE_BASIC_INFO now{};
    std::int64_t size = 0;
    if (!QueryDetails(in, now, size))
        return false;
    if (size == total && now.LastWriteTime.QuadPart == basic.LastWriteTime.QuadPart)
        return true;
    SetLastErrorSourceChanged();
    return false;
}

bool CopyFileData(HANDLE in, const FILE_BASIC_INFO& basic, std::int64_t total, HANDLE folder,
                  const std::wstring& name, const std::wstring& temporary,
                  const std::string& destination_path, const Progress& progress, bool durable) {
    const OwnedHandle out(OpenRelative(folder, temporary, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_CREATE,
                                       FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY));
    if (!out.ok())
        return false;
    bool ok = progress.Continue(total, 0);
    if (ok && (basic.FileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0)
        ok = CopySparseData(in, out.get(), total, progress);
    else if (ok)
        ok = CopyData(in, out.get(), total, progress);
    ok = ok && SourceUnchanged(in, basic, total);
    // The data is on the disk before the copy takes its name: after a power cut no copy of the
    // right size holds zeros, which a comparison by size would never repair. Unless the user chose
    // speed over that.
    ok = ok && SetTimesAndAttributes(out.get(), basic) && (!durable || FlushFileBuffers(out.get()));
    return Place(out.get(), folder, name, destination_path, ok, basic.FileAttributes);
}

// Access and options for reading a source: a folder opens too, so that it is refused by what it is.
constexpr ACCESS_MASK kSourceAccess = GENERIC_READ;
constexpr ULONG kSourceOptions = FILE_OPEN_FOR_BACKUP_INTENT | FILE_SEQUENTIAL_ONLY;

} // namespace

bool CopyIntoFolder(HANDLE source_folder, const std::wstring& source_name, HANDLE folder,
                    const std::wstring& name, const std::wstring& temporary,
                    const std::string& destination_path, CopyProgressRoutine routine, void* data,
                    bool durable, std::size_t chunk_bytes) {
    const Progress progress{routine, data, chunk_bytes};
    // Opened as itself relative to its folder, so that what is read is what was opened: a link is
    // never followed, and a folder swapped for one above it leads nowhere else.
    OwnedHandle in(OpenRelative(source_folder, source_name, kSourceAccess, FILE_OPEN, kSourceOptions));
    FILE_BASIC_INFO basic{};
    std::int64_t total = 0;
    DWORD attributes = 0, tag = 0;
    if (!in.ok() || !QueryDetails(in.get(), basic, total) || !QueryAttributeTag(in.get(), attributes, tag))
        return false;
    if (IsLink(attributes, tag))
        return CopyLink(in.get(), basic, folder, name, temporary, destination_path, progress);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastErrorNotSupported();
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return CopyFileData(in.get(), basic, total, folder, name, temporary, destination_path, progress,
                            durable);
    // A reparse point that holds its own data (deduplicated, cloud or compressed files) gives that
    // data only through the system's filter: opened again, not as itself, and read only when it is
    // still the entry opened as itself (a link that took its place since would be followed).
    const OwnedHandle data_in(
        OpenRelativeThroughFilters(source_folder, source_name, kSourceAccess, kSourceOptions));
    EntryIdentity opened, reopened;
    if (!data_in.ok() || IdentityOfHandle(in.get(), opened) != ReadStatus::kRead ||
        IdentityOfHandle(data_in.get(), reopened) != ReadStatus::kRead)
        return false;
    if (!reopened.SameEntry(opened)) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return false;
    }
    if (!QueryDetails(data_in.get(), basic, total) || !QueryAttributeTag(data_in.get(), attributes, tag))
        return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        SetLastErrorNotSupported();
        return false;
    }
    return CopyFileData(data_in.get(), basic, total, folder, name, temporary, destination_path, progress,
                        durable);
}

} // namespace platform::win32
