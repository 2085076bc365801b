// A remote file that changes while it is copied: grown, shrunk or rewritten in place with the same
// size and a new time, between the copy's first read and its end. The copy is thrown away and counted
// as a failure with the program's reason, nothing takes the name, and the next run copies the file
// as it is then. On both systems.
#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace brenvale::engine_test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 10000;

// Changes the remote file once, at the first bytes a copy reports (the data is read then, and the
// copy has not yet checked its source), and keeps each change's kind, path and reason.
class ChangingObserver final : public ChangeObserver {
  public:
    explicit ChangingObserver(std::function<void()> change) : change_(std::move(change)) {}
    void OnChange(const Change& change) override {
        std::lock_guard lock(mutex_);
        changes_.push_back(change);
    }
    void OnCopiesPlanned(std::int32_t, std::int64_t) override {}
    void OnBytesCopied(std::int64_t) override {
        std::lock_guard lock(mutex_);
        if (change_)
            std::exchange(change_, nullptr)();
    }
    std::vector<Change> changes() const {
        std::lock_guard lock(mutex_);
        return changes_;
    }

  private:
    mutable std::mutex mutex_;
    std::function<void()> change_;
    std::vector<Change> changes_;
};

void Append(const std::string& path, const std::string& bytes) {
    std::ofstream(fs::u8path(path), std::ios::binary | std::ios::app) << bytes;
}

struct ChangeCase {
    const char* name;
    void (*change)(const std::string& path);
};

const ChangeCase kChanges[] = {
    {"Grown", [](const std::string& path) { Append(path, "more"); }},
    {"Shrunk", [](const std::string& path) { fs::resize_file(fs::u8path(path), kSize / 2); }},
    {"RewrittenInPlace",
     [](const std::string& path) {
         // The same size, other bytes, and a time that differs whatever the file system's precision.
         const fs::file_time_type before = fs::last_write_time(fs::u8path(path));
         std::fstream(fs::u8path(path), std::ios::binary | std::ios::in | std::ios::out)
             << std::string(kSize, 'n');
         fs::last_write_time(fs::u8path(path), before + std::chrono::seconds(10));
     }},
};

void PrintTo(const ChangeCase& change, std::ostream* out) { *out << change.name; }

class ChangingSourceTest : public EngineTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangingSourceTest, IsCaughtCountedAndCopiedByTheNextRun) {
    const std::string source = remote + sep + "data.bin";
    Build({{"data.bin", std::string(kSize, 'o')}, {"kept", "k"}}, {{"kept", "k"}});
    ChangingObserver observer([&] { GetParam().change(source); });
    changes = &observer;
    EXPECT_EQ(Sync(), Failures(1));
    Freeze(); // the remote file changed, as the test meant

    std::vector<Change> failures;
    for (const Change& change : observer.changes())
        if (change.kind == ChangeKind::kFailed)
            failures.push_back(change);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, "data.bin");
    EXPECT_EQ(failures[0].why, ProgramReason::kSourceChanged);
    EXPECT_EQ(failures[0].reason, "");
    EXPECT_EQ(TakeSnapshot(local), (Snapshot{{"kept", "file:k"}}))
        << "nothing under the name, and no temporary file left";

    changes = nullptr;
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangingSourceTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// Copies that need not reach the disk before they land still land whole, at once.
TEST_F(EngineTest, CopiesWithoutTheFlushLandWhole) {
    durable_copies = false;
    transfers = 4;
    TreeSpec spec;
    for (int i = 0; i < 20; ++i)
        spec.push_back({"d/f" + std::to_string(i), std::string(static_cast<std::size_t>(i) * 3001, 'x')});
    spec.push_back({"big", std::string(std::size_t{9} << 20, 'B')});
    Build(spec);
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

} // namespace
} // namespace brenvale::engine_test
