// The Qt toolkit behind brenvale, the Linux window program (CreateWindowToolkit in
// app/window_front_end.h), and what its tests need beyond the toolkit contract.
#pragma once

#include <QFont>
#include <QString>

#include <string>

namespace brenvale {
struct WindowDefinition;
}

namespace brenvale::qt {

// The font of the window and every control: a CJK sans-serif family (WenQuanYi Micro Hei when
// installed, else another CJK font, else the desktop's own) at the largest pixel size from 12 (the
// Windows default GUI font's size at 96 DPI) down to 9 at which the widest text of every one-line
// label fits inside it with a pixel to spare. Sizes are in device-independent pixels, so the font
// scales with the desktop as the layout does.
QFont WindowFont(const WindowDefinition& definition);

// The path the folder dialog's choice gives: "/" for the root, any other folder without a trailing
// "/", as bytes; empty for what names no listable folder by an absolute path.
std::string FolderPathFromDialog(const QString& chosen);

// Display text of bytes that may not be valid UTF-8: each bad sequence shows as U+FFFD.
QString DisplayText(const std::string& bytes);

} // namespace brenvale::qt
