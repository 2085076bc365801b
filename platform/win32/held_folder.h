// What a held folder and an open directory of a tree being read are on Windows, for the files of
// platform/win32 that act through one.
#pragma once

#include "platform/entries.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/tree_reading.h"

#include <mutex>
#include <string>

#include <windows.h>

namespace platform {

struct HeldFolder::Handle {
    HANDLE folder = INVALID_HANDLE_VALUE; // listed, looked into, and the root of every relative open
    std::mutex listing;                   // a listing moves the handle's place in the folder
    ~Handle();
};

struct OpenDirectory::Handle {
    HANDLE folder = INVALID_HANDLE_VALUE; // listed, and the root of every relative open
    std::mutex listing;                   // a listing moves the handle's place in the folder
    ~Handle();
};

namespace win32 {

// The identity of the entry an open handle is of (GetFileInformationByHandle).
ReadStatus IdentityOfHandle(HANDLE handle, EntryIdentity& identity);

// Copies the entry source_name of the folder open as source_folder into the folder open as folder
// under name (see HeldFolder::CopyInto); destination_path names it for the test seam. durable: the
// copy's data is flushed to the disk before it takes its name (CopyOptions::durable); chunk_bytes as
// CopyOptions::chunk_bytes.
bool CopyIntoFolder(HANDLE source_folder, const std::wstring& source_name, HANDLE folder,
                    const std::wstring& name, const std::wstring& temporary,
                    const std::string& destination_path, CopyProgressRoutine routine, void* data,
                    bool durable, std::size_t chunk_bytes);

} // namespace win32
} // namespace platform
