// A fixture for whole runs of the window's job: the trees of the engine's fixture, the main window
// on the headless toolkit, every display write recorded, and the same checks after each test.
#pragma once

#include "app/report/end_texts.h"
#include "app/window/main_window.h"
#include "app/window/sync_job.h"
#include "controls/control_properties.h"
#include "controls/headless_toolkit.h"
#include "tests/sync/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenvale::window_job_test {

using engine_test::Clean;
using engine_test::Ending;
using engine_test::EndingOf;
using engine_test::Failures;
using engine_test::RecordingObserver;
using engine_test::Refused;
using engine_test::SamePath;
using engine_test::Stopped;
using testing_support::BuildTree;
using testing_support::Snapshot;
using testing_support::TakeSnapshot;
using testing_support::TreeSpec;

struct RecordedWrite {
    std::string control; // the control's name in the definition, e.g. "标签7"
    std::uint32_t property;
    std::string value; // texts as written, integers in decimal
    std::thread::id thread;
    // "标签7=text"; bars name the property: "进度条1.max=3".
    std::string Line() const {
        const char* part = property == kBarMinimum    ? ".min"
                           : property == kBarMaximum  ? ".max"
                           : property == kBarPosition ? ".pos"
                                                      : "";
        return control + part + "=" + value;
    }
};

inline std::mutex g_writes_mutex;
inline std::vector<RecordedWrite> g_writes;
inline const WindowDefinition* g_definition = nullptr;

inline void RecordWrite(ControlRef ref, std::uint32_t property, const PropertyValue& value) {
    const ControlDefinition* control = g_definition->FindControl(ref.control);
    RecordedWrite write{control ? control->name : "?", property,
                        std::holds_alternative<std::string>(value)
                            ? std::get<std::string>(value)
                            : std::to_string(std::get<std::int32_t>(value)),
                        std::this_thread::get_id()};
    std::lock_guard lock(g_writes_mutex);
    g_writes.push_back(std::move(write));
}

class WindowJobTest : public engine_test::TreesFixture {
  protected:
    void SetUp() override {
        TreesFixture::SetUp();
        definition_ = MainWindowDefinition({});
        g_definition = &definition_;
        {
            std::lock_guard lock(g_writes_mutex);
            g_writes.clear();
        }
        LoadWindow(definition_, toolkit);
        SetPropertyWriteObserver(RecordWrite);
    }

    void TearDown() override {
        EXPECT_TRUE(WaitForSyncWorkers(std::chrono::seconds(60))) << "a worker is still running";
        SetPropertyWriteObserver(nullptr);
        TreesFixture::TearDown();
    }

    // As the start command does: the old end text goes first, so it cannot pass for this run's.
    void Start(const std::string& remote_path, const std::string& local_path) {
        using namespace main_window;
        SetPropertyWriteObserver(nullptr); // the fixture's own write is not the job's
        SetControlProperty(MainWindowControl(kStatusLabel), kLabelCaption, "");
        SetPropertyWriteObserver(RecordWrite);
        StartSyncJob(remote_path, local_path, MainWindowControl(kOverallBar), MainWindowControl(kFileBar),
                     MainWindowControl(kCountLabel), MainWindowControl(kFilePercentLabel),
                     MainWindowControl(kStatusLabel), MainWindowControl(kFileNameLabel), Options());
    }

    std::string Status() {
        return GetControlText(MainWindowControl(main_window::kStatusLabel), kLabelCaption);
    }

    // Waits, running the UI thread, until the run has ended; returns how. The display shows its
    // end text by then.
    Ending WaitForEnd() {
        const bool ended =
            toolkit.RunUntil([&] { return SyncJobEnded().has_value(); }, std::chrono::seconds(60));
        EXPECT_TRUE(ended) << "the run did not end; status: " << Status();
        EXPECT_TRUE(WaitForSyncWorkers(std::chrono::seconds(60))); // its last write is recorded
        toolkit.RunPending();
        if (!ended)
            return Ending{RunEnd::kRefused, -1, Refusal::kNone, "no end"};
        result = *SyncJobEnded();
        // A run its start checks refused showed nothing: the window tells it in a box.
        EXPECT_EQ(Status(), result.began ? EndText(result) : "") << "the display shows how the run ended";
        return EndingOf(result);
    }

    Ending Sync() {
        Start(remote, local);
        return WaitForEnd();
    }

    static std::vector<RecordedWrite> Writes() {
        std::lock_guard lock(g_writes_mutex);
        return g_writes;
    }
    // The recorded writes as "name=value" lines, without those of the named controls.
    static std::vector<std::string> Lines(const std::vector<std::string>& without = {}) {
        std::vector<std::string> lines;
        for (const RecordedWrite& write : Writes())
            if (std::find(without.begin(), without.end(), write.control) == without.end())
                lines.push_back(write.Line());
        return lines;
    }

    HeadlessToolkit toolkit;

  private:
    WindowDefinition definition_;
};

} // namespace brenvale::window_job_test
