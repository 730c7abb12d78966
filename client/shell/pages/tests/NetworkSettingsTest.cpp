/*
 * Checks CNetworkSettings: which field values Apply accepts, what it stores and writes, and how
 * Load maps stored numbers back to fields. Most tests begin with GoodFields, which passes all
 * checks, and change what they are about. A FakeOwner supplies the settings and records messages
 * and saves, and its scratch folder shows whether a file was written. Apply needs MarkModified
 * first, while CheckForTest runs the same checks without it. Server values are checked and stored
 * before the proxy is looked at, so a refused proxy leaves them changed in memory but not on disk.
 */
#include <gtest/gtest.h>

#include "FakeOwner.h"
#include "shell/NetworkSettings.h"

namespace {

tagNetworkFields GoodFields()
{
    tagNetworkFields f;
    f.serverIP = L"10.0.0.5";
    f.serverPort = 26500;
    f.reconnectInterval = 30;
    f.proxyType = PROXY_NONE;
    f.audioMode = MT_TCP;
    f.videoMode = MT_UDP;
    f.dataMode = MT_AUTO;
    return f;
}

struct ApplyCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(tagNetworkFields&);
    bool accepted;
    const wchar_t* message;  // empty when accepted
};

// The port rows stand on both sides of each limit: 0 and 65536 are refused, 1 and 65535 accepted.
// The proxy rows show that address and port are both required for HTTP and SOCKS5, and neither for
// the tunnel.
const ApplyCase kApplyCases[] = {
    {"Good", [](tagNetworkFields&) {}, true, L""},
    {"EmptyServer", [](tagNetworkFields& f) { f.serverIP.clear(); }, false, L"登陆服务器参数不正确"},
    {"BlankServer", [](tagNetworkFields& f) { f.serverIP = L"  "; }, false, L"登陆服务器参数不正确"},
    {"ServerPort0", [](tagNetworkFields& f) { f.serverPort = 0; }, false, L"登陆服务器参数不正确"},
    {"ServerPortNegative", [](tagNetworkFields& f) { f.serverPort = -1; }, false, L"登陆服务器参数不正确"},
    {"ServerPort1", [](tagNetworkFields& f) { f.serverPort = 1; }, true, L""},
    {"ServerPort65534", [](tagNetworkFields& f) { f.serverPort = 65534; }, true, L""},
    // Every port a server can listen on is taken, the last one included.
    {"ServerPort65535", [](tagNetworkFields& f) { f.serverPort = 65535; }, true, L""},
    {"ServerPort65536", [](tagNetworkFields& f) { f.serverPort = 65536; }, false, L"登陆服务器参数不正确"},
    {"HttpProxyGood",
     [](tagNetworkFields& f) {
         f.proxyType = PROXY_HTTP;
         f.proxyServerIP = L"127.0.0.1";
         f.proxyPort = 8888;
     },
     true, L""},
    {"HttpProxyNoAddress",
     [](tagNetworkFields& f) {
         f.proxyType = PROXY_HTTP;
         f.proxyPort = 8888;
     },
     false, L"代理参数不正确"},
    {"Socks5ProxyPort0",
     [](tagNetworkFields& f) {
         // The proxy port is not set, so its default is what gets refused.
         f.proxyType = PROXY_SOCKS5;
         f.proxyServerIP = L"127.0.0.1";
     },
     false, L"代理参数不正确"},
    {"Socks5ProxyPort65535",
     [](tagNetworkFields& f) {
         f.proxyType = PROXY_SOCKS5;
         f.proxyServerIP = L"127.0.0.1";
         f.proxyPort = 65535;
     },
     true, L""},
    {"TunnelSkipsProxyCheck", [](tagNetworkFields& f) { f.proxyType = PROXY_HTTP_TUNNEL; }, true, L""},
};

class NetworkApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(NetworkApply, ChecksAndMessages)
{
    FakeOwner owner;
    CNetworkSettings model(owner);
    tagNetworkFields f = GoodFields();
    GetParam().change(f);
    // Marks a change, since an unmodified Apply would accept even the bad rows.
    model.MarkModified();
    EXPECT_EQ(model.Apply(f), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_TRUE(owner.messages.empty());
        EXPECT_EQ(owner.saves, 1);
        EXPECT_FALSE(model.IsModified());
        EXPECT_EQ(owner.settings.serverPort, f.serverPort);
        EXPECT_EQ(owner.settings.proxyType, f.proxyType);
    } else {
        ASSERT_EQ(owner.messages.size(), 1u);
        EXPECT_EQ(owner.messages[0].text, GetParam().message);
        EXPECT_EQ(owner.messages[0].caption, L"提示");
        EXPECT_EQ(owner.messages[0].icon, PAGE_ICON::INFORMATION);
        EXPECT_EQ(owner.saves, 0);
        // No file at all means that the refusal came before any write.
        EXPECT_FALSE(owner.IniExists());
        EXPECT_TRUE(model.IsModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkApply, ::testing::ValuesIn(kApplyCases),
                         [](const ::testing::TestParamInfo<ApplyCase>& i) { return std::string(i.param.name); });

TEST(NetworkSettings, StoresEveryFieldAndWritesTheLoginSection)
{
    FakeOwner owner;
    CNetworkSettings model(owner);
    tagNetworkFields f = GoodFields();
    f.proxyType = PROXY_SOCKS5;
    f.proxyServerIP = L"192.168.1.9";
    f.proxyPort = 1080;
    f.proxyAccount = L"代理用户";
    f.proxyPassword = L"s3cret";
    model.MarkModified();
    ASSERT_TRUE(model.Apply(f));

    // What the file now holds, read back by a fresh settings object.
    CShellSettings again(owner.folder.Wide(), nullptr);
    // Reads from disk, so the values below have made the whole way through saving and loading, the
    // non-ASCII account and the password included.
    again.LoadLoginSettings();
    EXPECT_EQ(again.serverIP, L"10.0.0.5");
    EXPECT_EQ(again.serverPort, 26500);
    EXPECT_EQ(again.reconnectInterval, 30);
    // The file holds the proxy type as a number; 2 is what PROXY_SOCKS5 was stored as.
    EXPECT_EQ(again.proxyType, 2);
    EXPECT_EQ(again.proxyServerIP, L"192.168.1.9");
    EXPECT_EQ(again.proxyPort, 1080);
    EXPECT_EQ(again.proxyAccount, L"代理用户");
    EXPECT_EQ(again.proxyPassword, L"s3cret");
    EXPECT_EQ(again.audioMTType, MT_TCP);
    EXPECT_EQ(again.videoMTType, MT_UDP);
    EXPECT_EQ(again.dataMTType, MT_AUTO);
    // The password is not in the file as typed.
    EXPECT_EQ(owner.folder.Read("VUVIVI.INI").find("s3cret"), std::string::npos);
}

TEST(NetworkSettings, TunnelKeepsTheStoredProxyFields)
{
    FakeOwner owner;
    owner.settings.proxyServerIP = L"old.proxy";
    owner.settings.proxyPort = 3128;
    owner.settings.proxyAccount = L"olduser";
    CNetworkSettings model(owner);
    tagNetworkFields f = GoodFields();
    f.proxyType = PROXY_HTTP_TUNNEL;
    f.proxyServerIP = L"new.proxy";
    // Port 0 would be refused for an HTTP or SOCKS5 proxy. The tunnel uses none of these fields,
    // so Apply succeeds and the stored ones stay.
    f.proxyPort = 0;
    model.MarkModified();
    ASSERT_TRUE(model.Apply(f));
    EXPECT_EQ(owner.settings.proxyType, 3);
    EXPECT_EQ(owner.settings.proxyServerIP, L"old.proxy");
    EXPECT_EQ(owner.settings.proxyPort, 3128);
    EXPECT_EQ(owner.settings.proxyAccount, L"olduser");
}

TEST(NetworkSettings, RefusedProxyKeepsServerValuesInMemoryOnly)
{
    FakeOwner owner;
    owner.settings.serverIP = L"before";
    CNetworkSettings model(owner);
    tagNetworkFields f = GoodFields();
    // No proxy address is given, so the check fails after the server values have been stored.
    f.proxyType = PROXY_HTTP;
    model.MarkModified();
    EXPECT_FALSE(model.Apply(f));
    EXPECT_EQ(owner.settings.serverIP, L"10.0.0.5");
    // The proxy type is not taken over when its own check fails.
    EXPECT_EQ(owner.settings.proxyType, 0);
    EXPECT_FALSE(owner.IniExists());
}

TEST(NetworkSettings, UnmodifiedApplyWritesNothing)
{
    FakeOwner owner;
    CNetworkSettings model(owner);
    tagNetworkFields f = GoodFields();
    f.serverIP.clear();  // not even checked
    EXPECT_TRUE(model.Apply(f));
    EXPECT_EQ(owner.saves, 0);
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_FALSE(owner.IniExists());
}

TEST(NetworkSettings, UncheckedMediumKeepsItsMode)
{
    FakeOwner owner;
    owner.settings.videoMTType = MT_AUTO;
    CNetworkSettings model(owner);
    tagNetworkFields f = GoodFields();
    // MT_NONE stands for a medium with no button checked. Apply skips it instead of storing it, so
    // the earlier MT_AUTO survives while audio is updated.
    f.videoMode = MT_NONE;
    model.MarkModified();
    ASSERT_TRUE(model.Apply(f));
    EXPECT_EQ(owner.settings.videoMTType, MT_AUTO);
    EXPECT_EQ(owner.settings.audioMTType, MT_TCP);
}

TEST(NetworkSettings, LoadShowsModesAndProxyType)
{
    FakeOwner owner;
    owner.settings.audioMTType = 1;
    owner.settings.videoMTType = 7;  // no such mode: no button checked
    owner.settings.dataMTType = 0;
    // An unknown proxy type loads as PROXY_NONE, whereas an unknown mode loads as MT_NONE; both
    // keep the page from showing a choice that does not exist.
    owner.settings.proxyType = 9;
    const tagNetworkFields f = CNetworkSettings(owner).Load();
    EXPECT_EQ(f.audioMode, MT_TCP);
    EXPECT_EQ(f.videoMode, MT_NONE);
    EXPECT_EQ(f.dataMode, MT_UDP);
    EXPECT_EQ(f.proxyType, PROXY_NONE);
}

TEST(NetworkSettings, TestChecksMatchApply)
{
    FakeOwner owner;
    CNetworkSettings model(owner);
    tagNetworkFields f = GoodFields();
    EXPECT_TRUE(model.CheckForTest(f));
    // Above the limit of 65535. The call needs no MarkModified, because a test uses the fields as
    // they stand on the page, changed or not.
    f.serverPort = 70000;
    EXPECT_FALSE(model.CheckForTest(f));
    EXPECT_EQ(owner.LastMessage(), L"登陆服务器参数不正确");
    f.serverPort = 80;
    // The proxy address and port are still unset, so the server passes and the proxy is refused.
    f.proxyType = PROXY_SOCKS5;
    EXPECT_FALSE(model.CheckForTest(f));
    EXPECT_EQ(owner.LastMessage(), L"代理参数不正确");
    f.proxyType = PROXY_HTTP_TUNNEL;
    EXPECT_TRUE(model.CheckForTest(f));
}

TEST(NetworkSettings, ProxyEditsOnlyForHttpAndSocks5)
{
    EXPECT_FALSE(ProxyEditsEnabled(PROXY_NONE));
    EXPECT_TRUE(ProxyEditsEnabled(PROXY_HTTP));
    EXPECT_TRUE(ProxyEditsEnabled(PROXY_SOCKS5));
    EXPECT_FALSE(ProxyEditsEnabled(PROXY_HTTP_TUNNEL));
}

TEST(NetworkSettings, NumberFields)
{
    // Spaces around a number are skipped and a sign is read. Text that is not wholly a number
    // gives 0, so "12ab" is 0 and not 12, and the port checks then refuse it. A value too large
    // for an int stops at 2147483647 instead of wrapping into the valid range.
    const struct {
        const wchar_t* text;
        int value;
    } rows[] = {
        {L"8080", 8080}, {L" 443 ", 443}, {L"", 0},           {L"abc", 0},        {L"12ab", 0},
        {L"-5", -5},     {L"+7", 7},      {L"99999999999", 2147483647}, {L"-", 0}, {L"65535", 65535},
    };
    // The wide text is narrowed so that a failure message can name the row.
    for (const auto& r : rows)
        EXPECT_EQ(ParseNumberField(r.text), r.value) << std::string(r.text, r.text + wcslen(r.text));
}

}  // namespace
