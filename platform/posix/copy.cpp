// File copy on POSIX systems: copy_file_range in chunks (read/write where the kernel refuses),
// carrying permissions and times, into an unnamed file that is linked into place when complete
// (a named temporary file and rename where the file system cannot). The source is reached by its
// name relative to its folder's descriptor, never by a path. A sparse file's data segments
// are copied at their offsets and its holes are left unwritten, so the copy stays sparse. A link
// is copied as a link; FIFOs, sockets and devices fail at once and are never opened for reading.
#include "platform/copy_buffer.h"
#include "platform/entries.h"
#include "platform/held_folder.h"
#include "platform/last_error.h"
#include "platform/posix/held_folder.h"
#include "platform/test_seams.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Where a copy lands: a held folder and its file system, the name it takes there and the temporary
// name it is made under, and the destination's path for the test seam. Every call is relative to the
// folder.
struct Destination {
    int folder;
    std::uint64_t device;
    std::string name;
    std::string temporary;
    std::string path;
    bool durable;      // its data to the disk as it is written, and flushed before it takes its name
    std::size_t chunk; // CopyOptions::chunk_bytes: the run's most between two progress calls, or 0
};

// What a copy reads: an entry of a folder held open, reached by its name relative to the folder.
struct Source {
    int folder;
    const std::string& name;
};

// Big enough for in-kernel copies to run at full speed, small enough for a live progress display.
constexpr std::size_t kChunkSize = std::size_t{4} << 20;
// What a copy from another file system asks the kernel to read ahead at once, at its start.
constexpr off_t kReadAtOnce = off_t{1} << 20;

bool Continue(CopyProgressRoutine routine, std::int64_t total, std::int64_t transferred, void* data) {
    if (routine == nullptr || routine(total, transferred, data) == 0)
        return true;
    SetLastErrorCancelled();
    return false;
}

// Makes the link again under the temporary name.
bool CopyLink(const Source& source, const Destination& destination, const struct stat& status,
              CopyProgressRoutine routine, void* data) {
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 1);
    ssize_t length;
    while ((length = readlinkat(source.folder, source.name.c_str(), target.data(), target.size())) >= 0 &&
           static_cast<std::size_t>(length) == target.size())
        target.resize(target.size() * 2); // the link grew since it was looked up
    if (length < 0)
        return false;
    target.resize(static_cast<std::size_t>(length));
    target.push_back('\0');
    if (!Continue(routine, length, 0, data) ||
        symlinkat(target.data(), destination.folder, destination.temporary.c_str()) != 0)
        return false;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    utimensat(destination.folder, destination.temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return Continue(routine, length, length, data);
}

// How the chunks of one copy move: in the kernel while it can, the buffer for when it cannot, and
// whether each chunk starts on its way to the disk at once.
struct Mover {
    bool in_kernel = true;
    bool durable = true;
    std::size_t chunk = kChunkSize;
    std::unique_ptr<char[]> buffer;
};

// Writes all of [offset, end) of in at the same offset of out, one chunk per progress call;
// transferred then counts every byte before the chunk's end, holes included. False on any failure
// or cancel; a source that shrank ends the segment early.
bool CopySegment(int in, int out, std::int64_t offset, std::int64_t end, std::int64_t& total,
                 CopyProgressRoutine routine, void* data, Mover& mover) {
    bool& in_kernel = mover.in_kernel;
    std::unique_ptr<char[]>& buffer = mover.buffer;
    while (offset < end) {
        const auto length = static_cast<std::size_t>(
            std::min<std::int64_t>(end - offset, static_cast<std::int64_t>(mover.chunk)));
        ssize_t moved;
        if (in_kernel) {
            off_t in_offset = offset, out_offset = offset;
            moved = copy_file_range(in, &in_offset, out, &out_offset, length, 0);
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                              errno == EPERM || errno == ETXTBSY)) {
                in_kernel = false;
                continue;
            }
        } else {
            if (!buffer)
                buffer = UnfilledBuffer(mover.chunk);
            moved = pread(in, buffer.get(), length, offset);
            for (ssize_t written = 0; moved > 0 && written < moved;) {
                const ssize_t step = pwrite(out, buffer.get() + written,
                                            static_cast<std::size_t>(moved - written), offset + written);
                if (step < 0 && errno == EINTR)
                    continue;
                if (step == 0)
                    errno = EIO; // nothing written, and no reason given
                if (step <= 0)
                    return false;
                written += step;
            }
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return false;
        if (moved == 0)
            return true; // the source ends here now
        // The chunk starts on its way to the disk now, so the flush before the copy takes its
        // name finds little left to write (sync_file_range does not wait).
        if (mover.durable)
            sync_file_range(out, offset, moved, SYNC_FILE_RANGE_WRITE);
        offset += moved;
        if (offset > total)
            total = offset;
        if (!Continue(routine, total, offset, data))
            return false;
    }
    return true;
}

