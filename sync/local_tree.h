// The local tree as the passes ask about it and change it, through the file-system operations.
// Each change is told to the job's change observer, if it has one. In a plan nothing changes on
// disk: each change is recorded instead, and every later question is answered as if it had been
// made, so that the passes do exactly what a run would do on the same trees.
#pragma once

#include "sync/changes.h"
#include "sync/file_ops.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brenvale {

class LocalTree {
  public:
    // root: the local folder's path as the job holds it. observer may be null.
    LocalTree(const std::string& root, ChangeObserver* observer, bool plan);

    bool planned() const { return plan_; }

    // ---- Questions, on the worker thread
    std::string ListEntries(const std::string& directory, std::uint32_t attribute, bool attribute_given,
                            SearchHandle& handle, std::uint32_t* attributes = nullptr);
    std::int64_t QueryFileSize(const std::string& path) const;
    bool IsDirectory(const std::string& path) const;
    bool IsListableDirectory(const std::string& path) const;
    DirectoryNames Names(const std::string& directory) const;

    // ---- Changes, on the worker thread. A failure's reason is the system's words for it, read
    // right after it failed.
    bool MakeDirectory(const std::string& path, std::string* reason = nullptr);
    bool RemoveFile(const std::string& path, std::string* reason);
    // As RemoveDirectoryTree; each entry that goes is told, and each that should have gone and
    // could not is told as a failure.
    bool RemoveDirectoryTree(const std::string& path, std::int32_t* failed,
                             const std::function<bool()>& stop_requested);

    // ---- A copy, on any thread (in a plan, on the worker thread only). size is the source's, as
    // listed.
    bool CopyFile(const std::string& source, const std::string& destination, CopyProgressRoutine routine,
                  void* data, std::uint32_t source_attributes, std::int64_t size, std::string* reason);

    // Tells the observer, with the path made relative to the local folder; on the worker thread.
    void Report(ChangeKind kind, const std::string& path, std::int64_t bytes = 0, std::string reason = {});
    ChangeObserver* observer() const { return observer_; }

  private:
    using Components = std::vector<std::string>;
    struct ComponentsLess {
        bool operator()(const Components& a, const Components& b) const;
    };
    enum class Planned { kNothing, kAbsent, kFolder, kFile };
    class Remover;

    Components RelativeComponents(const std::string& path) const;
    // What the plan says is at the path: nothing (ask the file system), or what it made it.
    Planned PlannedAt(const std::string& path, std::int64_t* size = nullptr) const;
    Planned PlannedAt(const Components& relative, std::int64_t* size = nullptr) const;
    bool PlannedExists(const std::string& path) const;

    std::size_t root_depth_;
    ChangeObserver* observer_;
    bool plan_;
    std::set<Components, ComponentsLess> removed_, created_;
    std::map<Components, std::int64_t, ComponentsLess> copied_;
};

} // namespace brenvale
