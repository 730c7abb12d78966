#pragma once
// CDlgMsgHisView (pane 261): the row selected in the history list: sender,
// receiver and time above the text in a read-only rich edit (Tahoma 9, word
// wrap, web addresses as links, emoticon codes as pictures).
//
// Threads: user-interface thread only.
#include <string>

#include <wx/panel.h>

#include "ui/Gdi.h"

class CRichEditCtrlEx;
class wxStaticText;

class CDlgMsgHisView : public wxPanel {
public:
    enum : int { IDD = 261, IDC_SENDER = 1067, IDC_RECEIVER = 1068, IDC_TIME = 1048, IDC_TEXT = 29001 };

    explicit CDlgMsgHisView(wxWindow* parent);

    void ShowRow(const std::wstring& sender, const std::wstring& receiver, const std::wstring& time,
                 const std::wstring& text);
    void Clear();

    wxStaticText* Sender() const { return m_sender; }
    wxStaticText* Receiver() const { return m_receiver; }
    wxStaticText* Time() const { return m_time; }
    CRichEditCtrlEx* Text() const { return m_text; }

private:
    void Arrange();

    wxStaticText* m_sender = nullptr;
    wxStaticText* m_receiver = nullptr;
    wxStaticText* m_time = nullptr;
    CRichEditCtrlEx* m_text = nullptr;
    CImageList m_emoticons{20};
};
