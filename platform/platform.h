// The operating-system services Brenvale needs, behind one portable interface.
// platform/win32/ implements it with thin Win32 calls, platform/posix/ with the project's own code
// that answers as Windows would. No other folder asks which system it runs on.
//
// Every text is UTF-8 and every path is used as given, but that a run of separators inside a
// path means one separator (on Windows every absolute path reaches the system in its \\?\ form,
// so no length limits it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---- Text -------------------------------------------------------------------------------------

// Every text inside the program is UTF-8, on every system: its own texts, names from listings,
// paths, what the user typed. On Windows the system's edges convert to and from UTF-16 (the wide
// functions); on Linux a name that is not valid UTF-8 passes through as its bytes.

// One of the program's own texts, kept for the life of the program: platform::Literal<"文件同步完成!">().
template <std::size_t N> struct Utf8Literal {
    char text[N];
    constexpr Utf8Literal(const char (&utf8)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = utf8[i];
    }
};
template <Utf8Literal literal> const std::string& Literal() {
    static const std::string kept = literal.text;
    return kept;
}

// The program's arguments as UTF-8 (Windows: from the wide command line, which can hold any name;
// Linux: argv as it is), without the program's own name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// ---- Paths ------------------------------------------------------------------------------------

extern const char kSeparator; // '\\' on Windows, '/' on Linux

// The position of the last separator of a path, or npos.
std::size_t FindLastSeparator(std::string_view path);

// The names between separators, runs of separators counting as one ("a\\b\" gives a, b).
std::vector<std::string> SplitPath(std::string_view path);

// The absolute form of a path, with ".", "..", repeated separators and links resolved as far as
// the path exists; what does not exist yet is appended as written. Empty when it cannot be made.
std::string CanonicalPath(const std::string& path);

// Whether two names name the same entry: byte for byte on Linux, ignoring letter case on Windows.
bool SameEntryName(std::string_view a, std::string_view b);
// The order that goes with SameEntryName: negative, 0 or positive as a sorts before, with or after b.
int CompareEntryNames(std::string_view a, std::string_view b);
// A name as a file system that ignores letter case sees it: two names it takes for one entry
// give the same text (Windows: the system's upper case of each character; POSIX: ASCII letters,
// as vfat and exFAT fold them at the least).
std::string FoldedName(std::string_view name);

// ---- Directory search -------------------------------------------------------------------------

// Attribute bits as Windows reports them. The POSIX layer reports 16 for a directory, 32 for
// anything else, 1024 in addition for a symbolic link, 64 in addition for a FIFO, socket or device,
// and 2 for a name that begins with ".".
enum Attribute : std::uint32_t {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kDirectory = 16,
    kArchive = 32,
    kDevice = 64, // POSIX: a FIFO, socket or device node, never opened for its data
    kNormal = 128,
    // A name surrogate: a symbolic link, junction, mount point or other link, file or folder alike,
    // never entered as a directory. A reparse point that holds its own data (a cloud placeholder, a
    // deduplicated file) does not carry this bit: it is an ordinary file or folder.
    kReparsePoint = 1024,
};
// No attribute word at hand: whoever needs one looks the entry up.
constexpr std::uint32_t kAttributesNotKnown = 0xFFFFFFFF;

struct FoundEntry {
    std::string name; // the entry's own name, without its directory
    std::uint32_t attributes = 0;
    std::int64_t size = 0; // a directory reports 0; a link reports its own size
    bool complete = true;  // false: a listing gave the name only; ReadDetails gives the rest
};

