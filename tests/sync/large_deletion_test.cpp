// Runs that would delete most of the local files: the question before them and its answers, a stop
// while it is open, and brenvale-sync's limit on the share of files deleted. Nothing changes before
// the answer, and nothing at all after a "no".
#include "tests/sync/engine_fixture.h"

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

namespace brenvale::engine_test {
namespace {

// Answers as the test says and keeps every plan it was asked about.
class ScriptedQuestion final : public DeletionQuestion {
  public:
    enum class Reply { kYes, kNo, kDrop, kLater };
    explicit ScriptedQuestion(Reply reply) : reply_(reply) {}

    void Ask(const DeletionPlan& plan, const DeletionSetting&, std::promise<bool> answer) override {
        std::lock_guard lock(mutex_);
        asked_.push_back(plan);
        if (reply_ == Reply::kYes || reply_ == Reply::kNo)
            answer.set_value(reply_ == Reply::kYes);
        else if (reply_ == Reply::kLater)
            pending_ = std::move(answer);
        asked_changed_.notify_all();
    } // kDrop: the promise goes unanswered

    std::vector<DeletionPlan> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    bool WaitUntilAsked() {
        std::unique_lock lock(mutex_);
        return asked_changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !asked_.empty(); });
    }
    void AnswerLate(bool yes) {
        std::lock_guard lock(mutex_);
        pending_.set_value(yes);
    }

  private:
    const Reply reply_;
    mutable std::mutex mutex_;
    std::condition_variable asked_changed_;
    std::vector<DeletionPlan> asked_;
    std::promise<bool> pending_;
};

class LargeDeletionTest : public EngineTest {
  protected:
    // The remote tree has `kept` files; the local one has them too, `replaced` more of another size,
    // `extras` that the remote side lacks, and `folder_extras` in a folder the remote side lacks.
    void BuildFiles(int kept, int replaced, int extras, int folder_extras) {
        std::error_code error;
        std::filesystem::remove_all(testing_support::Fs(remote), error);
        std::filesystem::remove_all(testing_support::Fs(local), error);
        TreeSpec remote_spec, local_spec;
        for (int i = 0; i < kept; ++i) {
            remote_spec.push_back({"keep" + std::to_string(i), "k"});
            local_spec.push_back({"keep" + std::to_string(i), "k"});
        }
        for (int i = 0; i < replaced; ++i) {
            remote_spec.push_back({"changed" + std::to_string(i), "remote"});
            local_spec.push_back({"changed" + std::to_string(i), "local, longer"});
        }
        for (int i = 0; i < extras; ++i)
            local_spec.push_back({"extra" + std::to_string(i), "x"});
        for (int i = 0; i < folder_extras; ++i)
            local_spec.push_back({"gone/extra" + std::to_string(i), "x"});
        remote_spec.push_back({"sub/", ""});
        Build(remote_spec, local_spec);
    }
};

