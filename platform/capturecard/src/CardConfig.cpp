/*
 * Supplies the card's channel settings, either ones set in the process or ones read from the ini
 * file. CurrentCardConfig prefers the stored settings and otherwise calls ReadCardConfig on the
 * program folder. g_lock guards only the stored settings, so the file is read without it.
 */
#include "capturecard/CardConfig.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "CardConfigSource.h"
#include "base/Paths.h"
#include "capturecard/CardSdk.h"
#include "ini/IniFile.h"
#include "paths/UserFolders.h"

namespace {

std::mutex g_lock;
std::optional<CardConfig> g_testConfig;

constexpr wchar_t kSection[] = L"CaptureCard";

std::wstring Upper(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return s;
}

}  // namespace

CardConfig ReadCardConfig(const std::wstring& folder)
{
    const CIniFile ini(folder + L"KVCfg.ini");
    // Counts out of range are pulled in: -3 gives 0 channels and 40 gives 16.
    const int channels = std::clamp(ini.ReadInt(L"Channels", kSection, 0), 0, kCardChannelsMax);
    CardConfig config;
    for (int n = 0; n < channels; ++n) {
        CardChannelConfig channel;
        const std::wstring source = ini.ReadString(L"Source" + std::to_wstring(n), kSection, L"pattern");
        channel.source = source.empty() ? "pattern" : kvpath::Utf8FromWide(source);
        // Case does not matter, so "ntsc" selects NTSC; any other text means PAL.
        channel.ntsc = Upper(ini.ReadString(L"Standard" + std::to_wstring(n), kSection, L"PAL")) == L"NTSC";
        config.channels.push_back(std::move(channel));
    }
    return config;
}

void SetCardConfigForTest(std::optional<CardConfig> config)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_testConfig = std::move(config);
}

CardConfig CurrentCardConfig()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_testConfig) {
            CardConfig config = *g_testConfig;
            // These settings have not passed the clamp in ReadCardConfig, so a longer list is cut
            // to 16 here.
            if (config.channels.size() > static_cast<std::size_t>(kCardChannelsMax))
                config.channels.resize(kCardChannelsMax);
            return config;
        }
    }
    return ReadCardConfig(GetAplicationPath());
}
