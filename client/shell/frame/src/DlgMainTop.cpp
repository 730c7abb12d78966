/*
 * Runs the title panel: the user's picture, two skinned bars and a separator line. OnInitDialog
 * creates these windows, ApplySkin refills the bars and writes the user's text into them again,
 * and bar commands reach the host through OnBarCommand and its handlers. The presence menu is
 * built anew at each opening, and the chosen id is judged by the reply count of that same opening.
 * The background bitmap may belong to the skin store, so the panel deletes it only when the store
 * does not own it.
 */
#include "frame/DlgMainTop.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/log.h>

#include <algorithm>
#include <functional>

#include "frame/MainLayout.h"
#include "frame/PresenceMenu.h"
#include "ini/ReplyFiles.h"
#include "skin/SkinApi.h"
#include "skin/SkinMenuPainter.h"
#include "skin/SkinStore.h"
#include "ui/Gdi.h"

namespace {

// Tool-tip style of a bar.
constexpr UINT kBarToolTips = 0x10;
constexpr int kPictureLeft = 5;
constexpr int kPictureWidth = 50;
constexpr int kPictureBottomGap = 6;
constexpr int kBarGap = 3;
constexpr int kBarHeight = 24;
constexpr int kSeparatorHeight = 2;

// Submenus are built by recursion and moved into their parent, so the returned pointer owns the
// whole tree. Only COMMAND entries use the id and the check mark.
std::unique_ptr<CMenu> MakeMenu(const std::vector<CPresenceEntry>& entries)
{
    auto menu = std::make_unique<CMenu>();
    for (const CPresenceEntry& e : entries) {
        switch (e.kind) {
        case CPresenceEntry::SEPARATOR:
            menu->AppendSeparator();
            break;
        case CPresenceEntry::SUBMENU:
            menu->AppendPopup(e.text, MakeMenu(e.children));
            break;
        case CPresenceEntry::COMMAND:
            menu->AppendString(e.id, e.text, e.checked ? MF_STRING | MF_CHECKED : MF_STRING);
            break;
        }
    }
    return menu;
}

}  // namespace

// The own user's picture, scaled into the box; a click asks for the user card.
class CUserPictureWnd : public wxWindow {
public:
    CUserPictureWnd(wxWindow* parent, UINT id, const CRect& rect, std::function<void()> onClick)
        : wxWindow(parent, static_cast<int>(id), wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                   wxBORDER_NONE),
          m_onClick(std::move(onClick))
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CUserPictureWnd::OnPaint, this);
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) {
            if (m_onClick)
                m_onClick();
        });
    }
    // Replaces the picture only after the file has loaded completely. On an empty path or a failed
    // load it returns false and the former picture stays.
    bool Load(const std::wstring& path)
    {
        EnsureImageHandlers();
        wxImage image;
        {
            // Keeps wxWidgets from reporting a missing or unreadable file to the user; the caller
            // falls back to another picture instead.
            wxLogNull quiet;
            if (path.empty() || !image.LoadFile(wxString(NativePath(path))))
                return false;
        }
        m_image = image;
        Refresh();
        return true;
    }
    void Release()
    {
        m_image = wxImage();
        Refresh();
    }
    bool HasImage() const { return m_image.IsOk(); }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
        dc.Clear();
        const wxSize box = GetClientSize();
        if (!m_image.IsOk() || box.x <= 0 || box.y <= 0)
            return;
        // The smaller ratio keeps the proportions and fits both sides. A 200 x 100 picture in a 50
        // x 50 box gets min(0.25, 0.5) = 0.25, so it is drawn 50 x 25 with its top at (50 - 25) /
        // 2 = 12.
        const double scale =
            std::min(static_cast<double>(box.x) / m_image.GetWidth(), static_cast<double>(box.y) / m_image.GetHeight());
        // A very flat or narrow picture can round down to 0, and Scale needs sides of at least 1:
        // 1000 x 2 in a box 50 wide gives a height of 0.1, raised to 1.
        const int w = std::max(1, static_cast<int>(m_image.GetWidth() * scale));
        const int h = std::max(1, static_cast<int>(m_image.GetHeight() * scale));
        dc.DrawBitmap(wxBitmap(m_image.Scale(w, h, wxIMAGE_QUALITY_HIGH)), (box.x - w) / 2, (box.y - h) / 2, true);
    }

    std::function<void()> m_onClick;
    wxImage m_image;
};

