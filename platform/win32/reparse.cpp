// Reparse tags and reparse data read without the system: which entries are links, and where a
// symbolic link or junction points.
#include "platform/win32/reparse.h"

#include "platform/win32/wide.h"

#include <cstring>
#include <string>

namespace platform::win32 {
namespace {

constexpr std::uint32_t kHiddenAttribute = 0x2;         // FILE_ATTRIBUTE_HIDDEN
constexpr std::uint32_t kDirectoryAttribute = 0x10;     // FILE_ATTRIBUTE_DIRECTORY
constexpr std::uint32_t kDeviceAttribute = 0x40;        // FILE_ATTRIBUTE_DEVICE
constexpr std::uint32_t kReparsePointAttribute = 0x400; // FILE_ATTRIBUTE_REPARSE_POINT
constexpr std::uint32_t kNameSurrogateBit = 0x20000000; // the tag names another place
constexpr std::uint32_t kSymbolicLinkTag = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t kMountPointTag = 0xA0000003;    // IO_REPARSE_TAG_MOUNT_POINT: junctions
constexpr std::uint32_t kRelativeSymbolicLink = 1;      // SYMLINK_FLAG_RELATIVE

// REPARSE_DATA_BUFFER's header: the tag, the data's length and a reserved word.
constexpr std::size_t kHeaderSize = 8;
// The names' offsets and lengths (in bytes) that both a symbolic link and a junction begin with;
// a symbolic link then has its flags. The path buffer follows.
constexpr std::size_t kJunctionNamesSize = 8;
constexpr std::size_t kSymbolicLinkNamesSize = 12;

std::uint16_t Word(const unsigned char* at) {
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint32_t DoubleWord(const unsigned char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The substitute name, which the system follows (the print name is only for display).
bool SubstituteName(const unsigned char* data, std::size_t length, std::size_t names_size,
                    std::wstring& name) {
    if (length < kHeaderSize + names_size)
        return false;
    const std::size_t offset = Word(data + kHeaderSize);
    const std::size_t bytes = Word(data + kHeaderSize + 2);
    const std::size_t begin = kHeaderSize + names_size + offset;
    if (begin + bytes > length || bytes % sizeof(wchar_t) != 0)
        return false;
    name.assign(bytes / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), data + begin, bytes);
    return true;
}

} // namespace

bool IsLink(std::uint32_t attributes, std::uint32_t tag) {
    return (attributes & kReparsePointAttribute) != 0 &&
           (tag == kTagNotKnown || (tag & kNameSurrogateBit) != 0);
}

void DescribeEntry(std::uint32_t attributes, std::uint32_t tag, FoundEntry& entry) {
    const bool folder = (attributes & kDirectoryAttribute) != 0;
    const bool link = IsLink(attributes, tag);
    entry.kind = link                                   ? EntryKind::kLink
                 : folder                               ? EntryKind::kFolder
                 : (attributes & kDeviceAttribute) != 0 ? EntryKind::kSpecial
                                                        : EntryKind::kFile;
    entry.folder_link = link && folder;
    entry.hidden = (attributes & kHiddenAttribute) != 0;
}

bool ParseLinkTarget(const unsigned char* data, std::size_t length, LinkTarget& target) {
    target = LinkTarget{};
    if (length < kHeaderSize)
        return false;
    const std::uint32_t tag = DoubleWord(data);
    if ((tag & kNameSurrogateBit) == 0)
        return true; // holds its own data: copied as a file
    target.is_link = true;
    std::wstring text;
    if (tag == kMountPointTag) {
        if (!SubstituteName(data, length, kJunctionNamesSize, text))
            return false;
        target.text = Narrow(text); // a junction's target is never relative
        return true;
    }
    if (tag != kSymbolicLinkTag)
        return true; // another kind of link: a place of its own, which the program never needs
    if (!SubstituteName(data, length, kSymbolicLinkNamesSize, text))
        return false;
    for (wchar_t& character : text)
        if (character == L'/')
            character = L'\\';
    target.text = Narrow(text);
    // A relative link may still begin at the drive's root ("\x") or name a drive ("D:x").
    const std::uint32_t flags = DoubleWord(data + kHeaderSize + kJunctionNamesSize);
    target.relative = (flags & kRelativeSymbolicLink) != 0 && !text.empty() && text.front() != L'\\' &&
                      text.find(L':') == std::wstring::npos;
    return true;
}

} // namespace platform::win32
