#pragma once
// The read-only pages of the user-information dialog: "基本信息" (page
// 274, with the user's picture in a 50 x 46 pane), "联系方式" (276) and
// "形象照片" (277, the picture at 176 x 144). Each fill writes the controls
// from the record; nothing of it is kept.
//
// Threads: user-interface thread only.
#include <functional>
#include <map>
#include <string>

#include <wx/panel.h>

#include "interfaces/UserInfo.h"

class CDlgImage;
class wxTextCtrl;

// The session manager's picture look-ups (the cached file; empty: none).
struct CUserPictureSource {
    // Also asks the server for a newer picture.
    std::function<std::wstring(std::uint32_t)> request;
    std::function<std::wstring(std::uint32_t)> cached;
    std::wstring appFolder;  // ends with '/'
};

class CDlgUserBaseInfo : public wxPanel {
public:
    enum : int { IDD = 274 };
    CDlgUserBaseInfo(wxWindow* parent, const CUserPictureSource& pictures);
    void Fill(const tagUserInfo& user);
    wxTextCtrl* Field(int id) const;
    wxWindow* EmailLabel() const { return m_emailLabel; }
    const std::wstring& PicturePath() const { return m_picturePath; }

private:
    const CUserPictureSource& m_pictures;
    CDlgImage* m_image = nullptr;
    std::map<int, wxTextCtrl*> m_fields;
    wxWindow* m_emailLabel = nullptr;
    std::wstring m_picturePath;
};

class CDlgUserContact : public wxPanel {
public:
    enum : int { IDD = 276 };
    explicit CDlgUserContact(wxWindow* parent);
    void Fill(const tagUserInfo& user);
    wxTextCtrl* Field(int id) const;

private:
    std::map<int, wxTextCtrl*> m_fields;
};

class CDlgUserPicture : public wxPanel {
public:
    enum : int { IDD = 277 };
    CDlgUserPicture(wxWindow* parent, const CUserPictureSource& pictures);
    // The cached picture only: the basic page already asked the server.
    void Fill(const tagUserInfo& user);
    const std::wstring& PicturePath() const { return m_picturePath; }
    CDlgImage* Pane() const { return m_image; }

private:
    const CUserPictureSource& m_pictures;
    CDlgImage* m_image = nullptr;
    std::wstring m_picturePath;
};
