// Every refusal in the window's words: the path after a full-width colon, the reason in full-width
// brackets (one always shown where a kind carries it), nothing changed said at the end.
#include "app/report/refusal_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace brenvale {
namespace {

std::string T(const char* utf8) { return utf8; }

TEST(RefusalTexts, SayWhatWasRefusedWhereAndWhy) {
    struct Case {
        RefusalParts parts;
        std::string text;
    } const cases[] = {
        {RefusalOf(Refusal::kRemoteUnreadable, "/x/y", T("没有那个文件或目录")),
         T("远程目录无法访问：/x/y（没有那个文件或目录），未做任何更改!")},
        {RefusalOf(Refusal::kLocalNotFolder, T("/x/a（b）：c")),
         T("本地目录不是文件夹：/x/a（b）：c，未做任何更改!")},
        {RefusalOf(Refusal::kLocalParentMissing, "C:\\x", "gone"),
         T("本地目录的上级目录不存在：C:\\x（gone），未做任何更改!")},
        {RefusalOf(Refusal::kLocalLinkBroken, "/l", "gone"),
         T("本地目录是无法跟随的链接：/l（gone），未做任何更改!")},
        {RefusalOf(Refusal::kLocalBusy, "/l"), T("本地目录正在被另一个程序同步：/l，未做任何更改!")},
        {RefusalOf(Refusal::kLocalReplaced, "/l"), T("本地目录在检查后被换成了另一个：/l，未做任何更改!")},
        {TooManyDeletions(4, 3, "/l 12"), T("将删除 4 个文件和目录，超过上限 3：/l 12，未做任何更改!")},
        {TooLargeAShare(DeletionPlan{30, 2, 40}, 50, "/l"),
         T("将删除 30 个本地文件（共 40 个），超过 50%：/l，未做任何更改!")},
        {DeletionsDeclined(DeletionPlan{30, 2, 40}, "/l"),
         T("同步已取消，将删除 30 个本地文件（共 40 个）：/l，未做任何更改!")},
        {RefusalOf(Refusal::kNoTrash, "/l", T("denied (really) （twice）")),
         T("本地目录所在的磁盘没有回收站：/l（denied (really) （twice）），未做任何更改!")},
        {RefusalOf(Refusal::kBackupUnusable, "/b", "empty"), T("备份目录不可用：/b（empty），未做任何更改!")},
        {RefusalOf(Refusal::kEmptyRemote), T("远程目录不能为空！")},
        {RefusalOf(Refusal::kEmptyLocal), T("本地目录不能为空！")},
        {RefusalOf(Refusal::kOverlap), T("远程目录和本地目录不能相同或互相包含！")},
        {RefusalParts{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefusalText(c.parts), c.text);
    // A refusal that carries a reason shows one even when none was known.
    const std::string unknown = RefusalText(RefusalOf(Refusal::kRemoteUnreadable, "/x"));
    EXPECT_EQ(unknown.find(T("/x（")), unknown.find(T("：")) + T("：").size()) << unknown;
    EXPECT_EQ(unknown.find(T("（）")), std::string::npos) << unknown;
}

} // namespace
} // namespace brenvale
