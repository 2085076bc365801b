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

void WindowDeletionQuestion::Ask(const DeletionPlan& plan, const DeletionSetting& deletion,
                                 std::promise<bool> answer) {
    // Shared, because posted work must be copyable; the last owner gone unanswered breaks the promise.
    auto shared = std::make_shared<std::promise<bool>>(std::move(answer));
    PostToUiThread([shared, text = LargeDeletionQuestion(plan, deletion)] {
        shared->set_value(AskYesNoQuestion(text, MessageBoxTitle()));
    });
}

} // namespace brenvale
