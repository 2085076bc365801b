// What only Windows has of a held folder: links told from other reparse points by their tag, link
// targets read from reparse data, short (8.3) names that must not reach an entry, read-only
// entries that are still deleted and replaced, and entries moved between held folders.
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/test_seams.h"
#include "platform/tree_reading.h"
#include "platform/win32/reparse.h"
#include "platform/win32/wide.h"

#include "tests/support/hold.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing_support::Exists;
using testing_support::MakeDirectories;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// The reparse tags of a symbolic link and a junction, which LinkData and MakeJunction write into
// reparse data.
constexpr std::uint32_t kSymbolicLinkTag = 0xA000000C;
constexpr std::uint32_t kMountPointTag = 0xA0000003;

using testing_support::Hold;

DWORD AttributesOf(const std::string& path) {
    // Reads through FileSystemPath's form of the path; the result is INVALID_FILE_ATTRIBUTES when
    // the entry cannot be read.
    return GetFileAttributesW(platform::win32::FileSystemPath(path).c_str());
}

bool SetReadOnly(const std::string& path, bool read_only) {
    const DWORD attributes = AttributesOf(path);
    const DWORD wanted =
        read_only ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
    // The attribute is written only if the first read succeeded, and it is read back. So the
    // function returns false where the system does not keep read-only, which lets a test skip.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(platform::win32::FileSystemPath(path).c_str(), wanted) &&
           (AttributesOf(path) & FILE_ATTRIBUTE_READONLY) == (read_only ? FILE_ATTRIBUTE_READONLY : 0u);
}