// One listing in progress (FindFirstFileW, FindNextFileW, FindClose) of a directory: "." and ".."
// first, then the entries (POSIX: in byte order of their names). The directory's path is never
// taken as a pattern.
class DirectorySearch {
  public:
    DirectorySearch();
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Closes any search still open, then lists the directory (a separator at its end is allowed).
    // False, with no search open, when the directory cannot be listed.
    bool Start(const std::string& directory, FoundEntry& first);
    // The next entry; false (the search stays open until Close) when there is none.
    bool Next(FoundEntry& next);
    void Close();
    bool IsOpen() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The one entry the path names, the link itself when it is a link; "*" and "?" are ordinary
// characters of its name (lstat; GetFileAttributesExW). False when nothing is found there, or the
// path ends with a separator.
bool LookUpEntry(const std::string& path, FoundEntry& entry);

// True when the directory exists and can be listed, empty or not (an empty drive root included).
bool IsListableDirectory(const std::string& directory);

// ---- Reading a tree ---------------------------------------------------------------------------

// What a read of a directory or an entry found: the answer, nothing there (it does not exist, or
// no longer), or a failure that says nothing about whether it exists.
enum class ReadStatus { kRead, kMissing, kFailed };

// What a link points at. A target that is not relative (POSIX: it begins with "/"; Windows: a
// drive, a root or a share, or any link that is no relative symbolic link) names a place of its own.
struct LinkTarget {
    bool is_link = false;  // false: a reparse point that holds its own data (Windows), copied as a file
    bool relative = false; // taken relative to the link's directory
    std::string text;      // the target, with the platform's own separators
};

// A directory held open for reading: its entries, the details of each, and its subdirectories,
// which are opened relative to it so that no path length limits a walk (POSIX: a descriptor and
// openat; Windows: the path). Its methods may run on several threads at once.
class OpenDirectory {
  public:
    ~OpenDirectory();
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;

    // A directory named by a path; a link there is followed.
    static std::unique_ptr<OpenDirectory> Open(const std::string& path, ReadStatus& status);
    // The subdirectory of that name; a link there is not followed (the result is kFailed).
    std::unique_ptr<OpenDirectory> OpenChild(const std::string& name, ReadStatus& status) const;

    // Every entry but "." and "..", in the platform's listing order (POSIX: byte order of the
    // names), read once per object. Where the listing leaves an entry's kind or size unknown, the
    // entry is incomplete.
    ReadStatus ReadEntries(std::vector<FoundEntry>& entries) const;
    // Completes an entry of this directory: its attributes and size, a link not followed.
    ReadStatus ReadDetails(FoundEntry& entry) const;
    // Where a link entry of this directory points, as the link holds it (readlinkat; on Windows the
    // reparse data of a symbolic link, read without following it).
    ReadStatus ReadLinkTarget(const std::string& name, LinkTarget& target) const;

    // Whether a fresh listing of this directory still holds an entry of that name: an entry that
    // could not be opened is taken as gone only when it is no longer listed (kMissing); kRead when it
    // is, kFailed when the listing fails.
    ReadStatus StillLists(const std::string& name) const;

    // The path it was opened by, for messages and the test seam.
    const std::string& Path() const { return path_; }

  private:
    struct Handle;
    OpenDirectory(std::string path, std::unique_ptr<Handle> handle);
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

// ---- Folder identity and the run lock ---------------------------------------------------------

// What the file system knows an entry by, whatever its name: device and inode (POSIX), volume
// serial number and file index (Windows). Two names of one folder (a link, a bind mount, a
// junction, a substituted drive) give the same identity.
struct EntryIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool folder = false;
    bool SameEntry(const EntryIdentity& other) const { return volume == other.volume && file == other.file; }
};

// The identity of the entry a path names, a link followed (stat; CreateFileW with
// FILE_FLAG_BACKUP_SEMANTICS and GetFileInformationByHandle). kMissing when nothing is there (or a
// name on the way is not a folder).
ReadStatus ReadIdentity(const std::string& path, EntryIdentity& identity);

// Whether the trees of two folders (one may not exist yet) share a folder through a mount that
// gives a folder a second name the path names do not show (Linux: bind mounts, from
// /proc/self/mountinfo). Always false on Windows, where such names (junctions, substituted and
// mapped drives) resolve to one path.
bool MountsJoinTrees(const std::string& a, const std::string& b);

class HeldFolder;

// A lock on a folder held by one run for its whole length, released when the object goes or the
// process ends, however it ends: flock on a descriptor of the folder itself (POSIX); a named mutex
// from the folder's identity, an abandoned one counting as free (Windows). Nothing is written into
// the folder. The object must be destroyed on the thread that took it.
class FolderLock {
  public:
    enum class Result { kTaken, kHeld, kUnavailable }; // kHeld: another holder has it now
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on the folder held, without waiting; null unless the result is kTaken. The
    // mutex's name lives in the Global\\ namespace, so every session shares it (Local\\ only where
    // the system refuses Global\\). kUnavailable leaves the system's reason as the last error.
    static std::unique_ptr<FolderLock> Take(const HeldFolder& folder, Result& result);
    // The same for the folder a path names (links followed).
    static std::unique_ptr<FolderLock> Take(const std::string& folder, Result& result);