TEST_F(LargeDeletionTest, TheQuestionComesOnlyForMoreThanHalfAndTwentyAndNoChangesNothing) {
    struct Case {
        const char* what;
        int kept, replaced, extras, folder_extras;
        std::optional<DeletionPlan> asked; // what the question says, when it comes
    };
    const Case cases[] = {
        {"nineteen of nineteen: too few to ask", 0, 0, 19, 0, std::nullopt},
        {"twenty of forty: only half", 20, 0, 20, 0, std::nullopt},
        {"twenty of thirty-nine", 19, 0, 20, 0, DeletionPlan{20, 0, 39}},
        {"eleven replaced and ten extra of forty-one", 20, 11, 10, 0, DeletionPlan{21, 0, 41}},
        {"a whole folder of twenty-five, and one kept", 1, 0, 0, 25, DeletionPlan{25, 1, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildFiles(c.kept, c.replaced, c.extras, c.folder_extras);
        const Snapshot before = TakeSnapshot(local);
        ScriptedQuestion no(ScriptedQuestion::Reply::kNo);
        confirm_deletions = &no;
        if (c.asked) {
            EXPECT_EQ(Sync(), Refused(Refusal::kDeletionsDeclined, local));
            EXPECT_EQ(result.refusal.planned, c.asked->files);
            EXPECT_EQ(result.refusal.local_files, c.asked->local_files);
            EXPECT_EQ(TakeSnapshot(local), before) << "a no changes nothing";
            ASSERT_EQ(no.asked().size(), 1u);
            EXPECT_EQ(no.asked()[0], *c.asked);
        } else {
            EXPECT_EQ(Sync(), Clean());
            EXPECT_TRUE(no.asked().empty());
            EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
        }
    }
}

TEST_F(LargeDeletionTest, YesGoesOnAndAnUnansweredQuestionIsNo) {
    BuildFiles(2, 0, 30, 0);
    const Snapshot before = TakeSnapshot(local);
    ScriptedQuestion dropped(ScriptedQuestion::Reply::kDrop);
    confirm_deletions = &dropped;
    EXPECT_EQ(Sync(), Refused(Refusal::kDeletionsDeclined, local));
    EXPECT_EQ(TakeSnapshot(local), before);

    ScriptedQuestion yes(ScriptedQuestion::Reply::kYes);
    confirm_deletions = &yes;
    EXPECT_EQ(Sync(), Clean());
    EXPECT_EQ(yes.asked().size(), 1u);
    EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
}

TEST_F(LargeDeletionTest, AStopWhileTheQuestionIsOpenEndsTheRunWithNothingChanged) {
    BuildFiles(0, 0, 25, 0);
    const Snapshot before = TakeSnapshot(local);
    ScriptedQuestion later(ScriptedQuestion::Reply::kLater);
    confirm_deletions = &later;
    Start(remote, local);
    ASSERT_TRUE(later.WaitUntilAsked());
    StopFlag.store(1);
    EXPECT_EQ(WaitForEnd(), Stopped());
    later.AnswerLate(true); // the user answers after the run has ended: nothing happens
    EXPECT_EQ(TakeSnapshot(local), before);
}

TEST_F(LargeDeletionTest, APlanNeverAsks) {
    BuildFiles(0, 0, 25, 0);
    const Snapshot before = TakeSnapshot(local);
    ScriptedQuestion no(ScriptedQuestion::Reply::kNo);
    confirm_deletions = &no;
    dry_run = true;
    EXPECT_EQ(Sync(), Clean());
    EXPECT_TRUE(no.asked().empty());
    EXPECT_EQ(TakeSnapshot(local), before);
}

TEST_F(LargeDeletionTest, ALimitOnTheShareOfFilesDeletedRefusesARunAboveIt) {
    // Three of ten local files go: one replaced, two extra.
    struct Case {
        std::int32_t percent;
        bool refused;
    };
    for (const Case c : {Case{29, true}, Case{30, false}, Case{0, true}, Case{100, false}}) {
        SCOPED_TRACE(c.percent);
        BuildFiles(7, 1, 2, 0);
        const Snapshot before = TakeSnapshot(local);
        max_delete_percent = c.percent;
        if (c.refused) {
            EXPECT_EQ(Sync(), Refused(Refusal::kTooLargeAShare, local));
            EXPECT_EQ(result.refusal.planned, 3);
            EXPECT_EQ(result.refusal.limit, c.percent);
            EXPECT_EQ(result.refusal.local_files, 10);
            EXPECT_EQ(TakeSnapshot(local), before);
        } else {
            EXPECT_EQ(Sync(), Clean());
            EXPECT_EQ(TakeSnapshot(local), TakeSnapshot(remote));
        }
    }
    // Nothing to delete passes even a limit of 0.
    max_delete_percent = 0;
    EXPECT_EQ(Sync(), Clean());
}

} // namespace
} // namespace brenvale::engine_test