CDlgMainTop::CDlgMainTop(IMainTopHost& host, wxWindow* parent, CSize size)
    : CSkinChildDialog(IDD, parent, size), m_host(host)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Painting goes through OnEraseBackground with an event made here, so one routine draws the
    // background for both. The buffered dc shows the tiles in one step, without flicker.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        wxEraseEvent ev(GetId(), &dc);
        OnEraseBackground(ev);
    });
    Bind(wxEVT_MENU, &CDlgMainTop::OnBarCommand, this);
    // Enter and Escape do nothing in the panel.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& ev) {
        if (ev.GetKeyCode() != WXK_RETURN && ev.GetKeyCode() != WXK_ESCAPE && ev.GetKeyCode() != WXK_NUMPAD_ENTER)
            ev.Skip();
    });
}

CDlgMainTop::~CDlgMainTop()
{
    // The picture's image goes before the panel's windows.
    if (m_picture)
        m_picture->Release();
    DeleteBackground();
}

// Creates the child windows once; a repeated call returns true and changes nothing. m_created is
// set only at the end, so a failed bar leaves it false.
bool CDlgMainTop::OnInitDialog()
{
    if (m_created)
        return true;
    if (!m_titleBar.Create(this, 0, ID_TOOLBAR_WND) || !m_toolBar.Create(this, kBarToolTips, ID_TOOLBAR_WND))
        return false;
    m_titleBar.SetOwner(this);
    m_toolBar.SetOwner(this);

    const wxSize client = GetClientSize();
    // With a client height of 57 the picture is 57 - 6 = 51 high and the separator starts at 55.
    // The bars start at x = 5 + 50 + 3 = 58 and stack at y = 0 and y = 24. The max(1, ...) keeps a
    // tiny panel from giving sizes of zero or less.
    const CRect picture(CPoint(kPictureLeft, 0), CSize(kPictureWidth, std::max(1, client.y - kPictureBottomGap)));
    m_picture = new CUserPictureWnd(this, IDC_USER_PICTURE, picture, [this] { OnUserPicture(); });
    const int barsLeft = picture.right + kBarGap;
    const int barsWidth = std::max(1, client.x - barsLeft);
    m_titleBar.GetBarWindow()->SetSize(barsLeft, 0, barsWidth, kBarHeight);
    m_toolBar.GetBarWindow()->SetSize(barsLeft, kBarHeight, barsWidth, kBarHeight);
    m_separator = new wxWindow(this, static_cast<int>(IDC_SEPARATOR), wxPoint(0, client.y - kSeparatorHeight),
                               wxSize(std::max(1, client.x), kSeparatorHeight), wxBORDER_NONE);
    m_separator->SetBackgroundColour(wxColour(160, 160, 160));

    // The picture stretches with the panel's height and the bars with its width; the separator
    // follows the bottom edge.
    AddAnchor(m_picture, TOP_LEFT, BOTTOM_LEFT);
    AddAnchor(m_titleBar.GetBarWindow(), TOP_LEFT, TOP_RIGHT);
    AddAnchor(m_toolBar.GetBarWindow(), TOP_LEFT, TOP_RIGHT);
    AddAnchor(m_separator, BOTTOM_LEFT, BOTTOM_RIGHT);
    m_created = true;
    return true;
}

void CDlgMainTop::ApplySkin()
{
    m_titleBar.Clear();
    m_toolBar.Clear();
    CreateSkinToolBar(L"MainTitleBar", &m_titleBar);
    CreateSkinToolBar(L"MainTitleBar2", &m_toolBar);
    m_titleBar.SetWatermark(GetSkinWatermark(L"CCoolMenuBarTitle"), false);
    m_toolBar.SetWatermark(GetSkinWatermark(L"CCoolMenuBarTool"), false);
    SetBackground(GetSkinWatermark(L"CCoolMenuBarTop"), false);
    ApplyColours();
    // Has to follow the refilling of the bars, because the text is written into the title bar's
    // ID_USER_BUTTON item and the old items were cleared above.
    UpdateUserTitle();
    Refresh();
}

