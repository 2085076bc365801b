// Directory search, tree reading and file-system changes on Windows: thin calls to the wide Win32
// functions, every path in its \\?\ form so that no length limits it.
#include "platform/last_error.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <windows.h>

namespace platform {
namespace {

std::int64_t Size(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

using win32::FileSystemPath;

FoundEntry MakeEntry(const WIN32_FIND_DATAW& data) {
    FoundEntry entry;
    entry.name = win32::Narrow(data.cFileName);
    entry.attributes = data.dwFileAttributes;
    entry.size = Size(data.nFileSizeHigh, data.nFileSizeLow);
    return entry;
}

std::string ChildPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || FindLastSeparator(directory) == directory.size() - 1)
        return directory + name;
    return directory + '\\' + name;
}

// The search that lists every entry of a directory: the wildcard is the last name alone, so no
// name inside the directory's path is taken as a pattern.
std::wstring ListingPattern(const std::string& directory) {
    std::wstring pattern = FileSystemPath(directory.empty() ? "." : directory);
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    return pattern + L'*';
}

bool IsMissingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

struct CopyContext {
    CopyProgressRoutine routine;
    void* data;
    bool end_told = false; // the routine has seen the whole file transferred
};

DWORD CALLBACK ForwardCopyProgress(LARGE_INTEGER total_size, LARGE_INTEGER transferred, LARGE_INTEGER,
                                   LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID context_pointer) {
    auto* context = static_cast<CopyContext*>(context_pointer);
    context->end_told = transferred.QuadPart == total_size.QuadPart;
    return context->routine(total_size.QuadPart, transferred.QuadPart, context->data) == 0 ? PROGRESS_CONTINUE
                                                                                           : PROGRESS_CANCEL;
}

} // namespace

