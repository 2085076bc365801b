// The window's questions before a run deletes or replaces most of the local files, and before it
// deletes for good on a disk without a trash: put to the user in the window's message box, on the
// UI thread, while the run waits on its own thread.
#pragma once

#include "sync/run.h"

#include <string>

namespace brenvale {

// "本次同步将删除 N 个本地文件（共 M 个），是否继续？", then where the deleted files go.
std::string LargeDeletionQuestion(const DeletionPlan& plan, const DeletionSetting& deletion);

class WindowDeletionQuestion final : public DeletionQuestion {
  public:
    // Posts the question to the UI thread and returns; the answer follows when the user gives it.
    // With no window left to ask, the question is dropped, which the run takes for 否.
    void Ask(const DeletionPlan& plan, const DeletionSetting& deletion, std::promise<bool> answer) override;
};

// "本地目录所在的磁盘没有回收站（reason），本次同步删除的文件将无法恢复。\n是否仍要同步并永久删除？"
std::string NoTrashQuestion(const std::string& reason);

class WindowPermanentDeletionQuestion final : public PermanentDeletionQuestion {
  public:
    // Posts NoTrashQuestion with the refusal's reason to the UI thread and returns; 是 lets this
    // run delete for good. With no window left to ask, the question is dropped: 否.
    void Ask(const RefusalParts& no_trash, std::promise<bool> answer) override;
};

} // namespace brenvale
