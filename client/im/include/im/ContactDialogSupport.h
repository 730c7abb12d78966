#pragma once
// What the small contact dialogs share: the information message box with
// the caption "提示", which tests replace, and the program's logo.
//
// Threads: user-interface thread only.
#include <functional>
#include <string>

class wxWindow;
class wxStaticBitmap;
class wxTopLevelWindow;

// Shows the text to the user and returns when it has been seen.
using InformUser = std::function<void(const std::wstring& text)>;

// A modal message box "提示" with the information icon over parent.
InformUser MessageBoxInform(wxWindow* parent);
// The 32 x 32 logo "Languages/logo.ico" of the application folder (which
// ends with '/') as picture 1101; nothing when the file is missing.
wxStaticBitmap* AddLogo(wxWindow* parent, const std::wstring& appFolder, int x, int y);
// The logo as the window's icons.
void SetLogoIcons(wxTopLevelWindow* window, const std::wstring& appFolder);

class wxTextCtrl;
// A label and a read-only single-line edit beside it, the edit 24 high.
wxTextCtrl* AddReadOnlyField(wxWindow* parent, int id, const wchar_t* label, int x, int y, int labelWidth,
                             int editWidth, wxWindow** labelOut = nullptr);
// The picture file or, when it is empty or no picture, "Languages/
// user_picture.bmp" of the application folder; the path that loaded (empty
// when neither did).
class CDlgImage;
std::wstring LoadPictureOrDefault(CDlgImage& pane, const std::wstring& path, const std::wstring& appFolder);
