/*
 * Holds the state of the main window's tab buttons and turns a click into a call on the host. One
 * fixed table gives each button its id, picture, tip, configuration slot and page; the model's
 * visibility and tip arrays run parallel to it, so a position found by IndexOf serves all three.
 * LoadConfig replaces tips and hides tabs from outside settings, and Click opens a panel or a web
 * page.
 */
#include "frame/MainTabModel.h"

const std::array<CTabButtonDef, kTabButtonCount>& TabButtonDefs()
{
    // Slot 0 marks a tab that configuration can't hide or rename; the others use slots 1 to 5. The
    // three entries with a page have no panel of their own and open that page on the web host.
    static const std::array<CTabButtonDef, kTabButtonCount> defs = {{
        {IDC_TAB_USER, L"VUVIVITAB\\leftTab_user.bmp", L"农资好友", 0, nullptr},
        {IDC_TAB_GROUP, L"VUVIVITAB\\leftTab_group.bmp", L"农资论坛", 0, nullptr},
        {IDC_TAB_VODOZAD, L"VUVIVITAB\\leftTab_meetting.bmp", L"视频诊断", 0, nullptr},
        {IDC_TAB_DEPART, L"VUVIVITAB\\leftTab_myHospital.bmp", L"机构群发", 0, nullptr},
        {IDC_TAB_PHONE, L"VUVIVITAB\\leftTab_ask.bmp", L"网络电话", 1, nullptr},
        {IDC_TAB_MONITOR, L"VUVIVITAB\\leftTab_services.bmp", L"视频监控", 2, nullptr},
        {IDC_TAB_SERVICE, L"VUVIVITAB\\leftTab_default.bmp", L"在线客服", 3, L"/dzsw.htm"},
        {IDC_TAB_HOME, L"VUVIVITAB\\leftTab_home.bmp", L"个人管理", 4, L"/nywx.htm"},
        {IDC_TAB_REG, L"VUVIVITAB\\leftTab_reg.bmp", L"个人管理1", 5, L"/gamesq.htm"},
    }};
    return defs;
}

CTabConfigItem SplitTabConfig(const std::wstring& value)
{
    const std::size_t comma = value.find(L',');
    // Only the first comma splits: "A,b,c" gives tip "A" and target "b,c". Without a comma both
    // parts are empty, which hides the tab in LoadConfig.
    if (comma == std::wstring::npos)
        return {};
    return {value.substr(0, comma), value.substr(comma + 1)};
}

CMainTabModel::CMainTabModel(IMainTabHost& host, std::wstring webHost) : m_host(host), m_webHost(std::move(webHost))
{
    const auto& defs = TabButtonDefs();
    for (int i = 0; i < kTabButtonCount; ++i) {
        m_visible[static_cast<std::size_t>(i)] = true;
        m_tips[static_cast<std::size_t>(i)] = defs[static_cast<std::size_t>(i)].tip;
    }
}

void CMainTabModel::LoadConfig(const std::function<std::wstring(int n)>& item)
{
    const auto& defs = TabButtonDefs();
    for (int i = 0; i < kTabButtonCount; ++i) {
        const int slot = defs[static_cast<std::size_t>(i)].slot;
        if (slot == 0)
            continue;
        const CTabConfigItem parsed = SplitTabConfig(item ? item(slot) : std::wstring());
        const auto at = static_cast<std::size_t>(i);
        // A hidden tab keeps its earlier tip and target, since the loop moves on before storing
        // them.
        if (parsed.tip.empty()) {
            m_visible[at] = false;
            continue;
        }
        m_visible[at] = true;
        m_tips[at] = parsed.tip;
        // Slots count from 1 and the array from 0, so slot 5 lands in element 4.
        m_targets[static_cast<std::size_t>(slot - 1)] = parsed.target;
    }
}

int CMainTabModel::IndexOf(unsigned id) const
{
    const auto& defs = TabButtonDefs();
    for (int i = 0; i < kTabButtonCount; ++i) {
        if (defs[static_cast<std::size_t>(i)].id == id)
            return i;
    }
    return -1;
}

bool CMainTabModel::IsVisible(unsigned id) const
{
    const int i = IndexOf(id);
    return i >= 0 && m_visible[static_cast<std::size_t>(i)];
}

std::wstring CMainTabModel::GetTip(unsigned id) const
{
    const int i = IndexOf(id);
    return i >= 0 ? m_tips[static_cast<std::size_t>(i)] : std::wstring();
}

std::wstring CMainTabModel::GetTarget(int slot) const
{
    if (slot < 1 || slot > kTabSlotCount)
        return {};
    return m_targets[static_cast<std::size_t>(slot - 1)];
}

std::wstring WebPageAddress(const std::wstring& webHost, const wchar_t* path)
{
    std::wstring host = webHost;
    // The paths start with a slash, so "host//" and "/dzsw.htm" join as "host/dzsw.htm".
    while (!host.empty() && host.back() == L'/')
        host.pop_back();
    return host + path;
}

std::wstring CMainTabModel::PageAddress(const wchar_t* path) const
{
    return WebPageAddress(m_webHost, path);
}

bool CMainTabModel::Click(unsigned id)
{
    const int i = IndexOf(id);
    if (i < 0)
        return false;
    m_selected = id;
    const CTabButtonDef& def = TabButtonDefs()[static_cast<std::size_t>(i)];
    switch (id) {
    case IDC_TAB_USER:
        m_host.ShowUserPanel();
        break;
    case IDC_TAB_GROUP:
        m_host.ShowGroupPanel();
        break;
    case IDC_TAB_VODOZAD:
        m_host.ShowVodozadPanel();
        break;
    case IDC_TAB_DEPART:
        m_host.ShowDepartPanel();
        break;
    case IDC_TAB_PHONE:
        m_host.ShowPhonePanel();
        break;
    case IDC_TAB_MONITOR:
        m_host.ShowMcPanel();
        break;
    // IndexOf has already turned unknown ids away, so just the tabs with a page get here and
    // def.page isn't null.
    default:
        m_host.ShowTabPage(PageAddress(def.page));
        break;
    }
    return true;
}