// Moves in's size when opened (total) to out from its start, one chunk per progress call; nothing
// is read past it, since a source that grew meanwhile fails the check that follows. False on any
// failure or cancel.
bool CopyContents(int in, int out, std::int64_t total, CopyProgressRoutine routine, void* data,
                  const Destination& destination) {
    Mover mover{true, destination.durable, CopyChunkBytes(total, destination.chunk, kChunkSize), nullptr};
    return CopySegment(in, out, 0, total, total, routine, data, mover);
}

// Copies a source with holes: each data segment (SEEK_DATA, SEEK_HOLE) at its own offset, then the
// size set, so that the holes are holes in the copy too. kMissing (nothing written yet) when the
// file system cannot tell where the data is.
ReadStatus CopySparseContents(int in, int out, std::int64_t total, CopyProgressRoutine routine, void* data,
                              const Destination& destination) {
    Mover mover{true, destination.durable, CopyChunkBytes(total, destination.chunk, kChunkSize), nullptr};
    std::int64_t offset = 0, copied_to = 0;
    for (;;) {
        const off_t start = lseek(in, offset, SEEK_DATA);
        if (start < 0 && errno == ENXIO)
            break; // no data after offset: the rest is a hole
        if (start < 0)
            return offset == 0 && (errno == EINVAL || errno == EOPNOTSUPP) ? ReadStatus::kMissing
                                                                           : ReadStatus::kFailed;
        const off_t end = lseek(in, start, SEEK_HOLE);
        if (end < 0)
            return ReadStatus::kFailed;
        if (!CopySegment(in, out, start, end, total, routine, data, mover))
            return ReadStatus::kFailed;
        copied_to = end;
        offset = end;
    }
    // The size as the source has it now, which ends in a hole or in the data just copied.
    struct stat status;
    if (fstat(in, &status) != 0)
        return ReadStatus::kFailed;
    const std::int64_t size = std::max<std::int64_t>(status.st_size, copied_to);
    if (ftruncate(out, size) != 0)
        return ReadStatus::kFailed;
    if (size > total)
        total = size;
    return Continue(routine, total, total, data) ? ReadStatus::kRead : ReadStatus::kFailed;
}

// Moves a finished copy under its temporary name into place, within the folder.
bool PlaceNamed(const Destination& destination) {
    if (!HookRefuses(FileOperation::kReplace, destination.path) &&
        renameat(destination.folder, destination.temporary.c_str(), destination.folder,
                 destination.name.c_str()) == 0)
        return true;
    const KeepLastError keep;
    unlinkat(destination.folder, destination.temporary.c_str(), 0);
    return false;
}

