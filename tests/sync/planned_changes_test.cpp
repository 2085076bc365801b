// A dry run's record of its changes answers every question as the plain rule does: of the places on
// the way to an entry that the dry run changed, compared name by name as the system compares names,
// the deepest decides; the local folder itself, made, holds only what the dry run made.
#include "platform/paths.h"
#include "sync/local_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brenvale {
namespace {

using Planned = PlannedChanges::Planned;
using PlannedFile = PlannedChanges::PlannedFile;

enum class Kind { kRemoved, kCreated, kCopied };

struct Change {
    Kind kind;
    std::string path; // joined with "/", "" for the local folder itself
    PlannedFile file{};
};

std::vector<std::string> NamesOf(const std::string& path) {
    std::vector<std::string> names;
    if (path.empty())
        return names;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        names.push_back(path.substr(start, end - start));
        if (end == std::string::npos)
            return names;
        start = end + 1;
    }
}

struct Answer {
    Planned planned = Planned::kNothing;
    PlannedFile file{};
    bool operator==(const Answer& other) const {
        return planned == other.planned &&
               (planned != Planned::kFile ||
                (file.size == other.file.size && file.modified == other.file.modified));
    }
};

void PrintTo(const Answer& answer, std::ostream* out) {
    static const char* const kNames[] = {"nothing", "absent", "folder", "file"};
    *out << kNames[static_cast<int>(answer.planned)];
    if (answer.planned == Planned::kFile)
        *out << " " << answer.file.size << " bytes, time " << answer.file.modified;
}

// The plain rule, over every change recorded, in order.
Answer PlainRule(const std::vector<Change>& changes, const std::string& folder, const std::string& name) {
    std::vector<std::string> entry = NamesOf(folder);
    if (!name.empty())
        entry.push_back(name);
    std::size_t deepest = 0;
    bool removed = false, created = false, copied = false, root_created = false;
    PlannedFile file;
    for (const Change& change : changes) {
        if (change.path.empty()) {
            root_created = root_created || change.kind == Kind::kCreated;
            continue;
        }
        const std::vector<std::string> names = NamesOf(change.path);
        if (names.size() > entry.size() || names.size() < deepest ||
            !std::equal(
                names.begin(), names.end(), entry.begin(),
                [](const std::string& a, const std::string& b) { return platform::SameEntryName(a, b); }))
            continue;
        if (names.size() > deepest) {
            deepest = names.size();
            removed = created = copied = false;
        }
        removed = removed || change.kind == Kind::kRemoved;
        created = created || change.kind == Kind::kCreated;
        if (change.kind == Kind::kCopied) {
            copied = true;
            file = change.file;
        }
    }
    if (deepest > 0 && deepest < entry.size())
        return {Planned::kAbsent};
    if (deepest > 0)
        return copied ? Answer{Planned::kFile, file} : Answer{created ? Planned::kFolder : Planned::kAbsent};
    if (root_created)
        return {entry.empty() ? Planned::kFolder : Planned::kAbsent};
    return {};
}

RelativePlace PlaceOf(const std::string& folder) {
    RelativePlace place;
    for (const std::string& name : NamesOf(folder))
        place = place.Child(name);
    return place;
}

struct Question {
    std::string folder, name;
};

// Entries at, inside and beside the changed places, some of them named with other letter cases.
const std::vector<Question> kQuestions = {
    {"", "gone"},
    {"gone/sub/deep", "file.txt"},
    {"gone/sub/deep/more/and/more", "x"},
    {"GONE/sub", "y"},
    {"gone", ""},
    {"gone/sub", ""},
    {"new", ""},
    {"new", "f.bin"},
    {"NEW", "F.BIN"},
    {"new/f.bin", "below"},
    {"new", "other"},
    {"keep", "old.txt"},
    {"keep", "OLD.txt"},
    {"keep/sub", "x"},
    {"keep/sub/x", ""},
    {"keep/sub/x/y", "z"},
    {"keep", ""},
    {"Keep", "kept.txt"},
    {"", ""},
    {"", "other"},
    {"mixed", "case"},
    {"Mixed", "Case"},
    {"Mixed/Case/deeper", "z"},
    {"mixed/case", ""},
    {"Stra\xC3\x9F"
     "e",
     "\xC3\xA9t\xC3\xA9"},
    {"STRA\xC3\x9F"
     "E",
     "\xC3\x89T\xC3\x89"},
    {"STRA\xC3\x9F"
     "E/\xC3\x89T\xC3\x89",
     "below"},
    {"untouched/a/b", "c"},
    {"untouched/a/b", ""},
    {"deep/a/b/c/d", "e.txt"},
    {"DEEP/A/B/C", "D"},
    {"deep/a/b/c/d/e.txt/f", ""},
};

