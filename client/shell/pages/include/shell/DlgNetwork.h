#pragma once
// CDlgNetwork: the first page of the options sheet ("网络设置"): the command
// server, the reconnect interval, the proxy and the transport modes, and a
// connection test through the chosen proxy whose outcome goes to the task-bar
// notice. The decisions are CNetworkSettings' and CConnectionTest's.
//
// Threads: user-interface thread; the test client's notice reaches the page
// through the owner's loop.
#include <memory>

#include "shell/ConnectionTest.h"
#include "shell/NetworkSettings.h"
#include "shell/PageOwner.h"
#include "uibase/PropertyPage.h"

class wxRadioButton;

class CDlgNetwork : public CPropertyPage {
public:
    enum : UINT {
        IDD = 136,
        IDI_PAGE = 207,
        IDC_SERVER_IP = 1002,
        IDC_PROXY_IP = 1003,
        IDC_PROXY_ACCOUNT = 1004,
        IDC_SERVER_PORT = 1015,
        IDC_PROXY_TYPE = 1017,
        IDC_PROXY_PORT = 1018,
        IDC_PROXY_PASSWORD = 1019,
        IDC_RECONNECT = 1020,
        IDC_AUDIO_TCP = 1045,
        IDC_AUDIO_UDP = 1046,
        IDC_AUDIO_AUTO = 1047,
        IDC_VIDEO_TCP = 1048,
        IDC_VIDEO_UDP = 1049,
        IDC_VIDEO_AUTO = 1050,
        IDC_DATA_TCP = 1051,
        IDC_DATA_UDP = 1052,
        IDC_DATA_AUTO = 1053,
        IDC_TEST = 2003,
    };

    CDlgNetwork(UINT iconId, IShellPageOwner& owner, CConnectionTest::ClientFactory factory = {});
    ~CDlgNetwork() override;

    bool OnInitDialog() override;
    bool OnApply() override;

    // "连接测试".
    void OnTest();
    // The fields as the controls hold them.
    tagNetworkFields ReadFields() const;
    CNetworkSettings& Model() { return m_model; }
    bool IsTestRunning() const { return m_test && m_test->IsRunning(); }

private:
    void OnChanged();
    void OnProxyTypeChanged();
    void OnRadio(UINT id);
    void OnTestResult(bool connected);

    IShellPageOwner& m_owner;
    CNetworkSettings m_model;
    CConnectionTest::ClientFactory m_factory;
    std::unique_ptr<CConnectionTest> m_test;
    wxRadioButton* m_noMode[3] = {};
};
