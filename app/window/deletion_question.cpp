// The question before a large deletion, in the window's words.
#include "app/window/deletion_question.h"

#include "app/report/refusal_texts.h"
#include "app/window/main_window.h"
#include "controls/control_properties.h"
#include "platform/text.h"
#include "sync/refusals.h"

#include <memory>

namespace brenvale {

std::string LargeDeletionQuestion(const DeletionPlan& plan, const DeletionSetting& deletion) {
    const std::string text = platform::Literal<"本次同步">() +
                             LocalFilesToDelete(plan.files, plan.local_files) +
                             platform::Literal<"，是否继续？\n">();
    switch (deletion.mode) {
    case DeletionMode::kTrash:
        return text + platform::Literal<"删除的文件将移入回收站，可以从那里恢复。">();
    case DeletionMode::kBackup:
        return text + platform::Literal<"删除的文件将移入备份目录：">() + deletion.backup_directory;
    case DeletionMode::kPermanent:
        break;
    }
    return text + platform::Literal<"删除的文件将被永久删除，无法恢复！">();
}

std::string NoTrashQuestion(const std::string& reason) {
    return platform::Literal<"本地目录所在的磁盘没有回收站">() +
           (reason.empty() ? "" : "（" + reason + "）") +
           platform::Literal<"，本次同步删除的文件将无法恢复。\n是否仍要同步并永久删除？">();
}

namespace {

// Asks on the UI thread; the answer goes through the promise, which the last owner gone unanswered
// breaks.
void PostQuestion(std::string text, std::promise<bool> answer) {
    // Shared, because posted work must be copyable.
    auto shared = std::make_shared<std::promise<bool>>(std::move(answer));
    PostToUiThread(
        [shared, text = std::move(text)] { shared->set_value(AskYesNoQuestion(text, MessageBoxTitle())); });
}

} // namespace

void WindowDeletionQuestion::Ask(const DeletionPlan& plan, const DeletionSetting& deletion,
                                 std::promise<bool> answer) {
    PostQuestion(LargeDeletionQuestion(plan, deletion), std::move(answer));
}

void WindowPermanentDeletionQuestion::Ask(const RefusalParts& no_trash, std::promise<bool> answer) {
    PostQuestion(NoTrashQuestion(ReasonText(no_trash)), std::move(answer));
}

} // namespace brenvale
