#pragma once
// CDlgCard: the contact card, a small window without a caption (260 x 160,
// thin border) with the picture, the display name and presence, the
// department, version, theme, location and online times of a user. A click
// on the name opens the user information; a press elsewhere on it moves
// it. It is shown activated and closes once another window is active
// (CContactCardRules).
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/timer.h>

#include "im/CardView.h"
#include "im/ContactCardRules.h"
#include "ui/TopLevelWindow.h"

class CImageStatic;
class CSkinChildDialog;
class CSkinStatic;

// What the card needs of the main program.
struct CCardServices {
    std::uint32_t ownUserId = 0;
    std::wstring appFolder;  // ends with '/'
    std::function<std::wstring()> ownStatusText;
    std::function<std::wstring(std::uint32_t)> cachedPicture;  // GetUserImage
    std::function<void(tagUserInfo&)> showUserInfo;
};

class CDlgCard : public CTopLevelWindow, public ICardView {
public:
    enum : int {
        IDD = 257,
        IDC_NAME = 1011,
        IDC_DEPART = 1012,
        IDC_VERSION = 1065,
        IDC_THEME = 1055,
        IDC_LOCATION = 1080,
        IDC_TOTAL = 1081,
        IDC_TODAY = 1082,
        IDC_PICTURE = 1109,
        IDC_CLOSE = 1056,
        kTimerId = 100,
    };

    CDlgCard(wxWindow* parent, CCardServices services, const tagUserInfo& user, std::function<void()> closed);
    ~CDlgCard() override;

    // Placed at the rules' place and shown activated.
    void ShowAt(int x, int y);

    // --- ICardView ---
    std::uint32_t GetUserId() const override { return m_user.userid; }
    void SetPicture(const std::wstring& path) override;
    void CloseView() override;

    // Command 1011.
    void OnNameClick();
    // Command 1056: the timer stops, the window goes.
    void Close();
    CSkinStatic* Line(int id) const;
    const std::wstring& PicturePath() const { return m_picturePath; }
    // One tick of timer 100.
    void OnTick();

private:
    void Fill();
    void LayoutCard();

    CCardServices m_services;
    tagUserInfo m_user;
    std::function<void()> m_closed;
    CSkinChildDialog* m_body = nullptr;
    std::unique_ptr<CImageStatic> m_picture;
    CSkinStatic* m_lines[7] = {};
    std::wstring m_picturePath;
    CContactCardRules m_rules;
    wxTimer m_timer;
    wxLongLong m_shownAt = 0;
    bool m_closing = false;
};

CardViewFactory MakeCardViewFactory(wxWindow* parent, std::function<CCardServices()> services);