// Reparse data as FSCTL_GET_REPARSE_POINT gives it for a symbolic link (with its flags) or a
// junction (without), the substitute name first in the path buffer, the print name after it.
std::vector<unsigned char> LinkData(std::uint32_t tag, const std::wstring& substitute,
                                    const std::wstring& print, std::uint32_t flags = 0) {
    const bool symbolic = tag == kSymbolicLinkTag;
    // These are the bytes between the 8-byte header and the path buffer: four 16-bit name offsets
    // and lengths, plus the 4-byte flags that only a symbolic link has.
    const std::size_t names = symbolic ? 12 : 8;
    // Both names are stored with a terminating null each. For example, "data" and "data" take (4 +
    // 4 + 2) × 2 = 20 bytes, so a junction's data is 8 + 8 + 20 = 36 bytes.
    const std::size_t path_bytes = (substitute.size() + print.size() + 2) * sizeof(wchar_t);
    std::vector<unsigned char> data(8 + names + path_bytes, 0);
    // Writes a value truncated to 16 bits at a byte offset; memcpy avoids unaligned writes.
    const auto put16 = [&](std::size_t at, std::size_t value) {
        const auto word = static_cast<std::uint16_t>(value);
        std::memcpy(data.data() + at, &word, sizeof word);
    };
    std::memcpy(data.data(), &tag, sizeof tag);
    // The data length at offset 4 counts the bytes after the 8-byte header; bytes 6 and 7 stay
    // zero.
    put16(4, names + path_bytes);
    put16(8, 0);
    // The substitute name starts the path buffer, and its length is in bytes without its null.
    put16(10, substitute.size() * sizeof(wchar_t));
    // The print name's offset skips the substitute name and its null.
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    if (symbolic)
        std::memcpy(data.data() + 16, &flags, sizeof flags);
    // The path buffer starts after the header and the names block, at offset 20 for a symbolic
    // link and 16 for a junction.
    std::memcpy(data.data() + 8 + names, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(data.data() + 8 + names + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    return data;
}

TEST(Reparse, OnlyLinksAreReportedAsLinks) {
    constexpr std::uint32_t kFile = FILE_ATTRIBUTE_ARCHIVE;
    constexpr std::uint32_t kFolder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr std::uint32_t kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
    constexpr std::uint32_t kHidden = FILE_ATTRIBUTE_HIDDEN;
    using Kind = platform::EntryKind;
    const struct Case {
        const char* what;
        std::uint32_t attributes;
        std::uint32_t tag;
        Kind kind;
        bool folder_link;
    } cases[] = {
        {"a symbolic link to a file", kFile | kReparse, 0xA000000C, Kind::kLink, false},
        {"a symbolic link to a folder", kFolder | kReparse, 0xA000000C, Kind::kLink, true},
        {"a junction", kFolder | kReparse, 0xA0000003, Kind::kLink, true},
        {"a WSL symbolic link", kFile | kReparse, 0xA000001D, Kind::kLink, false},
        {"a container's link", kFolder | kReparse, 0xA0000027, Kind::kLink, true},
        {"a tag not known", kFile | kReparse, 0, Kind::kLink, false},
        {"a cloud placeholder file", kFile | kReparse, 0x9000001A, Kind::kFile, false},
        {"a cloud placeholder folder", kFolder | kReparse, 0x9000101A, Kind::kFolder, false},
        {"another cloud provider's placeholder", kFolder | kReparse, 0x9000F01A, Kind::kFolder, false},
        {"a deduplicated file", kFile | kReparse, 0x80000013, Kind::kFile, false},
        {"a compressed (WOF) file", kFile | kReparse, 0x80000017, Kind::kFile, false},
        {"an app execution alias", kFile | kReparse, 0x8000001B, Kind::kFile, false},
        {"a file of a storage manager", kFile | kReparse, 0xC0000004, Kind::kFile, false},
        {"no reparse point, a stray tag", kFile, 0xA000000C, Kind::kFile, false},
        {"no reparse point", kFolder, 0, Kind::kFolder, false},
        {"a hidden file", kFile | kHidden, 0, Kind::kFile, false},
        {"a hidden junction", kFolder | kHidden | kReparse, 0xA0000003, Kind::kLink, true},
        {"a device", FILE_ATTRIBUTE_DEVICE, 0, Kind::kSpecial, false},
    };
    for (const Case& c : cases) {
        // IsLink must say "link" exactly when DescribeEntry gives kLink. The table holds the tag
        // alone to that answer: a tag without the reparse attribute is not a link, and other tags
        // keep the kind the attributes give.
        EXPECT_EQ(platform::win32::IsLink(c.attributes, c.tag), c.kind == Kind::kLink) << c.what;
        platform::FoundEntry entry;
        platform::win32::DescribeEntry(c.attributes, c.tag, entry);
        EXPECT_EQ(entry.kind, c.kind) << c.what;
        EXPECT_EQ(entry.folder_link, c.folder_link) << c.what;
        // Hidden comes from the attribute alone, whatever the tag.
        EXPECT_EQ(entry.hidden, (c.attributes & kHidden) != 0) << c.what;
    }
}

TEST(Reparse, ReadsWhereALinkPoints) {
    const struct Case {
        const char* what;
        std::vector<unsigned char> data;
        bool is_link;
        bool relative;
        const char* text;
    } cases[] = {
        {"a junction", LinkData(kMountPointTag, L"\\??\\C:\\data\\in", L"C:\\data\\in"), true, false,
         "\\??\\C:\\data\\in"},
        {"a junction whose text looks relative", LinkData(kMountPointTag, L"data", L"data"), true, false,
         "data"},
        {"a relative symbolic link to a folder",
         LinkData(kSymbolicLinkTag, L"..\\sibling", L"..\\sibling", 1), true, true, "..\\sibling"},
        {"a relative symbolic link written with slashes", LinkData(kSymbolicLinkTag, L"a/b", L"a/b", 1), true,
         true, "a\\b"},
        {"an absolute symbolic link", LinkData(kSymbolicLinkTag, L"\\??\\D:\\x", L"D:\\x"), true, false,
         "\\??\\D:\\x"},
        {"a relative link from the drive's root", LinkData(kSymbolicLinkTag, L"\\x", L"\\x", 1), true, false,
         "\\x"},
        {"a relative link naming a drive", LinkData(kSymbolicLinkTag, L"D:x", L"D:x", 1), true, false, "D:x"},
        {"another kind of link", LinkData(0xA000001D, L"", L""), true, false, ""},
        {"a cloud placeholder", LinkData(0x9000001A, L"", L""), false, false, ""},
        {"a deduplicated file", LinkData(0x80000013, L"", L""), false, false, ""},
    };
    for (const Case& c : cases) {
        platform::LinkTarget target;
        // "stale" is set first, so cases that expect empty text show that the parser overwrites
        // the text even for entries that are not links.
        target.text = "stale";
        // Parsing succeeds for every well-formed case, including tags that are not links, where
        // is_link comes back false.
        ASSERT_TRUE(platform::win32::ParseLinkTarget(c.data.data(), c.data.size(), target)) << c.what;
        EXPECT_EQ(target.is_link, c.is_link) << c.what;
        EXPECT_EQ(target.relative, c.relative) << c.what;
        EXPECT_EQ(target.text, c.text) << c.what;
    }
    // Data cut short is never read past its end.
    const std::vector<unsigned char> whole = LinkData(kSymbolicLinkTag, L"..\\sibling", L"..\\sibling", 1);
    // For the relative link, 8 + 12 + 44 = 64 bytes. A length of 0 or 6 cuts into the header, 16
    // cuts before the flags end, and 32 cuts into the path buffer; every one must be refused.
    for (const std::size_t length : {std::size_t{0}, std::size_t{6}, std::size_t{16}, whole.size() / 2}) {
        platform::LinkTarget target;
        EXPECT_FALSE(platform::win32::ParseLinkTarget(whole.data(), length, target)) << length << " bytes";
    }
}

// A junction at link pointing at target, where the system lets this process make one.
bool MakeJunction(const std::string& target, const std::string& link) {
    // A junction is set on an empty folder, which is made first.
    MakeDirectories(link);
    // Write access is needed to set reparse data. FILE_FLAG_BACKUP_SEMANTICS lets a folder be
    // opened, and FILE_FLAG_OPEN_REPARSE_POINT opens the entry itself.
    const HANDLE folder =
        CreateFileW(platform::win32::FileSystemPath(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring absolute = platform::win32::Widen(target);
    std::vector<unsigned char> data = LinkData(kMountPointTag, L"\\??\\" + absolute, absolute);
    DWORD returned = 0;
    const bool made = DeviceIoControl(folder, 0x000900A4 /* FSCTL_SET_REPARSE_POINT */, data.data(),
                                      static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(folder);
    // The handle is closed before the check. The junction counts as made only if the folder now
    // carries the reparse attribute.
    return made && (AttributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A relative symbolic link to a folder, where the system lets this process make one.
bool MakeRelativeFolderLink(const std::wstring& target, const std::string& link) {
    const DWORD unprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // The result is ignored; whether a link was made is judged only by the attributes read
    // afterwards.
    CreateSymbolicLinkW(platform::win32::FileSystemPath(link).c_str(), target.c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged);
    const DWORD attributes = AttributesOf(link);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(HeldFolderWindows, ReadsAFolderLinksTargetAndNeverEntersIt) {
    ScratchDir local;
    MakeDirectories(local / "target");
    // Both a junction and a relative link are needed, or the test is skipped.
    if (!MakeJunction(local / "target", local / "junction") ||
        !MakeRelativeFolderLink(L"target", local / "relative"))
        GTEST_SKIP() << "this system made no junction or link to a folder for the test (Wine makes "
                        "neither; Windows wants the right to make links)";
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);
    platform::ReadStatus status;
    // An OpenDirectory on the same folder must agree with the held folder on each link.
    const auto open = platform::OpenDirectory::Open(local.path(), status);
    ASSERT_TRUE(open) << platform::LastErrorText();
    std::vector<platform::FoundEntry> listed;
    ASSERT_TRUE(folder->List(listed));
    const struct Case {
        const char* name;
        bool relative;
    } cases[] = {{"junction", false}, {"relative", true}};
    for (const Case& c : cases) {
        platform::LinkTarget held, read;
        ASSERT_EQ(folder->ReadLinkTarget(c.name, held), platform::ReadStatus::kRead) << c.name;
        ASSERT_EQ(open->ReadLinkTarget(c.name, read), platform::ReadStatus::kRead) << c.name;
        for (const platform::LinkTarget& target : {held, read}) {
            EXPECT_TRUE(target.is_link) << c.name;
            EXPECT_EQ(target.relative, c.relative) << c.name;
            EXPECT_NE(target.text.find("target"), std::string::npos) << c.name << ": " << target.text;
        }
        bool folder_link = false;
        // The link must be listed both as kLink and with folder_link set.
        for (const platform::FoundEntry& entry : listed)
            folder_link |=
                entry.name == c.name && entry.kind == platform::EntryKind::kLink && entry.folder_link;
        EXPECT_TRUE(folder_link) << c.name << ": listed as a link to a folder";
        EXPECT_EQ(folder->OpenChild(c.name, status), nullptr) << c.name;
        EXPECT_EQ(open->OpenChild(c.name, status), nullptr) << c.name;
    }
    platform::LinkTarget plain;
    // Reading a target succeeds on a plain folder too, with is_link false.
    ASSERT_EQ(folder->ReadLinkTarget("target", plain), platform::ReadStatus::kRead);
    EXPECT_FALSE(plain.is_link) << "a plain folder";
}

TEST(HeldFolderWindows, DeletesAndReplacesReadOnlyFiles) {
    ScratchDir remote, local;
    WriteFile(remote / "new", "new data");
    WriteFile(remote / "kept read-only", "read-only data");
    // The source is read-only, so its copy comes out read-only, and the second round must replace
    // a read-only file.
    ASSERT_TRUE(SetReadOnly(remote / "kept read-only", true));
    for (const char* name : {"deleted", "replaced", "replaced again"}) {
        WriteFile(local / name, "old");
        ASSERT_TRUE(SetReadOnly(local / name, true)) << name;
    }
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);

    // Each local file starts read-only, yet it can be deleted or replaced through the held folder.
    EXPECT_TRUE(folder->DeleteEntry("deleted")) << platform::LastErrorText();
    EXPECT_TRUE(
        testing_support::CopyInto(*folder, remote / "new", "replaced", "replaced.partial", nullptr, nullptr))
        << platform::LastErrorText();
    // A read-only copy over a read-only file, twice: the first copy's own attribute must not stop
    // the second.
    for (int round = 0; round < 2; ++round)
        EXPECT_TRUE(testing_support::CopyInto(*folder, remote / "kept read-only", "replaced again",
                                              "replaced again.partial", nullptr, nullptr))
            << round << ": " << platform::LastErrorText();

    // "deleted" is gone, and no temporary name remains.
    EXPECT_THAT(Names(local.path()), ElementsAre("replaced", "replaced again"));
    EXPECT_EQ(ReadFile(local / "replaced"), "new data");
    EXPECT_EQ(AttributesOf(local / "replaced") & FILE_ATTRIBUTE_READONLY, 0u) << "as its source";
    EXPECT_EQ(ReadFile(local / "replaced again"), "read-only data");
    EXPECT_NE(AttributesOf(local / "replaced again") & FILE_ATTRIBUTE_READONLY, 0u) << "as its source";
    // Read-only is cleared on both files after the checks, so nothing read-only is left in the
    // scratch folders.
    SetReadOnly(local / "replaced again", false);
    SetReadOnly(remote / "kept read-only", false);
}

TEST(HeldFolderWindows, RemovesAReadOnlyFolderOnlyWhenEmpty) {
    ScratchDir local;
    MakeDirectories(local / "empty");
    MakeDirectories(local / "full");
    WriteFile(local / "full/inside", "kept");
    // Both folders must keep the read-only attribute, or the test is skipped.
    if (!SetReadOnly(local / "empty", true) || !SetReadOnly(local / "full", true))
        GTEST_SKIP() << "this system keeps no read-only attribute on a folder (Wine)";
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->RemoveFolder("empty")) << platform::LastErrorText();
    EXPECT_FALSE(folder->RemoveFolder("full"));
    EXPECT_THAT(Names(local.path()), ElementsAre("full"));
    // The refused removal leaves the folder read-only as it was.
    EXPECT_NE(AttributesOf(local / "full") & FILE_ATTRIBUTE_READONLY, 0u) << "put back when it stays";
    EXPECT_EQ(ReadFile(local / "full/inside"), "kept");
    SetReadOnly(local / "full", false);
}

TEST(HeldFolderWindows, NeverReachesAnEntryByItsShortName) {
    ScratchDir local;
    WriteFile(local / "Report for 2024.docx", "long file");
    MakeDirectories(local / "Quarterly reports"); // empty: only its name may refuse its removal
    // Returns the last part of the short path, or an empty string when GetShortPathNameW fails (0)
    // or needs more than the buffer's 2 × MAX_PATH characters.
    const auto ShortName = [](const std::string& path) {
        wchar_t buffer[MAX_PATH * 2];
        const DWORD length =
            GetShortPathNameW(platform::win32::FileSystemPath(path).c_str(), buffer, MAX_PATH * 2);
        if (length == 0 || length >= MAX_PATH * 2)
            return std::string();
        const std::string short_path = platform::win32::Narrow(std::wstring_view(buffer, length));
        return short_path.substr(platform::FindLastSeparator(short_path) + 1);
    };
    const std::string file = ShortName(local / "Report for 2024.docx");
    const std::string folder_name = ShortName(local / "Quarterly reports");
    // The test is skipped if either name has no short form, or if the file's short form is its
    // long name.
    if (file.empty() || folder_name.empty() || file == "Report for 2024.docx")
        GTEST_SKIP() << "this volume makes no short names";
    const auto folder = Hold(local.path());
    ASSERT_TRUE(folder);

    platform::FoundEntry entry;
    ASSERT_TRUE(folder->LookUp("Report for 2024.docx", entry)) << platform::LastErrorText();
    // 9 is the length of "long file".
    EXPECT_EQ(entry.size, 9);
    // Letter case does not matter to a lookup, so the refusals below come from the short form and
    // not from spelling.
    ASSERT_TRUE(folder->LookUp("REPORT FOR 2024.DOCX", entry)) << "letter case aside";

    const struct Case {
        const char* what;
        // Each case gets the file's and the folder's short names and returns true only when the
        // held folder refused the operation.
        bool (*refused)(const platform::HeldFolder&, const std::string& file, const std::string& folder);
    } cases[] = {
        {"looked up",
         [](const platform::HeldFolder& f, const std::string& name, const std::string&) {
             platform::FoundEntry found;
             // The failure must be ERROR_FILE_NOT_FOUND, so the short name counts as absent rather
             // than as some other error.
             return !f.LookUp(name, found) && platform::LastErrorCode() == ERROR_FILE_NOT_FOUND;
         }},
        {"opened as a folder",
         [](const platform::HeldFolder& f, const std::string&, const std::string& name) {
             platform::ReadStatus status;
             return f.OpenChild(name, status) == nullptr && status == platform::ReadStatus::kMissing;
         }},
        {"its link target read",
         [](const platform::HeldFolder& f, const std::string& name, const std::string&) {
             platform::LinkTarget target;
             return f.ReadLinkTarget(name, target) == platform::ReadStatus::kMissing;
         }},
        {"deleted", [](const platform::HeldFolder& f, const std::string& name,
                       const std::string&) { return !f.DeleteEntry(name); }},
        {"removed as a folder", [](const platform::HeldFolder& f, const std::string&,
                                   const std::string& name) { return !f.RemoveFolder(name); }},
        {"replaced by a copy",
         [](const platform::HeldFolder& f, const std::string& name, const std::string&) {
             ScratchDir remote;
             WriteFile(remote / "source", "remote");
             // The copy must be refused even though its temporary name is a fresh long name.
             return !testing_support::CopyInto(f, remote / "source", name, "copy.partial", nullptr, nullptr);
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.refused(*folder, file, folder_name))
            << c.what << " by " << file << " / " << folder_name;

    // Only the two original entries remain, so no case deleted, removed or added anything.
    EXPECT_THAT(Names(local.path()), ElementsAre("Quarterly reports", "Report for 2024.docx"));
    EXPECT_EQ(ReadFile(local / "Report for 2024.docx"), "long file");
}

// The test seam refusing every move, noting the paths it was asked with.
bool RefuseMoves(platform::FileOperation operation, const std::string& path, void* asked) {
    // Only moves are refused; every other operation is let through.
    if (operation != platform::FileOperation::kMoveEntry)
        return false;
    // The data pointer is the test's vector, which records each path the seam was asked about.
    static_cast<std::vector<std::string>*>(asked)->push_back(path);
    return true;
}

TEST(HeldFolderWindows, MovesAnEntryIntoAnotherFolderWithoutReplacing) {
    const struct Case {
        const char* what;
        const char* name;        // in from/
        const char* target_name; // in to/
        bool seam_refuses;
        bool moved;
        DWORD error;              // when it is not moved
        const char* left_in_from; // when it is moved
        const char* moved_file;   // a file in to/ that came with it
        const char* moved_data;
    } cases[] = {
        {"a file", "file", "moved file", false, true, 0, "folder", "moved file", "file data"},
        {"a folder with what it holds", "folder", "moved folder", false, true, 0, "file",
         "moved folder/inner/deep", "deep data"},
        {"a file onto a file", "file", "taken file", false, false, ERROR_ALREADY_EXISTS, nullptr, nullptr,
         nullptr},
        {"a file onto a folder", "file", "taken folder", false, false, ERROR_ALREADY_EXISTS, nullptr, nullptr,
         nullptr},
        {"a folder onto an empty folder", "folder", "taken folder", false, false, ERROR_ALREADY_EXISTS,
         nullptr, nullptr, nullptr},
        {"a name not there", "missing", "moved", false, false, ERROR_FILE_NOT_FOUND, nullptr, nullptr,
         nullptr},
        {"a file the seam refuses", "file", "moved file", true, false, ERROR_ACCESS_DENIED, nullptr, nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        ScratchDir local;
        MakeDirectories(local / "from/folder/inner");
        // from/ holds a file and a folder tree; to/ holds a file and an empty folder, the taken
        // names that no move may replace.
        MakeDirectories(local / "to/taken folder");
        WriteFile(local / "from/file", "file data");
        WriteFile(local / "from/folder/inner/deep", "deep data");
        WriteFile(local / "to/taken file", "kept");
        const auto from = Hold(local / "from");
        const auto to = Hold(local / "to");
        ASSERT_TRUE(from && to) << c.what;
        // to/ is listed before the move, so a refused move can be shown to have left it unchanged.
        const std::vector<std::string> to_before = Names(local / "to");

        std::vector<std::string> asked;
        if (c.seam_refuses)
            platform::SetFileOperationHook(RefuseMoves, &asked);
        const bool moved = from->MoveEntryTo(c.name, *to, c.target_name);
        // The code and text are read right after the move, before clearing the hook, so they
        // belong to the move.
        const std::uint32_t error = platform::LastErrorCode();
        const std::string text = platform::LastErrorText();
        platform::SetFileOperationHook(nullptr, nullptr);

        ASSERT_EQ(moved, c.moved) << c.what << ": " << text;
        if (c.moved) {
            EXPECT_THAT(Names(local / "from"), ElementsAre(c.left_in_from)) << c.what;
            EXPECT_EQ(ReadFile(local / (std::string("to/") + c.moved_file)), c.moved_data) << c.what;
            continue;
        }
        // Even an empty folder as the target gives ERROR_ALREADY_EXISTS; a move never replaces an
        // entry.
        EXPECT_EQ(error, c.error) << c.what << ": " << text;
        EXPECT_FALSE(text.empty()) << c.what << ": the system's text for it";
        EXPECT_THAT(Names(local / "from"), ElementsAre("file", "folder")) << c.what;
        EXPECT_EQ(Names(local / "to"), to_before) << c.what;
        EXPECT_EQ(ReadFile(local / "from/file"), "file data") << c.what;
        EXPECT_EQ(ReadFile(local / "from/folder/inner/deep"), "deep data") << c.what;
        EXPECT_EQ(ReadFile(local / "to/taken file"), "kept") << c.what;
        EXPECT_THAT(Names(local / "to/taken folder"), testing::IsEmpty()) << c.what;
        if (c.seam_refuses) {
            // The seam was asked once, with the full path of the entry in from/.
            EXPECT_THAT(asked, ElementsAre(local / "from/file")) << c.what << ": asked with the entry's path";
        }
    }
}

TEST(HeldFolderWindows, MovesALinkAsItself) {
    ScratchDir local;
    MakeDirectories(local / "target");
    WriteFile(local / "target/inside", "never moved");
    MakeDirectories(local / "from");
    MakeDirectories(local / "to");
    if (!MakeJunction(local / "target", local / "from/junction"))
        GTEST_SKIP() << "this system made no junction for the test (Wine makes none)";
    const auto from = Hold(local / "from");
    const auto to = Hold(local / "to");
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(from->MoveEntryTo("junction", *to, "moved junction")) << platform::LastErrorText();
    EXPECT_THAT(Names(local / "from"), testing::IsEmpty());
    // The entry moved is the junction itself, still a reparse point under its new name.
    EXPECT_NE(AttributesOf(local / "to/moved junction") & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "still a link";
    EXPECT_THAT(Names(local / "target"), ElementsAre("inside")) << "its target stays where it was";
}

TEST(HeldFolderWindows, RefusesToMoveAnEntryToAnotherVolume) {
    // Under Wine, Z: is the Unix root: /dev/shm is another file system than the temporary folder.
    ScratchDir local;
    WriteFile(local / "file", "stays");
    // The process id keeps the folder on the other volume apart from other runs' folders.
    const std::string other =
        "Z:\\dev\\shm\\brenvale-move-test-" + std::to_string(platform::CurrentProcessId());
    platform::EntryIdentity here, there;
    MakeDirectories(other);
    // The test is skipped unless both identities can be read and they name different volumes; the
    // folder made for it is removed before skipping.
    if (platform::ReadIdentity(local.path(), here) != platform::ReadStatus::kRead ||
        platform::ReadIdentity(other, there) != platform::ReadStatus::kRead || here.volume == there.volume) {
        RemoveDirectoryW(platform::win32::FileSystemPath(other).c_str());
        GTEST_SKIP() << "no folder of another volume for the test (Wine's Z:\\dev\\shm)";
    }
    const auto from = Hold(local.path());
    const auto to = Hold(other);
    ASSERT_TRUE(from && to);
    // A move across volumes is refused with ERROR_NOT_SAME_DEVICE, and both folders stay as they
    // were.
    EXPECT_FALSE(from->MoveEntryTo("file", *to, "file"));
    EXPECT_EQ(platform::LastErrorCode(), static_cast<std::uint32_t>(ERROR_NOT_SAME_DEVICE))
        << platform::LastErrorText();
    EXPECT_THAT(Names(local.path()), ElementsAre("file"));
    EXPECT_THAT(Names(other), testing::IsEmpty());
    // The folder on the other volume, now empty, is removed.
    RemoveDirectoryW(platform::win32::FileSystemPath(other).c_str());
}

} // namespace