// Recorded in steps, every question asked after each, so that what was asked before a change
// must not answer after it.
const std::vector<std::vector<Change>> kSteps = {
    {
        {Kind::kRemoved, "gone/sub/deep/file.txt"},
        {Kind::kRemoved, "gone/sub/deep"},
        {Kind::kRemoved, "gone/sub"},
        {Kind::kRemoved, "gone"},
        {Kind::kCreated, "new"},
        {Kind::kCopied, "new/f.bin", {10, 100}},
        {Kind::kRemoved, "keep/old.txt"},
        {Kind::kCopied, "keep/old.txt", {5, 50}},
        {Kind::kRemoved, "Mixed/Case"},
        {Kind::kCreated, "Stra\xC3\x9F"
                         "e/\xC3\xA9t\xC3\xA9"},
    },
    {
        {Kind::kRemoved, "keep/sub"},
        {Kind::kCreated, "keep/sub"},
        {Kind::kCopied, "deep/a/b/c/d/e.txt", {7, 70}},
        {Kind::kCopied, "NEW/F.BIN", {11, 110}},
        {Kind::kRemoved, "mixed/case"},
    },
    {
        {Kind::kCreated, ""},
        {Kind::kRemoved, "deep/a/b"},
    },
};

void Record(PlannedChanges& planned, const Change& change) {
    switch (change.kind) {
    case Kind::kRemoved:
        planned.Removed(change.path);
        break;
    case Kind::kCreated:
        planned.Created(change.path);
        break;
    case Kind::kCopied:
        planned.Copied(change.path, change.file);
        break;
    }
}

Answer Ask(const PlannedChanges& planned, const Question& question) {
    Answer answer;
    answer.planned = planned.At(PlaceOf(question.folder), question.name, &answer.file);
    return answer;
}

TEST(PlannedChanges, AnswersAsThePlainRuleAfterEachStepInAnyOrder) {
    PlannedChanges planned;
    std::vector<Change> recorded;
    for (const Question& question : kQuestions)
        EXPECT_EQ(Ask(planned, question).planned, Planned::kNothing)
            << question.folder << " : " << question.name;
    std::vector<int> kinds_seen(4);
    for (std::size_t step = 0; step < kSteps.size(); ++step) {
        for (const Change& change : kSteps[step]) {
            Record(planned, change);
            recorded.push_back(change);
        }
        // Forward, backward and forward again: each walk reaches places from others of every depth.
        for (int pass = 0; pass < 3; ++pass)
            for (std::size_t i = 0; i < kQuestions.size(); ++i) {
                const Question& question = kQuestions[pass == 1 ? kQuestions.size() - 1 - i : i];
                const Answer expected = PlainRule(recorded, question.folder, question.name);
                EXPECT_EQ(Ask(planned, question), expected)
                    << "step " << step << ", \"" << question.folder << "\" : \"" << question.name << "\"";
                ++kinds_seen[static_cast<int>(expected.planned)];
            }
    }
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_GT(kinds_seen[kind], 0) << "the table asks where each answer is given, " << kind;
}

// A change recorded in the middle of a walk is seen at once by the entries the walk asks about next.
TEST(PlannedChanges, AChangeAboveTheFolderAskedAboutLastCounts) {
    PlannedChanges planned;
    planned.Removed("a/b/c/gone.txt");
    const RelativePlace folder = PlaceOf("a/b/c/d");
    EXPECT_EQ(planned.At(folder, "e"), Planned::kNothing);
    planned.Removed("a/b");
    EXPECT_EQ(planned.At(folder, "e"), Planned::kAbsent);
    EXPECT_EQ(planned.At(folder), Planned::kAbsent);
    planned.Created("a/b/c/d");
    EXPECT_EQ(planned.At(folder), Planned::kFolder);
    EXPECT_EQ(planned.At(folder, "e"), Planned::kAbsent);
}

// Names equal but for letter case are one place exactly where the system takes them for one entry.
TEST(PlannedChanges, LetterCaseFoldsAsTheSystemFoldsIt) {
    PlannedChanges planned;
    planned.Removed("Folder/File.TXT");
    planned.Copied("other/Copy.bin", {3, 30});
    const bool folds = platform::SameEntryName("a", "A");
    EXPECT_EQ(planned.At(PlaceOf("folder"), "file.txt"), folds ? Planned::kAbsent : Planned::kNothing);
    EXPECT_EQ(planned.At(PlaceOf("FOLDER/FILE.txt/below"), "x"),
              folds ? Planned::kAbsent : Planned::kNothing);
    PlannedFile file;
    EXPECT_EQ(planned.At(PlaceOf("OTHER"), "copy.BIN", &file), folds ? Planned::kFile : Planned::kNothing);
    EXPECT_EQ(file.size, folds ? 3 : -1);
    EXPECT_EQ(planned.At(PlaceOf("Folder"), "File.TXT"), Planned::kAbsent);
}

} // namespace
} // namespace brenvale
