#pragma once
// Where the camera control keeps its settings: "KVCfg.ini" in the program's
// folder, shared with other subsystems' sections. User-interface thread for
// the hook; the path may be read on any thread.
#include <string>

std::wstring YTSettingsFile();

// Tests point the library at a folder of their own (ending with '/'); an
// empty text goes back to the program's folder.
void SetYTSettingsFolderForTest(const std::wstring& folder);
