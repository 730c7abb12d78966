#include "YTSettings.h"

#include <mutex>

#include "base/Paths.h"
#include "ini/IniFile.h"
#include "yt/KVYT.h"

namespace {

std::mutex g_folderMutex;
std::wstring g_testFolder;

std::wstring Section(int index) { return L"VideoControl_" + std::to_wstring(index); }

}  // namespace

std::wstring YTSettingsFile()
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    return (g_testFolder.empty() ? GetAplicationPath() : g_testFolder) + L"KVCfg.ini";
}

void SetYTSettingsFolderForTest(const std::wstring& folder)
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_testFolder = folder;
}

void ReadVideoControlSetting(int index, int& type, int& port, int& address, int& speed)
{
    const CIniFile ini(YTSettingsFile());
    const std::wstring section = Section(index);
    type = ini.ReadInt(L"Type", section, 0);
    port = ini.ReadInt(L"ComPort", section, 0);
    // A camera never set up is at the first address of the list, as its
    // type and port are at the first entries of theirs.
    address = ini.ReadInt(L"SerialNumber", section, 0);
    speed = ini.ReadInt(L"Speed", section, 50);
}

void WriteVideoControlSetting(int index, int type, int port, int address, int speed)
{
    CIniFile ini(YTSettingsFile());
    const std::wstring section = Section(index);
    ini.WriteInt(type, L"Type", section);
    ini.WriteInt(port, L"ComPort", section);
    ini.WriteInt(address, L"SerialNumber", section);
    ini.WriteInt(speed, L"Speed", section);
}
