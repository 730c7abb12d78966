/*
 * Shows a small frameless card about one contact and closes it when the user turns away. The
 * constructor builds the lines and the picture and fills them from its copy of the record; ShowAt
 * then places the card and starts the timer. Each tick reports activation, pointer and elapsed
 * time to the card rules, which decide whether to close. All ways of closing meet in Close, which
 * tells the owner at most once and destroys the window.
 */
#include "im/DlgCard.h"

#include <wx/display.h>
#include <wx/utils.h>

#include "base/TextConv.h"
#include "im/ContactTexts.h"
#include "skin/ImageStatic.h"
#include "skin/SkinDialog.h"
#include "skin/SkinStatic.h"

namespace {

constexpr COLORREF kNameColour = 0xFF0000;  // blue, as a Windows colour value
// The order counts: entry i is the id of m_lines[i], and the constructor, Fill and LayoutCard
// address the lines by that index.
const int kLineIds[] = {CDlgCard::IDC_NAME,     CDlgCard::IDC_DEPART, CDlgCard::IDC_VERSION, CDlgCard::IDC_THEME,
                        CDlgCard::IDC_LOCATION, CDlgCard::IDC_TOTAL,  CDlgCard::IDC_TODAY};

}  // namespace

CDlgCard::CDlgCard(wxWindow* parent, CCardServices services, const tagUserInfo& user, std::function<void()> closed)
    : CTopLevelWindow(parent, wxString(), CSize(CContactCardRules::kWidth - 2, CContactCardRules::kHeight - 2), false),
      m_services(std::move(services)),
      m_user(user),
      m_closed(std::move(closed)),
      m_timer(this, kTimerId)
{
    // The copy lives as long as the card and is passed on by OnNameClick, so the password is
    // dropped at once.
    m_user.password.clear();
    SetSystemFrame(false);
    // One pixel of frame on each side, which is why the inner sizes are kWidth - 2 and kHeight -
    // 2.
    SetFrameInsets(CRect(1, 1, 1, 1));
    SetClientAreaSize(CSize(CContactCardRules::kWidth - 2, CContactCardRules::kHeight - 2));
    m_body = new CSkinChildDialog(IDD, GetClientPanel(),
                                  CSize(CContactCardRules::kWidth - 2, CContactCardRules::kHeight - 2));
    m_body->SetSize(0, 0, CContactCardRules::kWidth - 2, CContactCardRules::kHeight - 2);
    for (int i = 0; i < 7; ++i)
        m_lines[i] = new CSkinStatic(m_body, kLineIds[i]);
    // The location and the online times keep their places of the resource.
    m_lines[4]->SetSize(10, 100, 240, 14);
    m_lines[5]->SetSize(10, 118, 120, 14);
    m_lines[6]->SetSize(130, 118, 120, 14);
    m_picture = std::make_unique<CImageStatic>();
    m_picture->Create(m_body, IDC_PICTURE, CRect(10, 10, 101, 92));
    m_body->Bind(wxEVT_BUTTON, [this](wxCommandEvent& ev) {
        if (ev.GetId() == IDC_NAME)
            OnNameClick();
        else if (ev.GetId() == IDC_CLOSE)
            Close();
    });
    // A press on the card's own surface moves it, as its caption would.
    m_body->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& ev) {
        const wxPoint p = m_body->ClientToScreen(ev.GetPosition());
        BeginNativeMove(CPoint(p.x, p.y));
        ev.Skip();
    });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); }, kTimerId);
    Fill();
    LayoutCard();
}

CDlgCard::~CDlgCard()
{
    m_timer.Stop();
    if (m_picture)
        m_picture->Destroy();
}

void CDlgCard::Fill()
{
    const std::wstring status = CContactCardRules::StatusText(m_user, m_services.ownUserId, m_services.ownStatusText);
    m_lines[0]->SetText(CContactTexts::NameLine(m_user, status), kNameColour, true);
    m_lines[0]->SetHandCursor(true);
    const std::wstring texts[] = {PA2W(m_user.depart),
                                  L"版本：" + PA2W(m_user.version),
                                  PA2W(m_user.theme),
                                  PA2W(m_user.ipinfo),
                                  L"累计在线时间：" + CContactTexts::OnlineDaysText(m_user.onlinedays),
                                  L"今日在线时间：" + CContactTexts::OnlineTodayText(m_user.onlinetoday)};
    for (int i = 1; i < 7; ++i)
        m_lines[i]->SetText(texts[i - 1], 0, false);
    for (int i = 4; i < 7; ++i)
        m_lines[i]->SetToolTip(texts[i - 1]);
    SetPicture(m_services.cachedPicture ? m_services.cachedPicture(m_user.userid) : std::wstring());
}

