/*
 * Pieces the contact dialogs share: the logo, an information box behind a callback, labelled
 * read-only fields and a picture loader with a fallback. Images come from "Languages" under the
 * application folder, and one that is missing or unreadable leaves the dialog usable without it.
 */
#include "im/ContactDialogSupport.h"

#include "shell/DlgImage.h"

#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace {

constexpr int kLogoId = 1101;

wxString LogoPath(const std::wstring& appFolder)
{
    return wxString(appFolder) + L"Languages/logo.ico";
}

}  // namespace

InformUser MessageBoxInform(wxWindow* parent)
{
    // The callback keeps the bare parent pointer, so it must not run after that window is gone.
    return [parent](const std::wstring& text) {
        wxMessageBox(wxString(text), L"提示", wxOK | wxICON_INFORMATION, parent);
    };
}

wxStaticBitmap* AddLogo(wxWindow* parent, const std::wstring& appFolder, int x, int y)
{
    const wxString path = LogoPath(appFolder);
    // Tested first because wxWidgets logs an error, which the user may see, for an icon file it
    // cannot open.
    if (!wxFileName::FileExists(path))
        return nullptr;
    wxIcon icon(path, wxBITMAP_TYPE_ICO);
    if (!icon.IsOk())
        return nullptr;
    return new wxStaticBitmap(parent, kLogoId, icon, wxPoint(x, y), wxSize(32, 32));
}

void SetLogoIcons(wxTopLevelWindow* window, const std::wstring& appFolder)
{
    const wxString path = LogoPath(appFolder);
    if (!wxFileName::FileExists(path))
        return;
    wxIcon icon(path, wxBITMAP_TYPE_ICO);
    if (icon.IsOk())
        window->SetIcon(icon);
}

wxTextCtrl* AddReadOnlyField(wxWindow* parent, int id, const wchar_t* label, int x, int y, int labelWidth,
                             int editWidth, wxWindow** labelOut)
{
    // The label sits 4 lower than the edit so that both texts line up.
    auto* text = new wxStaticText(parent, wxID_ANY, label, wxPoint(x, y + 4), wxSize(labelWidth, -1));
    if (labelOut)
        *labelOut = text;
    return new wxTextCtrl(parent, id, wxString(), wxPoint(x + labelWidth, y), wxSize(editWidth, 24), wxTE_READONLY);
}

std::wstring LoadPictureOrDefault(CDlgImage& pane, const std::wstring& path, const std::wstring& appFolder)
{
    if (!path.empty() && pane.LoadImageFile(path))
        return path;
    const std::wstring fallback = appFolder + L"Languages/user_picture.bmp";
    // The result names the file really shown: path, else the fallback, else empty when neither
    // loads.
    return pane.LoadImageFile(fallback) ? fallback : std::wstring();
}