// Gives a finished unnamed file (O_TMPFILE) its name. A new destination appears in one step; an
// existing one is replaced through the temporary name.
bool PlaceUnnamed(int out, const Destination& destination) {
    if (HookRefuses(FileOperation::kReplace, destination.path))
        return false;
    const std::string self = "/proc/self/fd/" + std::to_string(out);
    const auto link_as = [&](const std::string& name) {
        return linkat(AT_FDCWD, self.c_str(), destination.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (link_as(destination.name))
        return true;
    if (errno != EEXIST || !link_as(destination.temporary))
        return false;
    return PlaceNamed(destination);
}

// A copy written in full, waiting for its name: an unnamed file still open (out >= 0), or an entry
// under the temporary name.
class PosixWrittenCopy final : public WrittenCopy {
  public:
    PosixWrittenCopy(Destination destination, int out) : destination_(std::move(destination)), out_(out) {}
    ~PosixWrittenCopy() override {
        if (placed_)
            return;
        const KeepLastError keep; // dropped unplaced: nothing is left behind
        if (out_ >= 0)
            close(out_);
        else
            unlinkat(destination_.folder, destination_.temporary.c_str(), 0);
    }
    std::uint64_t Volume() const override { return destination_.device; }
    bool Flush() override {
        return !destination_.durable || syncfs(out_ >= 0 ? out_ : destination_.folder) == 0;
    }
    bool Place() override {
        placed_ = true; // from here on, placing cleans up after itself
        if (out_ < 0)
            return PlaceNamed(destination_);
        bool ok = PlaceUnnamed(out_, destination_);
        const KeepLastError keep_if_failed;
        // close reports write errors that some file systems (NFS) only find out at the end.
        ok = close(out_) == 0 && ok;
        out_ = -1;
        return ok;
    }

  private:
    Destination destination_;
    int out_;
    bool placed_ = false;
};

// Unnamed files are linked in through /proc; without it each copy is made under a temporary name.
bool UnnamedFilesWork() {
    static const bool proc_there = access("/proc/self/fd", F_OK) == 0;
    return proc_there;
}

// Whether the source open as in is as it was when the copy opened it (opened), now that it is
// read: the same size and modification time. Otherwise it changed while it was read, and the copy
// may hold part of the old and part of the new: it fails, and the next run copies it again. Asked
// of the handle read, so that a share answers from what it already holds where it can.
bool SourceUnchanged(int in, const struct stat& opened) {
    struct stat now;
    if (fstat(in, &now) != 0)
        return false;
    if (now.st_size == opened.st_size && now.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == opened.st_mtim.tv_nsec)
        return true;
    SetLastErrorSourceChanged();
    return false;
}

// Copies the regular file open as in (the caller closes it).
std::unique_ptr<WrittenCopy> CopyRegularFile(int in, const Destination& destination,
                                             CopyProgressRoutine routine, void* data) {
    struct stat status;
    if (fstat(in, &status) != 0)
        return nullptr;
    if (!S_ISREG(status.st_mode)) {
        SetLastErrorNotSupported();
        return nullptr;
    }
    // An unnamed file in the destination's directory never shows under any name until complete,
    // and a killed copy leaves nothing behind. Where the file system has none, a temporary name.
    // The source's permission bits, as the user's umask lets them (the system applies it, as for
    // cp): a share's 0777 does not make the copy writable for everyone. Never setuid, setgid or
    // sticky.
    const mode_t mode = status.st_mode & 0777;
    int out =
        UnnamedFilesWork() ? openat(destination.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode) : -1;
    const bool unnamed = out >= 0;
    if (!unnamed)
        out = openat(destination.folder, destination.temporary.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0)
        return nullptr;
    const std::int64_t total = status.st_size;
    // The source is read once, start to end. From another file system (a share) it is read whole
    // anyway: its first MiB (all of a smaller file) is asked for at once, so that the share gets it
    // in its largest pieces and many copies in flight send no more read requests than one at a time
    // (the kernel's read-ahead would start small, and under load split further). On the same one the
    // copy may share blocks and read nothing.
    if (total > kReadAtOnce)
        posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (total > 0 && destination.device != static_cast<std::uint64_t>(status.st_dev))
        posix_fadvise(in, 0, std::min<off_t>(total, kReadAtOnce), POSIX_FADV_WILLNEED);
    bool ok = Continue(routine, total, 0, data);
    // Fewer blocks than the size needs: the file has holes, which the copy keeps.
    ReadStatus sparse = ReadStatus::kMissing;
    if (ok && static_cast<std::int64_t>(status.st_blocks) * 512 < total)
        sparse = CopySparseContents(in, out, total, routine, data, destination);
    if (sparse == ReadStatus::kMissing)
        ok = ok && CopyContents(in, out, total, routine, data, destination);
    else
        ok = sparse == ReadStatus::kRead;
    ok = ok && SourceUnchanged(in, status);
    if (ok) {
        const timespec times[2] = {status.st_atim, status.st_mtim};
        ok = futimens(out, times) == 0;
    }
    if (unnamed) {
        auto written = std::make_unique<PosixWrittenCopy>(destination, out);
        return ok ? std::move(written) : nullptr; // dropped: the unnamed file goes with its descriptor
    }
    if (ok) {
        ok = close(out) == 0;
    } else {
        const KeepLastError keep;
        close(out);
    }
    auto written = std::make_unique<PosixWrittenCopy>(destination, -1);
    return ok ? std::move(written) : nullptr; // dropped: the temporary is deleted
}

// Opens the source for reading. O_NOFOLLOW: a link fails with ELOOP instead of being followed.
// O_NONBLOCK: should the entry have become a FIFO since it was seen, opening it must not wait.
int OpenSource(const Source& source) {
    return openat(source.folder, source.name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

std::unique_ptr<WrittenCopy> CopyOpenSource(int in, const Destination& destination,
                                            CopyProgressRoutine routine, void* data) {
    std::unique_ptr<WrittenCopy> written = CopyRegularFile(in, destination, routine, data);
    const KeepLastError keep;
    close(in);
    return written;
}

} // namespace

namespace posix {

std::unique_ptr<WrittenCopy> WriteCopyIntoFolder(int source_fd, const std::string& source_name, int folder_fd,
                                                 std::uint64_t folder_device, const std::string& name,
                                                 const std::string& temporary,
                                                 const std::string& destination_path,
                                                 CopyProgressRoutine routine, void* data,
                                                 const CopyOptions& options) {
    const Source source{source_fd, source_name};
    const Destination destination{folder_fd,       folder_device,      name, temporary, destination_path,
                                  options.durable, options.chunk_bytes};
    // A plain file as the listing saw it is opened at once, with no lookup before. Should a link
    // have taken its place, the open fails and the link is copied as below.
    if (options.source_kind == EntryKind::kFile) {
        const int in = OpenSource(source);
        if (in >= 0)
            return CopyOpenSource(in, destination, routine, data);
        if (errno != ELOOP)
            return nullptr;
    }
    struct stat status;
    if (fstatat(source.folder, source.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return nullptr;
    if (S_ISLNK(status.st_mode)) {
        // The link made again under the temporary name; a failure leaves nothing there.
        auto written = std::make_unique<PosixWrittenCopy>(destination, -1);
        return CopyLink(source, destination, status, routine, data) ? std::move(written) : nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        SetLastErrorNotSupported();
        return nullptr; // never opened: opening a device may do something
    }
    const int in = OpenSource(source);
    return in >= 0 ? CopyOpenSource(in, destination, routine, data) : nullptr;
}

} // namespace posix
} // namespace platform
