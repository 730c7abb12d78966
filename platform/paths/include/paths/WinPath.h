#pragma once
// The one place where the Windows texts that settings, languages and old
// files carry become paths of this system:
// - '\' becomes '/';
// - a drive folder ("C:\kVTemp\", "d:\办公文件柜\") becomes the folder of the
//   same name under the user's data folder (UserDataFolder), the drive letter
//   dropped;
// - program names lose their ".exe".
// File and folder names keep their spelling and case. The setting texts
// themselves stay as they are ("Skins\BlueStreak.xml"); the mapping is
// applied where a value is used as a path. Any thread.
#include <string>
#include <string_view>

namespace kvpath {

// Separators and drive folders mapped as above; a relative text stays
// relative.
std::wstring MapWindowsPath(std::wstring_view text);

// MapWindowsPath, then a relative result is taken below folder (which ends
// with '/', as GetAplicationPath returns it). Absolute results stay.
std::wstring ResolvePath(const std::wstring& folder, std::wstring_view text);

// "Freshen.exe" -> "Freshen", "C:\a\Live.EXE" -> "<data>/a/Live"; separators
// and drive folders mapped as MapWindowsPath does.
std::wstring MapProgramName(std::wstring_view text);

// True for "X:\", "X:/" and "X:" at the start of the text (a drive folder).
bool HasDrivePrefix(std::wstring_view text);

}  // namespace kvpath
