// The Win32 edges of the program's texts: UTF-8 and UTF-16 both ways, every name the file system
// can hold round-tripping, and the form of paths the file functions take without a length limit.
#include "platform/paths.h"
#include "platform/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using platform::win32::FileSystemPath;
using platform::win32::Narrow;
using platform::win32::Widen;

TEST(Wide, ConvertsBothWaysAsTheSystemDoes) {
    const char* const texts[] = {"", "plain", "数据 备份.txt", "😀 emoji", "한국어", "カタカナ", "CAFÉ âbc"};
    for (const char* text : texts) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
        std::wstring expected(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text, -1, expected.data(), length);
        expected.resize(expected.size() - 1);
        EXPECT_EQ(Widen(text), expected) << text;
        EXPECT_EQ(Narrow(expected), text) << text;
    }
}

TEST(Wide, NamesThatAreNotValidUtf16RoundTrip) {
    const std::wstring names[] = {std::wstring(L"a") + wchar_t(0xD800) + L"b",
                                  std::wstring(1, wchar_t(0xDFFF)),
                                  std::wstring(L"x") + wchar_t(0xDC00) + wchar_t(0xD800)};
    for (const std::wstring& name : names)
        EXPECT_EQ(Widen(Narrow(name)), name);
    EXPECT_EQ(Widen("\xFF"
                    "a"),
              std::wstring(L"\xFFFD") + L"a")
        << "a stray byte is a replacement character";
}

TEST(FileSystemPath, TakesTheLongPathForm) {
    struct Case {
        const char* path;
        const wchar_t* expected;
    } const cases[] = {
        {"C:\\a\\\\\\b\\", L"\\\\?\\C:\\a\\b\\"},
        {"C:\\a\\.\\b\\..\\c", L"\\\\?\\C:\\a\\c"},
        {"\\\\server\\share\\\\dir", L"\\\\?\\UNC\\server\\share\\dir"},
        {"C:/a/b", L"\\\\?\\C:\\a\\b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystemPath(c.path), c.expected) << c.path;
    EXPECT_EQ(FileSystemPath(""), L"");
    EXPECT_EQ(FileSystemPath("relative").rfind(L"\\\\?\\", 0), 0u) << "made absolute";
}

// The literal form takes every name as it is, so the path must already be what the user meant:
// nothing trimmed, no device names, ".." never above the drive's root or the share.
TEST(FileSystemPath, KeepsEveryNameAsGiven) {
    struct Case {
        const char* path;
        const wchar_t* expected;
    } const cases[] = {
        {"D:\\Mirror ", L"\\\\?\\D:\\Mirror "},
        {"D:\\a.\\b..\\c . ", L"\\\\?\\D:\\a.\\b..\\c . "},
        {"D:\\dir\\CON", L"\\\\?\\D:\\dir\\CON"},
        {"D:\\dir\\aux.c", L"\\\\?\\D:\\dir\\aux.c"},
        {"D:\\a\\..\\..\\..\\b", L"\\\\?\\D:\\b"},
        {"D:\\a\\..", L"\\\\?\\D:\\"},
        {"\\\\server\\share\\..\\..\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {"//server/share/dir /", L"\\\\?\\UNC\\server\\share\\dir \\"},
        {"\\\\?\\D:\\a\\..\\b", L"\\\\?\\D:\\a\\..\\b"},
        {"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystemPath(c.path), c.expected) << c.path;

    // Relative forms, against the current directory (of the drive it names, or its root).
    std::wstring current(MAX_PATH, L'\0');
    current.resize(GetCurrentDirectoryW(MAX_PATH, current.data()));
    ASSERT_GE(current.size(), 3u);
    ASSERT_EQ(current[1], L':') << "the tests run from a drive";
    const std::wstring here = L"\\\\?\\" + current + (current.back() == L'\\' ? L"" : L"\\");
    EXPECT_EQ(FileSystemPath("name. "), here + L"name. ");
    EXPECT_EQ(FileSystemPath(".\\NUL"), here + L"NUL");
    EXPECT_EQ(FileSystemPath("\\top."), L"\\\\?\\" + current.substr(0, 2) + L"\\top.");
    const std::string drive_relative = platform::win32::Narrow(current.substr(0, 2)) + "x.";
    EXPECT_EQ(FileSystemPath(drive_relative), here + L"x.") << "the drive's own current directory";
    const std::string missing = "no such folder. \\Mirror ";
    const std::string canonical = platform::CanonicalPath(missing);
    ASSERT_GE(canonical.size(), missing.size());
    EXPECT_EQ(canonical.substr(canonical.size() - missing.size()), missing) << canonical;
}

} // namespace
