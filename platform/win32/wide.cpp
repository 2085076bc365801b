// UTF-8 and UTF-16 by hand, so that what the file system holds round-trips exactly, and the long
// path form of the file functions.
#include "platform/win32/wide.h"

#include <windows.h>

#include <vector>

namespace platform::win32 {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::wstring& out, std::uint32_t code) {
    if (code < 0x10000) {
        out += static_cast<wchar_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<wchar_t>(0xD800 | (code >> 10));
        out += static_cast<wchar_t>(0xDC00 | (code & 0x3FF));
    }
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

} // namespace

std::wstring Widen(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                             : lead >= 0xE0                ? 3
                             : lead >= 0xC2                ? 2
                                                           : 0;
        if (lead >= 0xF5)
            length = 0;
        std::uint32_t code = length == 1   ? lead
                             : length == 2 ? lead & 0x1F
                             : length == 3 ? lead & 0x0F
                                           : lead & 0x07;
        bool valid = length > 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms and values beyond U+10FFFF are not UTF-8; a surrogate (generalised UTF-8)
        // is taken as the unpaired unit it stands for.
        if (valid && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
            valid = false;
        if (!valid) {
            out += kReplacement;
            ++i;
            continue;
        }
        AppendUtf16(out, code);
        i += length;
    }
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        std::uint32_t code = static_cast<std::uint16_t>(utf16[i]);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < utf16.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(utf16[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, code); // an unpaired surrogate keeps its value
    }
    return out;
}

namespace {

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A directory the system gave, without the literal prefix it may carry.
std::wstring WithoutLiteralPrefix(std::wstring path) {
    if (StartsWith(path, L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (StartsWith(path, L"\\\\?\\"))
        return path.substr(4);
    return path;
}

std::wstring CurrentDirectory() {
    std::wstring directory(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
        if (length < directory.size()) {
            directory.resize(length);
            return WithoutLiteralPrefix(std::move(directory));
        }
        directory.resize(length + 1);
    }
}

// The current directory of a drive (the system keeps one per drive), or its root.
std::wstring DriveDirectory(wchar_t drive) {
    const wchar_t name[] = {drive, L':', L'\0'};
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD length = GetFullPathNameW(name, static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return std::wstring(name) + L'\\';
        if (length < full.size())
            return WithoutLiteralPrefix(std::wstring(full.data(), length));
        full.resize(length + 1);
    }
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The names after the root, "." dropped and ".." taking the name before it away (never the root).
std::wstring ResolveNames(std::wstring_view rest) {
    std::vector<std::wstring_view> names;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L'\\');
        const std::wstring_view name = rest.substr(0, end);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        if (name.empty() || name == L".")
            continue;
        if (name == L"..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    std::wstring joined;
    for (const std::wstring_view name : names) {
        joined += L'\\';
        joined += name;
    }
    return joined;
}

// An absolute path with backslashes only, in the literal form.
std::wstring LiteralForm(const std::wstring& path) {
    const bool directory_itself = path.size() > 1 && path.back() == L'\\';
    std::wstring root, names;
    if (StartsWith(path, L"\\\\")) {
        // \\server\share: both names belong to the root, which ".." never leaves.
        std::size_t at = path.find_first_not_of(L'\\');
        std::size_t end = at;
        for (int part = 0; part < 2 && at != std::wstring::npos; ++part) {
            end = path.find(L'\\', at);
            root += (part == 0 ? L"" : L"\\") + path.substr(at, end - at);
            at = end == std::wstring::npos ? end : path.find_first_not_of(L'\\', end);
        }
        root = L"\\\\?\\UNC\\" + root;
        names =
            end == std::wstring::npos ? std::wstring() : ResolveNames(std::wstring_view(path).substr(end));
        if (names.empty())
            return directory_itself ? root + L'\\' : root;
    } else {
        root = L"\\\\?\\" + path.substr(0, 2);
        names = ResolveNames(std::wstring_view(path).substr(2));
        if (names.empty())
            return root + L'\\'; // the drive's root, not the volume
    }
    return directory_itself ? root + names + L'\\' : root + names;
}

} // namespace

std::wstring FileSystemPath(const std::string& path) {
    if (path.empty())
        return {};
    std::wstring wide = Widen(path);
    if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\"))
        return wide; // already a literal or device path
    for (wchar_t& c : wide)
        if (IsSeparator(c))
            c = L'\\';
    // Made absolute by hand: GetFullPathNameW would trim trailing spaces and dots and take CON or
    // aux.c for devices, and this program uses every name as given.
    if (StartsWith(wide, L"\\\\"))
        return LiteralForm(wide);
    if (wide.size() >= 2 && IsDriveLetter(wide[0]) && wide[1] == L':') {
        if (wide.size() >= 3 && wide[2] == L'\\')
            return LiteralForm(wide);
        return LiteralForm(DriveDirectory(wide[0]) + L'\\' + wide.substr(2));
    }
    const std::wstring current = CurrentDirectory();
    if (wide.front() == L'\\') {
        // The root of the current directory's drive or share.
        std::size_t root_end = 2;
        if (StartsWith(current, L"\\\\")) {
            const std::size_t server_end = current.find(L'\\', 2);
            root_end = server_end == std::wstring::npos ? server_end : current.find(L'\\', server_end + 1);
        }
        return LiteralForm(current.substr(0, root_end) + wide);
    }
    return LiteralForm(current + L'\\' + wide);
}

} // namespace platform::win32