  private:
    struct Handle;
    explicit FolderLock(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

// ---- Changes to the file system ---------------------------------------------------------------

// Creates the last level of the path only (CreateDirectoryW / mkdir).
bool CreateOneDirectory(const std::string& path);
// Deletes a file, or a link as a link (DeleteFileW / unlink). Never a directory; no attribute is
// changed first, so Windows refuses a read-only file.
bool DeleteOneFile(const std::string& path);
// Removes an empty directory, or a link to a directory as a link (RemoveDirectoryW / rmdir).
bool RemoveEmptyDirectory(const std::string& path);

// Called on the copying thread once before any data moves (transferred 0) and after each chunk.
// A result other than 0 cancels the copy.
using CopyProgressRoutine = std::uint32_t (*)(std::int64_t total_size, std::int64_t transferred, void* data);

// ---- Folders held open for changes ----------------------------------------------------------

// A folder of the local tree held open by a run. Every entry in it is reached by its own name
// relative to the held folder (POSIX: a descriptor and the *at calls, O_NOFOLLOW; Windows: a handle,
// NtCreateFile with RootDirectory and FILE_OPEN_REPARSE_POINT), so no folder on the way is looked up
// again by a path and no link is followed: a link, junction or other name surrogate inside it is an
// entry to delete, never a folder to enter or write through. Names are used exactly as given (no
// trimming of spaces or dots, no device names). Methods may run on several threads at once. Every
// failure leaves the system's error as the last error; the test seam is asked with the entry's path
// (Path() and the name).
enum class FileOperation; // the test seam's, below

// A copy whose data is all written and that has no name yet (HeldFolder::WriteCopy): until Place,
// nothing shows under the name, and one dropped unplaced leaves nothing behind. Flush puts its data
// on the disk, and with it that of every copy written before on the same file system (POSIX:
// syncfs), so that one flush serves a whole batch of copies before they take their names: after a
// power cut no copy of the right size holds zeros. Used by one thread at a time.
class WrittenCopy {
  public:
    virtual ~WrittenCopy() = default;
    // The file system the copy lies on: copies of one volume share a flush.
    virtual std::uint64_t Volume() const = 0;
    virtual bool Flush() = 0;
    // Gives the copy its name in one step, replacing what is there (the seam is asked kReplace).
    virtual bool Place() = 0;
};

class HeldFolder {
  public:
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // The folder a path names, the way the user gave it: links on the way are followed, and the
    // last name's too unless follow_last is false (then a link there fails). kMissing: nothing there.
    static std::shared_ptr<HeldFolder> Open(const std::string& path, bool follow_last, ReadStatus& status);
    // The subfolder of that name, only when it is a real folder: kMissing when nothing is there,
    // kFailed for a link, junction or anything else that is not a folder (the last error says why).
    std::shared_ptr<HeldFolder> OpenChild(const std::string& name, ReadStatus& status) const;

    // The identity of the folder held (not of whatever its path names now).
    ReadStatus Identity(EntryIdentity& identity) const;
    // Whether the folder's file system takes names that differ only in letter case for one entry
    // (Windows; on Linux vfat, exFAT and folders with the case-folding flag).
    bool FoldsCase() const;
    // Every entry but "." and "..": its attributes, and its size where the listing gives one (an
    // entry the listing leaves incomplete has size -1; LookUp gives it). POSIX: in byte order of the
    // names. Asks the seam kListDirectory with Path().
    bool List(std::vector<FoundEntry>& entries) const;
    // One entry by its name, a link not followed; false when nothing is there or it cannot be read.
    // Only an entry of exactly that name answers (letter case aside where the file system folds
    // it): never one a short (8.3) name reaches.
    bool LookUp(const std::string& name, FoundEntry& entry) const;
    // Where a link entry of this folder points, as the link holds it (as OpenDirectory's).
    ReadStatus ReadLinkTarget(const std::string& name, LinkTarget& target) const;

    // Creates the subfolder name (kCreateDirectory).
    bool CreateFolder(const std::string& name) const;
    // Deletes a file, or a link of any kind as a link; never a folder (kDeleteFile). A read-only
    // file goes too: a file the run must delete or replace never locks it out (Windows).
    bool DeleteEntry(const std::string& name) const;
    // Removes an empty subfolder, or a link to a folder as a link (kRemoveDirectory), read-only or
    // not.
    bool RemoveFolder(const std::string& name) const;

    // Copies source (a path of the remote tree) into this folder as name, so that the entry there is
    // either as it was or the whole new copy: the data goes to an unnamed file (POSIX, where the file
    // system allows) or to the file `temporary` made in this folder, which then takes name's place in
    // one step (renameat / a rename relative to this folder's handle; kReplace). On failure nothing
    // is left under the temporary name. Carries modification time and permissions (Windows: times and
    // attributes). A link is copied as a link (Windows: a symbolic link, where the system lets links
    // be made); on POSIX any other entry that is not a regular file fails at once without being
    // opened in a way that could block. A sparse source gives a sparse copy: only its data is
    // written, its holes stay holes, and the routine is told the bytes passed, holes included.
    // source_attributes, when known from a listing of the source's directory, spare the copy a lookup
    // of its own: the entry is opened as the kind the listing saw, and the copy still fails safely
    // should it have become something else since. The entry there is replaced even when read-only,
    // and the copy is made read-only (Windows) only once it is in place. The seam is asked kCopy
    // with the source.
    bool CopyInto(const std::string& source, const std::string& name, const std::string& temporary,
                  CopyProgressRoutine routine, void* data,
                  std::uint32_t source_attributes = kAttributesNotKnown) const;
    // CopyInto up to the moment the copy would take its name: its data all written, not yet on
    // the disk for sure, and nothing under the name yet. Null on failure (the last error says why).
    // The folder must outlive what it returns.
    std::unique_ptr<WrittenCopy> WriteCopy(const std::string& source, const std::string& name,
                                           const std::string& temporary, CopyProgressRoutine routine,
                                           void* data,
                                           std::uint32_t source_attributes = kAttributesNotKnown) const;

    // Moves the entry name (a file, a link as a link, or a folder with all it holds) into the held
    // folder target as target_name, in one rename on one file system (renameat2 with
    // RENAME_NOREPLACE; a rename of the entry's own handle relative to target's). Never replaces:
    // an entry of that name there fails it (EEXIST / ERROR_ALREADY_EXISTS), and so does another
    // file system (EXDEV / ERROR_NOT_SAME_DEVICE). The seam is asked kMoveEntry with the entry's path.
    bool MoveEntryTo(const std::string& name, const HeldFolder& target, const std::string& target_name) const;

    // The path it was reached by, for messages and the test seam; never used to act.
    const std::string& Path() const { return path_; }
    // The path of an entry of this folder, for messages and the test seam.
    std::string ChildPath(const std::string& name) const;
    // HookRefuses for an entry of this folder; its path is built only when a hook is set.
    bool RefusedAt(FileOperation operation, const std::string& name) const;

    struct Handle; // the system's handle of the folder; platform/ only

    HeldFolder(std::string path, std::unique_ptr<Handle> handle);
    const Handle& handle() const { return *handle_; }

  private:
    std::string path_;
    std::unique_ptr<Handle> handle_;
};

// ---- The system's trash ------------------------------------------------------------------------

// Where deleted local entries go so that the user can get them back: the freedesktop.org trash
// (POSIX: the home trash when the entry lies on its mount, else the top folder's .Trash/UID or
// .Trash-UID) or the Recycle Bin of the entry's volume (Windows, through the shell, never with its
// dialogs). An entry is never copied into a trash: it goes by a rename, or not at all.
class Trash {
  public:
    virtual ~Trash() = default;
    // The trash for entries of the file system (POSIX: the mount) the folder lies on. Null when it
    // has none the program may use, with reason in the user's language: Windows says so for a
    // network or removable drive, whose "Recycle Bin" deletes for good; POSIX when no trash folder
    // on that mount exists or can be made. The seam is asked kFindTrash with the folder's path.
    static std::unique_ptr<Trash> For(const HeldFolder& folder, std::string& reason);
    // Moves name (a file, a link as a link, or a folder with all it holds) out of folder into the
    // trash. original_path: the entry's full path as the user knows it, which the trash records so
    // the entry can be restored there. False when the entry did not go (the last error says why);
    // the seam is asked kMoveEntry with the entry's path.
    virtual bool Put(const HeldFolder& folder, const std::string& name, const std::string& original_path) = 0;
    // The folder the trash keeps entries in, where that is an ordinary folder a local tree could
    // hold (the home trash), so that a run leaves it alone; nothing otherwise.
    virtual std::optional<EntryIdentity> Location() const = 0;
};

// ---- Log files ---------------------------------------------------------------------------------

// A file that texts are appended to, made when missing (a log). Each Write lands at the file's end
// as a whole, even with other writers appending to it.
class AppendFile {
  public:
    // Null when the file cannot be opened or made for appending; the reason is then the last error.
    static std::unique_ptr<AppendFile> Open(const std::string& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    bool Write(std::string_view text); // false when not all of it could be written

  private:
    explicit AppendFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_; // a descriptor; a HANDLE on Windows
};

// ---- Errors and language ----------------------------------------------------------------------

// The system's one-line text for the calling thread's last error in the user's language (errno
// through strerror_l in the locale LC_ALL, LC_MESSAGES or LANG names, English where that locale is
// not installed; GetLastError() through FormatMessageW), as UTF-8 without a closing period or line
// end; empty when there is none (0). Leaves the error as it found it. Each change above,
// HeldFolder::CopyInto and the listing and lookup calls leave the error of the call that failed in place
// when they return false, whatever they clean up afterwards; an operation the test seam refuses
// fails with "permission denied" (EACCES; ERROR_ACCESS_DENIED), and a copy its routine cancels
// with ECANCELED (ERROR_REQUEST_ABORTED).
std::string LastErrorText();

// The calling thread's last error as a number (errno; GetLastError()), and putting one back: for a
// failure that is told later than it happened.
std::uint32_t LastErrorCode();
void RestoreLastError(std::uint32_t code);
// True when the last error says the name was taken already (EEXIST, ENOTEMPTY for a folder moved
// onto one; ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS).
bool LastErrorIsAlreadyExists();

// True when the user reads Chinese: POSIX: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty begins with "zh" (none set: false); Windows: the user's UI language is Chinese
// (GetUserDefaultUILanguage).
bool UserPrefersChinese();

// ---- Test seam --------------------------------------------------------------------------------

// Lets tests make a change to the file system fail, or act at the moment it happens, where the
// system itself cannot be made to refuse (tests run as root). No hook is set outside tests.
// kListDirectory names the directory, kReadDetails the entry whose details are read.
enum class FileOperation {
    kListDirectory,
    kReadDetails,
    kCreateDirectory,
    kDeleteFile,
    kRemoveDirectory,
    kReplace,
    kCopy,
    kOpenFolder, // a local folder held open for the run (HeldFolder::Open and OpenChild)
    kLockFolder, // the run's lock on the folder held (FolderLock::Take): refused, it is unavailable
    kMoveEntry,  // an entry moved out of its folder (HeldFolder::MoveEntryTo, Trash::Put)
    kFindTrash   // the trash for a folder's file system (Trash::For): refused, there is none
};
// Called before the operation, on the calling thread (which may be any thread that reads a tree);
// true makes the operation fail untried.
using FileOperationHook = bool (*)(FileOperation operation, const std::string& path, void* context);
void SetFileOperationHook(FileOperationHook hook, void* context);   // null removes it
bool HookRefuses(FileOperation operation, const std::string& path); // for the implementations
bool HookIsSet(); // a hook is set: a path for it is worth building
// Sets one of the process's environment variables, for tests that point the system's folders (the
// desktop's trash, say) into their own scratch folders.
void SetEnvironmentForTesting(const std::string& name, const std::string& value);

// ---- Terminal ---------------------------------------------------------------------------------

enum class Stream { kOut, kErr };
// True when the stream is a terminal (a console on Windows), not a file or a pipe.
bool IsTerminal(Stream stream);
// The terminal's width in columns; 80 when it cannot be told.
int TerminalColumns(Stream stream);
// Writes a text of the code page as it is; on a Windows console as UTF-16, so that Chinese shows
// whatever the console's own code page.
void WriteText(Stream stream, std::string_view text);

// The first interrupt (Ctrl-C or SIGINT, SIGTERM, Ctrl-Break) calls the handler, which must be
// safe in a signal handler (storing to a lock-free atomic is); the second ends the process at once
// with exit status 130.
using InterruptHandler = void (*)();
void OnInterrupt(InterruptHandler first);

// ---- Profile strings (INI files) -----------------------------------------------------------------

// INI files keep the system's ANSI code page (Windows) or UTF-8 (Linux); texts here are UTF-8 and
// converted at the file.

// The value of key in section of an INI file, blanks around it and one pair of enclosing quotes
// removed, cut to buffer_size - 1 characters; empty when the file, section or key is missing
// (GetPrivateProfileStringW; on POSIX the project's own reader with the same rules).
std::string ReadIniValue(const std::string& section, const std::string& key, const std::string& file,
                         std::size_t buffer_size);
// Writes key=value into section, replacing the key's line in place, or adding the key at the end of
// its section, or the section at the end of the file, which is created when missing. CRLF lines.
// False when the file cannot be written (WritePrivateProfileStringW; on POSIX the project's own).
bool WriteIniValue(const std::string& section, const std::string& key, const std::string& value,
                   const std::string& file);

// The bytes an INI file holds for a text: in the system's ANSI code page on Windows, the text
// itself on Linux. For checking the files the program writes.
std::string IniFileBytes(std::string_view text);

// True when an INI file can hold the text exactly: every character exists in the system's ANSI
// code page without a look-alike (always on Linux, where the file is UTF-8).
bool IniFileCanHold(std::string_view text);

// ---- Mounts -----------------------------------------------------------------------------------

// True when the directory, or a directory above it, is a mount point that the system's table of
// file systems lists (/etc/fstab) and that is not mounted now (/proc/self/mountinfo): what can be
// listed there is the folder beneath the share, not the share. The path is resolved first (links,
// "." and "..", as far as it exists); "/" always counts as mounted, and when the current mounts
// cannot be read every listed mount point counts as not mounted. Always false on Windows, where a
// share that is not connected cannot be listed at all.
bool InsideUnmountedMountPoint(const std::string& directory);

// Points the check at other tables than /etc/fstab and /proc/self/mountinfo (the same formats);
// two empty paths restore the system's own. For tests.
void SetMountTablesForTesting(const std::string& fstab_path, const std::string& mountinfo_path);

// ---- Process ----------------------------------------------------------------------------------

// The running program's own full path (GetModuleFileNameW; /proc/self/exe).
std::string ModulePath();
// Makes the directory the process's current directory (SetCurrentDirectoryW; chdir).
bool SetCurrentDir(const std::string& directory);

// True when the process may make files in the directory: on Linux the system's own check for the
// effective user (write and search permission, a read-only mount, ACLs); on Windows a file made
// there and deleted at once when closed, so that the folder's access rules answer.
bool CanCreateFilesIn(const std::string& directory);
// The folder for the program's settings in the user's own configuration folder, whether it
// exists or not: Linux: $XDG_CONFIG_HOME/brenvale when that is an absolute path, else
// $HOME/.config/brenvale (the home from the user database when HOME is not set); Windows:
// %APPDATA%\Brenvale (the roaming application data folder, FOLDERID_RoamingAppData, when APPDATA
// is not set). Empty when no such folder can be named.
std::string UserSettingsDirectory();
// The folders where installed programs lie, which a user does not own: Linux /usr and /opt;
// Windows the known folders Program Files, Program Files (x86) and Windows (as this system names
// them, so another drive or language is met too).
std::vector<std::string> SystemProgramFolders();

std::uint32_t CurrentProcessId();

} // namespace platform
