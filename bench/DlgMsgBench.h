#pragma once
// What the session window's benchmarks share: the default skin loaded from
// beside the program, and the two users of a session (alice with bob).
#include <string>

#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "interfaces/IDlgMsg.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"

namespace bench {

// Loads the default skin; the program's folder, ending with '/'.
inline std::wstring LoadDefaultSkin()
{
    InitSkin();
    const std::wstring bin = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().ToStdWstring() + L"/";
    SkinStore().SetBaseFolder(bin + L"Skins/");
    LoadSkin(L"BlueStreak.xml", L"");
    return bin;
}

struct SessionUsers {
    tagUserInfo peer, self;
    SessionUsers()
    {
        peer.userid = 2;
        peer.username = "bob";
        peer.status = 1;
        self.userid = 1;
        self.username = "alice";
    }
};

}  // namespace bench