struct DirectorySearch::State {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

DirectorySearch::DirectorySearch() = default;
DirectorySearch::~DirectorySearch() { Close(); }

bool DirectorySearch::Start(const std::string& directory, FoundEntry& first) {
    Close();
    if (HookRefuses(FileOperation::kListDirectory, directory))
        return false;
    WIN32_FIND_DATAW data;
    const HANDLE handle = FindFirstFileW(ListingPattern(directory).c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    state_ = std::make_unique<State>();
    state_->handle = handle;
    first = MakeEntry(data);
    return true;
}

bool DirectorySearch::Next(FoundEntry& next) {
    if (!state_)
        return false;
    WIN32_FIND_DATAW data;
    if (!FindNextFileW(state_->handle, &data))
        return false;
    next = MakeEntry(data);
    return true;
}

void DirectorySearch::Close() {
    if (state_)
        FindClose(state_->handle);
    state_.reset();
}

bool DirectorySearch::IsOpen() const { return state_ != nullptr; }

bool LookUpEntry(const std::string& path, FoundEntry& entry) {
    // As a search would, find nothing for a path that ends with a separator.
    if (path.empty() || FindLastSeparator(path) == path.size() - 1) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(FileSystemPath(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    const std::size_t separator = FindLastSeparator(path);
    entry.name = separator == std::string::npos ? path : path.substr(separator + 1);
    entry.attributes = data.dwFileAttributes;
    entry.size = Size(data.nFileSizeHigh, data.nFileSizeLow);
    entry.complete = true;
    return true;
}

// Windows keeps no descriptor: the path is the directory, and each read is one call on it.
struct OpenDirectory::Handle {};

OpenDirectory::OpenDirectory(std::string path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

OpenDirectory::~OpenDirectory() = default;

std::unique_ptr<OpenDirectory> OpenDirectory::Open(const std::string& path, ReadStatus& status) {
    status = ReadStatus::kRead; // the listing tells whether it can be read
    return std::unique_ptr<OpenDirectory>(new OpenDirectory(path, std::make_unique<Handle>()));
}

std::unique_ptr<OpenDirectory> OpenDirectory::OpenChild(const std::string& name, ReadStatus& status) const {
    status = ReadStatus::kRead;
    return std::unique_ptr<OpenDirectory>(
        new OpenDirectory(ChildPath(path_, name), std::make_unique<Handle>()));
}

ReadStatus OpenDirectory::ReadEntries(std::vector<FoundEntry>& entries) const {
    if (HookRefuses(FileOperation::kListDirectory, path_))
        return ReadStatus::kFailed;
    // The basic information leaves out the short names; the large fetch asks a share for many
    // entries per round trip. Sizes and attributes come with every entry.
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileExW(ListingPattern(path_).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An empty drive root lists nothing, not even "."; anything else that lists nothing is not
        // taken for empty.
        if (error == ERROR_FILE_NOT_FOUND) {
            const DWORD attributes = GetFileAttributesW(FileSystemPath(path_).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return ReadStatus::kRead;
            return ReadStatus::kFailed;
        }
        return IsMissingError(error) ? ReadStatus::kMissing : ReadStatus::kFailed;
    }
    DWORD error = ERROR_NO_MORE_FILES;
    do {
        FoundEntry entry = MakeEntry(data);
        if (entry.name != "." && entry.name != "..")
            entries.push_back(std::move(entry));
        if (!FindNextFileW(search, &data)) {
            error = GetLastError();
            break;
        }
    } while (true);
    FindClose(search);
    // A listing cut short says nothing about the entries after it.
    if (error != ERROR_NO_MORE_FILES) {
        SetLastError(error);
        return ReadStatus::kFailed;
    }
    return ReadStatus::kRead;
}

ReadStatus OpenDirectory::ReadDetails(FoundEntry& entry) const {
    const std::string path = ChildPath(path_, entry.name);
    if (HookRefuses(FileOperation::kReadDetails, path))
        return ReadStatus::kFailed;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(FileSystemPath(path).c_str(), GetFileExInfoStandard, &data))
        return IsMissingError(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
    entry.attributes = data.dwFileAttributes;
    entry.size = Size(data.nFileSizeHigh, data.nFileSizeLow);
    entry.complete = true;
    return ReadStatus::kRead;
}

namespace {

// The start of a symbolic link's reparse data (REPARSE_DATA_BUFFER, which only the driver kit
// declares), followed by the path buffer the offsets point into.
struct SymbolicLinkReparseData {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_name_offset;
    WORD substitute_name_length;
    WORD print_name_offset;
    WORD print_name_length;
    ULONG flags;
};

constexpr ULONG kSymbolicLinkTag = 0xA000000CUL;  // IO_REPARSE_TAG_SYMLINK
constexpr ULONG kNameSurrogateBit = 0x20000000UL; // the tag names another place
constexpr ULONG kRelativeSymbolicLink = 1;        // SYMLINK_FLAG_RELATIVE
constexpr DWORD kGetReparsePoint = 0x000900A8;    // FSCTL_GET_REPARSE_POINT
constexpr DWORD kReparseBufferSize = 16 * 1024;   // MAXIMUM_REPARSE_DATA_BUFFER_SIZE

} // namespace

ReadStatus OpenDirectory::ReadLinkTarget(const std::string& name, LinkTarget& target) const {
    const std::string path = ChildPath(path_, name);
    if (HookRefuses(FileOperation::kReadDetails, path))
        return ReadStatus::kFailed;
    const HANDLE file =
        CreateFileW(FileSystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return IsMissingError(GetLastError()) ? ReadStatus::kMissing : ReadStatus::kFailed;
    std::vector<unsigned char> buffer(kReparseBufferSize);
    DWORD length = 0;
    const bool read = DeviceIoControl(file, kGetReparsePoint, nullptr, 0, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), &length, nullptr) != FALSE;
    const DWORD error = GetLastError();
    CloseHandle(file);
    target = LinkTarget{};
    if (!read)
        return error == ERROR_NOT_A_REPARSE_POINT ? ReadStatus::kRead : ReadStatus::kFailed;
    if (length < sizeof(DWORD))
        return ReadStatus::kFailed;
    SymbolicLinkReparseData header;
    std::memcpy(&header.tag, buffer.data(), sizeof header.tag);
    // A reparse point that names no other place (deduplicated, cloud or compressed files) holds
    // its own data and is copied as a file.
    if ((header.tag & kNameSurrogateBit) == 0)
        return ReadStatus::kRead;
    target.is_link = true;
    if (header.tag != kSymbolicLinkTag || length < sizeof header)
        return ReadStatus::kRead; // a junction or another kind of link: a place of its own
    std::memcpy(&header, buffer.data(), sizeof header);
    const std::size_t begin = sizeof header + header.substitute_name_offset;
    if (begin + header.substitute_name_length > length)
        return ReadStatus::kFailed;
    std::wstring text(header.substitute_name_length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), buffer.data() + begin, text.size() * sizeof(wchar_t));
    for (wchar_t& character : text)
        if (character == L'/')
            character = L'\\';
    target.text = win32::Narrow(text);
    // A relative link may still begin at the drive's root ("\x") or name a drive ("D:x").
    target.relative = (header.flags & kRelativeSymbolicLink) != 0 && !text.empty() && text.front() != L'\\' &&
                      text.find(L':') == std::wstring::npos;
    return ReadStatus::kRead;
}

bool CreateOneDirectory(const std::string& path) {
    return !HookRefuses(FileOperation::kCreateDirectory, path) &&
           CreateDirectoryW(FileSystemPath(path).c_str(), nullptr) != FALSE;
}

bool DeleteOneFile(const std::string& path) {
    return !HookRefuses(FileOperation::kDeleteFile, path) &&
           DeleteFileW(FileSystemPath(path).c_str()) != FALSE;
}

bool RemoveEmptyDirectory(const std::string& path) {
    return !HookRefuses(FileOperation::kRemoveDirectory, path) &&
           RemoveDirectoryW(FileSystemPath(path).c_str()) != FALSE;
}

// Renames a finished copy over the destination (a file or link; never a directory).
static bool ReplaceEntry(const std::string& from, const std::string& to) {
    return !HookRefuses(FileOperation::kReplace, to) &&
           MoveFileExW(FileSystemPath(from).c_str(), FileSystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) !=
               FALSE;
}

// Deletes the temporary file of a failed copy, even when the copy made it read-only. The error of
// the failure stays the last error.
static bool DiscardOwnFile(const std::string& path) {
    const KeepLastError keep;
    const std::wstring wide = FileSystemPath(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(wide.c_str()) != FALSE;
}

namespace {

constexpr DWORD kSetSparse = 0x000900C4;            // FSCTL_SET_SPARSE
constexpr DWORD kQueryAllocatedRanges = 0x000940CF; // FSCTL_QUERY_ALLOCATED_RANGES
constexpr DWORD kSparseChunk = 1u << 20;

struct AllocatedRange {
    LARGE_INTEGER offset;
    LARGE_INTEGER length;
};

// Copies a sparse source into a new sparse file: the file is made sparse before any data goes in,
// then only the ranges the source has allocated are written at their offsets and the size is set,
// so the holes take no space. The routine hears the bytes passed, holes included.
bool CopySparseFile(HANDLE in, HANDLE out, std::int64_t total, CopyProgressRoutine routine, void* data) {
    const auto go_on = [&](std::int64_t transferred) {
        if (routine == nullptr || routine(total, transferred, data) == 0)
            return true;
        SetLastErrorCancelled();
        return false;
    };
    DWORD returned = 0;
    if (!DeviceIoControl(out, kSetSparse, nullptr, 0, nullptr, 0, &returned, nullptr) || !go_on(0))
        return false;
    std::vector<char> buffer(kSparseChunk);
    AllocatedRange query{};
    query.length.QuadPart = total;
    std::vector<AllocatedRange> ranges(64);
    for (;;) {
        const BOOL all =
            DeviceIoControl(in, kQueryAllocatedRanges, &query, sizeof query, ranges.data(),
                            static_cast<DWORD>(ranges.size() * sizeof(AllocatedRange)), &returned, nullptr);
        if (!all && GetLastError() != ERROR_MORE_DATA)
            return false;
        const std::size_t count = returned / sizeof(AllocatedRange);
        for (std::size_t i = 0; i < count; ++i) {
            std::int64_t offset = ranges[i].offset.QuadPart;
            const std::int64_t end = offset + ranges[i].length.QuadPart;
            while (offset < end) {
                const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(end - offset, kSparseChunk));
                OVERLAPPED at{};
                at.Offset = static_cast<DWORD>(offset);
                at.OffsetHigh = static_cast<DWORD>(offset >> 32);
                DWORD got = 0, written = 0;
                if (!ReadFile(in, buffer.data(), want, &got, &at))
                    return false;
                if (got == 0)
                    break; // the source is shorter now
                if (!WriteFile(out, buffer.data(), got, &written, &at))
                    return false;
                if (written != got) {
                    SetLastError(ERROR_WRITE_FAULT);
                    return false;
                }
                offset += got;
                if (!go_on(offset))
                    return false;
            }
        }
        if (all || count == 0)
            break;
        // More ranges than the buffer held: ask again from the end of the last one.
        const AllocatedRange& last = ranges[count - 1];
        query.offset.QuadPart = last.offset.QuadPart + last.length.QuadPart;
        query.length.QuadPart = total - query.offset.QuadPart;
    }
    FILE_END_OF_FILE_INFO size{};
    size.EndOfFile.QuadPart = total;
    return SetFileInformationByHandle(out, FileEndOfFileInfo, &size, sizeof size) && go_on(total);
}

// Some systems' copies (Wine's, for a small file) report no progress at all: the routine is told
// the end all the same, and may still cancel the copy.
bool TellEnd(const std::string& temporary, const CopyContext& context) {
    if (context.routine == nullptr || context.end_told)
        return true;
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::int64_t size =
        GetFileAttributesExW(FileSystemPath(temporary).c_str(), GetFileExInfoStandard, &data)
            ? Size(data.nFileSizeHigh, data.nFileSizeLow)
            : 0;
    if (context.routine(size, size, context.data) == 0)
        return true;
    SetLastErrorCancelled();
    return false;
}

// The sparse copy into the temporary file, with the source's times and attributes.
bool CopySparseToTemporary(const std::string& source, const std::string& temporary,
                           CopyProgressRoutine routine, void* data) {
    const HANDLE in =
        CreateFileW(FileSystemPath(source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE out = GetFileInformationByHandle(in, &info)
                           ? CreateFileW(FileSystemPath(temporary).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                           : INVALID_HANDLE_VALUE;
    bool ok = out != INVALID_HANDLE_VALUE &&
              CopySparseFile(in, out, Size(info.nFileSizeHigh, info.nFileSizeLow), routine, data) &&
              SetFileTime(out, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
    {
        const KeepLastError keep; // a failure's reason, not the closes'
        CloseHandle(in);
    }
    if (out != INVALID_HANDLE_VALUE) {
        if (ok) {
            ok = CloseHandle(out) != FALSE;
        } else {
            const KeepLastError keep;
            CloseHandle(out);
        }
    }
    return ok && SetFileAttributesW(FileSystemPath(temporary).c_str(),
                                    info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
}

} // namespace

bool CopyFileWhole(const std::string& source, const std::string& destination, const std::string& temporary,
                   CopyProgressRoutine routine, void* data, std::uint32_t source_attributes) {
    if (HookRefuses(FileOperation::kCopy, source))
        return false;
    // A sparse file keeps its holes. Anything else goes through CopyFileExW, which makes a symbolic
    // link a link again (the passes copy only links whose targets stay inside the remote tree).
    // The listing's attributes, when given, spare a lookup: a file that became sparse since is
    // still copied whole, only without its holes.
    const DWORD attributes = source_attributes != kAttributesNotKnown
                                 ? source_attributes
                                 : GetFileAttributesW(FileSystemPath(source).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        if (CopySparseToTemporary(source, temporary, routine, data) && ReplaceEntry(temporary, destination))
            return true;
        DiscardOwnFile(temporary);
        return false;
    }
    // CopyFileExW may give the file its full size before the data is in; under the temporary name
    // that never passes for a finished copy.
    CopyContext context{routine, data};
    if (CopyFileExW(FileSystemPath(source).c_str(), FileSystemPath(temporary).c_str(),
                    routine ? ForwardCopyProgress : nullptr, &context, nullptr,
                    COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK) &&
        TellEnd(temporary, context) && ReplaceEntry(temporary, destination))
        return true;
    DiscardOwnFile(temporary);
    return false;
}

} // namespace platform