void CDlgMainTop::OnSkinReloaded()
{
    CSkinChildDialog::OnSkinReloaded();
    // What the bars and the background held belonged to the skin that went.
    m_background = nullptr;
}

void CDlgMainTop::UpdateUserTitle()
{
    SetUserButtonText(UserButtonText(m_host.GetLocalDisplayName(), m_host.GetLocalStatusText()));
}

void CDlgMainTop::RefreshUserTitle()
{
    UpdateUserTitle();
    SetUserPicture(m_host.GetUserImage(m_host.GetLocalUserID()));
}

// Falls back to the default picture when the given file does not load. If that fails too, the
// picture shown before stays, since Load leaves it alone. Before OnInitDialog there is no picture
// window and the call does nothing.
void CDlgMainTop::SetUserPicture(const std::wstring& path)
{
    if (!m_picture)
        return;
    if (!m_picture->Load(path))
        m_picture->Load(m_host.GetDefaultPictureFile());
}

bool CDlgMainTop::HasUserPicture() const
{
    return m_picture && m_picture->HasImage();
}

void CDlgMainTop::SetUserButtonText(const std::wstring& text)
{
    // Kept even when the bar has no user item to show it.
    m_userText = text;
    m_titleBar.SetBold(true);
    CCoolBarItem* item = m_titleBar.GetID(ID_USER_BUTTON);
    if (!item)
        return;
    item->SetText(text.c_str());
    m_titleBar.OnUpdated();
}

// Shows n in brackets, so 3 becomes "(3)" and 0 becomes "(0)". A bar without the item is left
// unchanged.
void CDlgMainTop::SetCounter(CCoolBarCtrl* bar, UINT id, std::uint32_t n)
{
    CCoolBarItem* item = bar->GetID(id);
    if (!item)
        return;
    const std::wstring text = L"(" + std::to_wstring(n) + L")";
    item->SetText(text.c_str());
    item->SetTextColour(kCounterColour);
    bar->OnUpdated();
}

void CDlgMainTop::SetPairCounts(std::uint32_t nicely, std::uint32_t badly)
{
    SetCounter(&m_toolBar, ID_PAIR_NICELY, nicely);
    SetCounter(&m_toolBar, ID_PAIR_BADLY, badly);
}

void CDlgMainTop::DeleteBackground()
{
    // Watermarks belong to the skin store; only a bitmap given from
    // elsewhere is this panel's to delete.
    if (m_background && !SkinStore().OwnsBitmap(m_background))
        delete m_background;
    m_background = nullptr;
}

// Forgets a bitmap of the store while the store can still be asked about it, so that no later
// paint uses it once the skin has gone. A bitmap from elsewhere is kept here.
void CDlgMainTop::OnSkinUnloading()
{
    CSkinChildDialog::OnSkinUnloading();
    if (m_background && SkinStore().OwnsBitmap(m_background))
        m_background = nullptr;
}

void CDlgMainTop::SetBackground(HBITMAP bitmap, bool keepOld)
{
    // Setting the same bitmap again must not delete it, or m_background would point at freed
    // memory. With keepOld the former bitmap is only forgotten, not deleted.
    if (bitmap != m_background) {
        if (keepOld)
            m_background = nullptr;
        else
            DeleteBackground();
    }
    m_background = bitmap;
    Refresh();
}

void CDlgMainTop::OnEraseBackground(wxEraseEvent& ev)
{
    wxDC* dc = ev.GetDC();
    if (!dc)
        return;
    const wxSize size = GetClientSize();
    const CRect area(0, 0, size.x, size.y);
    // Without a usable bitmap the panel gets its plain background colour. Otherwise tiles are laid
    // from the top-left corner, and those reaching past the right or bottom edge are clipped by
    // the dc.
    if (!m_background || !m_background->IsOk()) {
        dc->SetBackground(wxBrush(GetBackgroundColour()));
        dc->Clear();
        return;
    }
    const wxBitmap& bmp = m_background->Bitmap();
    for (const CPoint& at : TileOrigins(area, CSize(m_background->Width(), m_background->Height())))
        dc->DrawBitmap(bmp, at.x, at.y, false);
}

