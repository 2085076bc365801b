// Where the local entries a run deletes go: gone for good, into the system's trash, or into a
// backup folder, in a folder of the run's own (sync/backup_runs.h) that keeps their paths. Every
// deletion and folder removal of a run goes through one Disposal, acting through the held folder
// that holds the entry.
#pragma once

#include "platform/held_folder.h"
#include "platform/identity.h"
#include "sync/refusals.h"
#include "sync/relative_place.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brenvale {

enum class DeletionMode : std::uint8_t { kPermanent, kTrash, kBackup };

struct DeletionSetting {
    DeletionMode mode = DeletionMode::kPermanent;
    std::string backup_directory; // kBackup: the folder the user named
    // kBackup: run folders that started more than this many days ago are removed after a run; -1
    // keeps them all.
    std::int32_t backup_keep_days = -1;
};

// The longest retention a user can ask for: a century (a larger number counts as this).
inline constexpr std::int32_t kMostBackupKeepDays = 36500;

// Told of each entry of an expired run folder that could not be removed: its full path, the last
// error saying why.
using ExpiryFailure = std::function<void(const std::string& path)>;

class Disposal {
  public:
    virtual ~Disposal() = default;

    DeletionMode mode() const { return mode_; }
    // Takes the entry name out of folder: a file or link, or a folder with all it holds when
    // TakesFoldersWhole, else an empty one; folder_entry: the system keeps it among its folders (a
    // folder, or a link to one on Windows). place: where folder lies below the local folder.
    // False when it is still there; the last error says why.
    virtual bool Take(const platform::HeldFolder& folder, const std::string& name, const RelativePlace& place,
                      bool folder_entry) = 0;
    // Whether a folder goes in one piece (a move), rather than emptied entry by entry first.
    virtual bool TakesFoldersWhole() const { return false; }
    // A folder the run must leave alone wherever it meets it in the local tree: the trash or backup
    // folder the entries go to (a trash only once it exists: it is made at its first entry).
    virtual std::optional<platform::EntryIdentity> kept_folder() const { return std::nullopt; }
    // The full path of this run's own folder in the backup folder, once anything went there.
    virtual std::string run_folder() const { return {}; }
    // Removes, whole, the backup folder's run folders that started more than keep_days days
    // before now, never the newest; nothing for any other disposal, or when keep_days is below 0.
    // stop_requested: nothing more is removed once it answers true.
    virtual void RemoveExpiredRunFolders(std::chrono::system_clock::time_point /*now*/,
                                         std::int32_t /*keep_days*/,
                                         const std::function<bool()>& /*stop_requested*/,
                                         const ExpiryFailure& /*failed*/) {}

    // The disposal a run of the setting uses. local: the local folder held, or the folder above it
    // when it does not exist yet; local_path: its path as the user gave it, made absolute; remote:
    // the remote folder's; started: the run's start, which names its folder in a backup folder.
    // Null when the setting cannot be used there: refusal is then the run's (kNoTrash,
    // kBackupUnusable), with its reason.
    static std::unique_ptr<Disposal> Make(const DeletionSetting& setting, const platform::HeldFolder& local,
                                          const std::string& local_path, const std::string& remote,
                                          std::chrono::system_clock::time_point started,
                                          RefusalParts& refusal);

  protected:
    explicit Disposal(DeletionMode mode) : mode_(mode) {}

  private:
    const DeletionMode mode_;
};

// Today's deletion, for good; also what a dry run's tree stands on.
std::unique_ptr<Disposal> PermanentDisposal();

// Where the run's deletions go, for the local folder held or, before it exists, the folder above
// it; null with the refusal when they cannot go there.
std::unique_ptr<Disposal> MakeDisposal(const DeletionSetting& setting, const std::string& remote,
                                       const std::string& local, const platform::HeldFolder* held,
                                       std::chrono::system_clock::time_point started, RefusalParts& refusal);

} // namespace brenvale
