// The Recycle Bin of a local volume, through the shell and never with its dialogs. The shell takes
// a path, not a handle: the path is the held folder's own, read from its handle at the moment of
// the move, and what happened is judged afterwards through the held folder again.
#include "platform/win32/trash.h"
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/language.h"
#include "platform/last_error.h"
#include "platform/test_seams.h"
#include "platform/trash.h"
#include "platform/win32/held_folder.h"
#include "platform/win32/nt_files.h"
#include "platform/win32/wide.h"

#include <algorithm>
#include <cwchar>

#include <windows.h>

#include <shellapi.h>

namespace platform {
namespace win32 {

bool DriveHasRecycleBin(UINT drive_type) { return drive_type == DRIVE_FIXED; }

std::wstring ShellPath(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\"))
        return path.substr(4);
    return path;
}

namespace {

// Whether the shell's path parsing keeps a name as it is.
bool ShellTakesName(std::wstring_view name) {
    // A pattern: the shell would act on every entry it matches.
    if (name.empty() || name.find_first_of(L"*?") != std::wstring_view::npos)
        return false;
    // A trailing space or dot is trimmed.
    if (name.ends_with(L' ') || name.ends_with(L'.'))
        return false;
    // A device name, with an extension (aux.c) or without, names the device.
    std::wstring base(name.substr(0, name.find(L'.')));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"})
        if (base == device)
            return false;
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT"))) {
        const wchar_t digit = base[3];
        if ((digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
            digit == L'\u00B3')
            return false;
    }
    return true;
}

} // namespace

bool ShellReachesPath(std::wstring_view path) {
    // The drive ("C:\") or the share ("\\server\share\") is no name of the tree.
    std::size_t at = 0;
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') {
        at = 3;
    } else if (path.starts_with(L"\\\\")) {
        const std::size_t server_end = path.find(L'\\', 2);
        const std::size_t share_end =
            server_end == std::wstring_view::npos ? server_end : path.find(L'\\', server_end + 1);
        if (share_end == std::wstring_view::npos)
            return false;
        at = share_end + 1;
    } else {
        return false;
    }
    while (at < path.size()) {
        const std::size_t end = std::min(path.find(L'\\', at), path.size());
        if (!ShellTakesName(path.substr(at, end - at)))
            return false;
        at = end + 1;
    }
    return true;
}

} // namespace win32

namespace {

// The folder's path now, whatever it was opened by (GetFinalPathNameByHandleW), in the \\?\ form.
bool CurrentPath(HANDLE folder, std::wstring& path) {
    // Room for the longest path the system has, asked once. Wine 8 gives no path longer than
    // MAX_PATH (ERROR_MORE_DATA): there an entry of a deeper folder is refused.
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(folder, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0)
        return false;
    if (length >= buffer.size()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    buffer.resize(length);
    path = std::move(buffer);
    return true;
}

// Whether the path still names the folder held: a folder renamed since, or a system that gives
// the path a handle was opened by (Wine), names another or none.
bool StillNamesHeldFolder(const std::wstring& path, HANDLE held) {
    EntryIdentity named, own;
    if (win32::IdentityOfHandle(held, own) != ReadStatus::kRead)
        return false;
    const ReadStatus read = ReadIdentity(win32::Narrow(path), named);
    if (read == ReadStatus::kRead && named.SameEntry(own))
        return true;
    if (read == ReadStatus::kFailed)
        return false;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
}

// The root of the volume a folder lies on, as the shell takes it ("C:\", "\\server\share\").
bool VolumeRoot(const std::wstring& folder_path, std::wstring& root) {
    std::wstring buffer(folder_path.size() + 2, L'\0');
    if (!GetVolumePathNameW(folder_path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())))
        return false;
    buffer.resize(wcslen(buffer.c_str()));
    root = win32::ShellPath(buffer);
    return true;
}

class RecycleBin final : public Trash {
  public:
    bool Put(const HeldFolder& folder, const std::string& name, const std::string&) override {
        // The shell records the path it acts on as the entry's place, and that is the held
        // folder's path now: original_path differs from it only when the folder has been renamed.
        std::wstring wide;
        if (folder.RefusedAt(FileOperation::kMoveEntry, name) || !win32::EntryName(name, wide))
            return false;
        const HANDLE held = folder.handle().folder;
        // Only an entry there by its own name goes: never one a short name reaches.
        FoundEntry entry;
        if (!folder.LookUp(name, entry))
            return false;
        std::wstring path;
        if (!CurrentPath(held, path) || !StillNamesHeldFolder(path, held))
            return false;
        path = win32::ShellPath(path);
        if (!path.ends_with(L'\\'))
            path += L'\\';
        path += wide;
        // The shell parses the path: one it would read as another entry's is never handed to it.
        if (!win32::ShellReachesPath(path)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        // SHFileOperationW takes paths shorter than MAX_PATH only, whatever the process declares.
        if (path.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        path.push_back(L'\0'); // a list of one path, ended by a second NUL
        SHFILEOPSTRUCTW operation{};
        operation.wFunc = FO_DELETE;
        operation.pFrom = path.c_str();
        operation.fFlags = FOF_ALLOWUNDO | FOF_NO_UI;
        const int result = SHFileOperationW(&operation);
        // Judged by the folder held, not by the shell's answer: the entry gone is the only success.
        if (!folder.LookUp(name, entry)) {
            if (win32::IsNameNotFound(GetLastError()))
                return true;
            return false; // the lookup's own failure says nothing about where the entry is
        }
        // The shell's own codes (DE_SAMEFILE 0x71 to DE_ERROR_MAX 0xB7, 0x402, 0x10000 and up) are
        // no Win32 errors; LastErrorText would give another error's text for them.
        const bool win32_error =
            result > 0 && !(result >= 0x71 && result <= 0xB7) && result != 0x402 && result < 0x10000;
        SetLastError(win32_error ? static_cast<DWORD>(result) : ERROR_ACCESS_DENIED);
        return false;
    }

    // $RECYCLE.BIN at the drive's root, which a run leaves alone by its name.
    std::optional<EntryIdentity> Location() const override { return std::nullopt; }
};

} // namespace

std::unique_ptr<Trash> Trash::For(const HeldFolder& folder, std::string& reason) {
    if (HookRefuses(FileOperation::kFindTrash, folder.Path())) {
        reason = LastErrorText();
        return nullptr;
    }
    std::wstring path, root;
    if (!CurrentPath(folder.handle().folder, path) || !VolumeRoot(path, root)) {
        reason = LastErrorText();
        return nullptr;
    }
    // A network, removable or unknown drive has no Recycle Bin: the shell would delete for good.
    SHQUERYRBINFO info{};
    info.cbSize = sizeof info;
    if (!win32::DriveHasRecycleBin(GetDriveTypeW(root.c_str())) ||
        FAILED(SHQueryRecycleBinW(root.c_str(), &info))) {
        reason = (UserPrefersChinese() ? "此磁盘没有回收站: " : "this drive has no Recycle Bin: ") +
                 win32::Narrow(root);
        return nullptr;
    }
    return std::make_unique<RecycleBin>();
}

} // namespace platform