void CDlgMainTop::OnBarCommand(wxCommandEvent& ev)
{
    switch (static_cast<UINT>(ev.GetId())) {
    case ID_USER_BUTTON:
        OnUserButton();
        break;
    case ID_WIDE_BUTTON:
        OnWideButton();
        break;
    case ID_REMINDER:
        OnReminderButton();
        break;
    case ID_WORKLOG:
        OnWorkLogButton();
        break;
    case ID_SYSMSG:
        OnSysMsgButton();
        break;
    default:
        // Lets a command not handled here travel on to the parent windows.
        ev.Skip();
        break;
    }
}

UINT CDlgMainTop::TrackPresenceMenu(CMenu* menu)
{
    return m_titleBar.ThrowMenu(ID_USER_BUTTON, menu, this, true);
}

// Reads the reply file at each opening, so edited replies show up the next time. The reply count
// is stored before OnPresenceChosen, which uses it to bound the reply ids, and the menu stays
// owned here until tracking has returned.
void CDlgMainTop::OnUserButton()
{
    const std::vector<std::wstring> replies = ReadReplyFile(m_host.GetAutoReplyFile(), L"AutoReply");
    const auto menu = MakeMenu(BuildPresenceMenu(replies, m_host.GetAutoReplyIndex()));
    SkinMenuPainter().Prepare(menu.get());
    m_lastReplyCount = static_cast<int>(replies.size());
    OnPresenceChosen(TrackPresenceMenu(menu.get()));
}

void CDlgMainTop::OnPresenceChosen(UINT id)
{
    const CPresenceChoice c = DecidePresenceChoice(id, m_lastReplyCount);
    switch (c.action) {
    case CPresenceChoice::NONE:
        return;
    case CPresenceChoice::PROFILE:
        m_host.ShowLocalUserDialog();
        return;
    case CPresenceChoice::PICTURE_PAGE:
        m_host.ShowSettingsSheet(5);
        return;
    case CPresenceChoice::REPLY_SETTINGS:
        m_host.ShowReplySettings();
        return;
    case CPresenceChoice::SET_STATUS:
        // The reply index goes first, so the host already has it when UpdateUserStatus runs.
        if (c.setsReplyIndex)
            m_host.SetAutoReplyIndex(c.replyIndex);
        // The button keeps its text: the server's confirmation changes it.
        m_host.UpdateUserStatus(c.status);
        return;
    }
}

void CDlgMainTop::OnUserPicture()
{
    if (!m_picture)
        return;
    // The host gets the rectangle in screen coordinates, not relative to this panel.
    m_host.ShowUserCard(FromWx(m_picture->GetScreenRect()));
}

void CDlgMainTop::SetWidePressed(bool pressed)
{
    if (CCoolBarItem* item = m_titleBar.GetID(ID_WIDE_BUTTON)) {
        item->SetCheck(pressed ? 1 : 0);
        m_titleBar.OnUpdated();
    }
}

// Asks the host for the layout after toggling rather than assuming the change, so the button's
// check follows the real state. Going wide also opens the work log; going back opens nothing.
void CDlgMainTop::OnWideButton()
{
    m_host.ToggleWideLayout();
    const bool wide = m_host.IsWideLayout();
    if (wide)
        m_host.ShowWorkLogPanel();
    SetWidePressed(wide);
}

// The layout is toggled only when it is narrow, since a toggle from wide would go back to narrow.
// An id other than ID_REMINDER and ID_WORKLOG shows the system messages.
void CDlgMainTop::ShowPluginPanel(UINT id)
{
    if (!m_host.IsWideLayout()) {
        m_host.ToggleWideLayout();
        SetWidePressed(m_host.IsWideLayout());
    }
    if (id == ID_REMINDER)
        m_host.ShowReminderPanel();
    else if (id == ID_WORKLOG)
        m_host.ShowWorkLogPanel();
    else
        m_host.ShowSysMsgPanel();
}