void CDlgCard::SetPicture(const std::wstring& path)
{
    // m_picturePath follows what is really shown: the cached picture, else the default one, else
    // empty when neither loads.
    if (!path.empty() && m_picture->Load(path)) {
        m_picturePath = path;
        return;
    }
    const std::wstring fallback = m_services.appFolder + L"Languages/user_picture.bmp";
    m_picturePath = m_picture->Load(fallback) ? fallback : std::wstring();
}

void CDlgCard::LayoutCard()
{
    const int width = m_body->GetClientSize().x;
    // The text column starts at 108: the picture's left edge 10, its width 91 (101 - 10) and a gap
    // of 7.
    const int left = 10 + 91 + 7;
    m_lines[0]->SetSize(left, 17, width - 10 - left, 14);
    m_lines[1]->SetSize(left, 34, width - 10 - left, 14);
    m_lines[2]->SetSize(left, 51, width - 10 - left, 14);
    m_lines[3]->SetSize(left, 68, width - 5 - left, 35);
    m_lines[4]->Move(10, 100);
    m_lines[5]->Move(10, 118);
    m_lines[6]->Move(130, 118);
}

void CDlgCard::ShowAt(int x, int y)
{
    const wxPoint pointer = wxGetMousePosition();
    const int display = wxDisplay::GetFromPoint(wxPoint(x, y));
    // The display is the one holding the requested point, not the pointer; a point outside all
    // displays falls back to the first.
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetGeometry();
    // wxRect's right and bottom are the last pixels inside, whereas Place computes with edges just
    // past them, hence the + 1: a display 1920 wide at 0 has GetRight() 1919 and gives 1920.
    const CPoint at = CContactCardRules::Place(x, y, CPoint(pointer.x, pointer.y),
                                               CRect(area.x, area.y, area.GetRight() + 1, area.GetBottom() + 1));
    Show();
    // The window manager takes the missing caption only from a mapped
    // window.
    SetSystemFrame(true);
    SetSystemFrame(false);
    SetSize(at.x, at.y, CContactCardRules::kWidth, CContactCardRules::kHeight);
    Raise();
    // Taken before the timer starts, as each tick measures the time since shown from here.
    m_shownAt = wxGetLocalTimeMillis();
    m_timer.Start(static_cast<int>(CContactCardRules::kTickMs));
}

void CDlgCard::OnTick()
{
    // Destroy only queues a top-level window for deletion, so a tick already waiting may still
    // arrive after Close.
    if (m_closing)
        return;
    const bool active = wxGetActiveWindow() == this || IsActive();
    const wxPoint pointer = wxGetMousePosition();
    const bool inside = GetScreenRect().Contains(pointer);
    const auto elapsed = static_cast<std::uint32_t>((wxGetLocalTimeMillis() - m_shownAt).GetValue());
    if (m_rules.OnTick(active, inside, elapsed))
        Close();
}

void CDlgCard::OnNameClick()
{
    if (m_services.showUserInfo) {
        // The callee works on a local copy, so nothing it does to the record reaches the card's
        // own.
        tagUserInfo copy = m_user;
        m_services.showUserInfo(copy);
    }
}

CSkinStatic* CDlgCard::Line(int id) const
{
    for (int i = 0; i < 7; ++i)
        if (kLineIds[i] == id)
            return m_lines[i];
    return nullptr;
}

void CDlgCard::CloseView()
{
    // The owner is closing the card itself, so the callback is dropped first and Close has nobody
    // to notify.
    m_closed = nullptr;
    Close();
}

void CDlgCard::Close()
{
    if (m_closing)
        return;
    // Set before the callback runs: if the owner closes the card again from inside it, the test
    // above ends that call.
    m_closing = true;
    m_timer.Stop();
    // Emptied before the call, so the callback can neither run twice nor be replaced while it
    // runs.
    if (auto closed = std::exchange(m_closed, nullptr))
        closed();
    // Hidden at once because the deletion waits for the event loop.
    Hide();
    Destroy();
}

CardViewFactory MakeCardViewFactory(wxWindow* parent, std::function<CCardServices()> services)
{
    // services() runs for every card, so each gets the values of that moment. The returned pointer
    // does not own the card, which destroys itself; after closed has run it must not be used.
    return [parent, services = std::move(services)](const tagUserInfo& user, int x, int y,
                                                    std::function<void()> closed) -> ICardView* {
        auto* card = new CDlgCard(parent, services(), user, std::move(closed));
        card->ShowAt(x, y);
        return card;
    };
}
