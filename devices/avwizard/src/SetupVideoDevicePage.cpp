/*
 * Lets the user choose the video settings and carries them to and from the sheet. The constructor
 * builds the controls and fills the lists; OnChanged loads the sheet's values when the page
 * appears, and OnChanging stores the choices when it is left, forward or back. Two rows of toggle
 * buttons act as radio groups: m_rate and m_quality hold the chosen index, and CheckOnly makes the
 * buttons match.
 */
#include "SetupVideoDevicePage.h"

#include "SetupAudioSheet.h"
#include "SetupVideoSheet.h"
#include "VideoWizardRules.h"
#include "interfaces/IVideoCap.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

CSetupVideoDevicePage::CSetupVideoDevicePage(CSetupVideoSheet* sheet) : wxWizardPageSimple(sheet), m_sheet(sheet)
{
    if (sheet->picture.IsOk())
        new wxStaticBitmap(this, 9007, sheet->picture, Du(this, 0, 0), DuSize(this, 80, 161));
    // Label and list share a row; the label sits two units lower to line up with the list's text.
    const auto list = [this](const char* label, int id, int y) {
        new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label), Du(this, 88, y + 2));
        return new wxChoice(this, id, Du(this, 130, y), DuSize(this, 150, 14));
    };
    m_camera = list("摄象机:", IDC_CAMERA, 4);
    m_codec = list("编码器:", IDC_CODEC, 22);
    m_size = list("分辨率:", IDC_SIZE, 40);
    m_deinterlace = new wxCheckBox(this, IDC_DEINTERLACE, wxString::FromUTF8("防止隔行扫描"), Du(this, 88, 60));
    m_denoise = new wxCheckBox(this, IDC_DENOISE, wxString::FromUTF8("去除噪点"), Du(this, 190, 60));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("设置视频图像帧率(f/s):"), Du(this, 88, 78));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("平均码流(kbps):"), Du(this, 88, 120));
    for (std::size_t i = 0; i < kVideoRateLabels.size(); ++i) {
        // Steps of 32 units for buttons 30 wide leave a gap of 2: the third one (i = 2) starts at
        // 88 + 64 = 152. One loop builds both rows, so they have equal length, and
        // kVideoQualityLabels needs at least as many labels as kVideoRateLabels.
        const int x = 88 + 32 * static_cast<int>(i);
        m_rates.push_back(new wxToggleButton(this, IDC_RATE0 + static_cast<int>(i), kVideoRateLabels[i],
                                             Du(this, x, 92), DuSize(this, 30, 14)));
        m_qualities.push_back(new wxToggleButton(this, IDC_QUALITY0 + static_cast<int>(i), kVideoQualityLabels[i],
                                                 Du(this, x, 134), DuSize(this, 30, 14)));
    }
    for (std::size_t i = 0; i < m_rates.size(); ++i) {
        // The index is captured by value, since the handler runs after the loop has ended. A click
        // on the pressed button releases it, and CheckOnly presses it again.
        m_rates[i]->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) {
            m_rate = static_cast<int>(i);
            CheckOnly(m_rates, m_rate);
        });
        m_qualities[i]->Bind(wxEVT_TOGGLEBUTTON, [this, i](wxCommandEvent&) {
            m_quality = static_cast<int>(i);
            CheckOnly(m_qualities, m_quality);
        });
    }

    for (int i = 0; i < VideoCaptureDeviceCount(); ++i) {
        std::string name;
        // A name that cannot be read is left out.
        if (VideoCaptureDeviceName(i, name))
            m_camera->Append(wxString::FromUTF8(name));
    }
    m_codec->Append(wxString::FromUTF8("视频编码器"));
    for (const char* label : kVideoSizeLabels)
        m_size->Append(label);

    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGED, &CSetupVideoDevicePage::OnChanged, this);
    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGING, &CSetupVideoDevicePage::OnChanging, this);
}

void CSetupVideoDevicePage::CheckOnly(const std::vector<wxToggleButton*>& buttons, int index)
{
    // An index that matches no button releases them all. SetValue sends no event, so the click
    // handlers are not re-entered.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->SetValue(static_cast<int>(i) == index);
}

void CSetupVideoDevicePage::OnChanged(wxWizardEvent& ev)
{
    ev.Skip();
    if (ev.GetPage() != this)
        return;
    const auto select = [](wxChoice* list, int index) {
        // A negative entry leaves the list without a selection.
        const int entry = VideoListEntryFor(index, static_cast<int>(list->GetCount()));
        list->SetSelection(entry < 0 ? wxNOT_FOUND : entry);
    };
    select(m_camera, m_sheet->device);
    select(m_codec, m_sheet->codec);
    select(m_size, m_sheet->size);
    m_rate = VideoRateIndexFor(m_sheet->rate);
    CheckOnly(m_rates, m_rate);
    m_quality = VideoQualityIndexFor(m_sheet->quality);
    CheckOnly(m_qualities, m_quality);
    m_deinterlace->SetValue(m_sheet->deinterlace);
    m_denoise->SetValue(m_sheet->denoise);
}

void CSetupVideoDevicePage::OnChanging(wxWizardEvent& ev)
{
    ev.Skip();
    if (ev.GetPage() != this)
        return;
    // A list without a selection leaves the sheet's value alone; rate and quality need no such
    // test, because OnChanged has loaded m_rate and m_quality.
    if (m_camera->GetSelection() != wxNOT_FOUND)
        m_sheet->device = m_camera->GetSelection();
    m_sheet->rate = m_rate;
    if (m_size->GetSelection() != wxNOT_FOUND)
        m_sheet->size = m_size->GetSelection();
    m_sheet->quality = m_quality;
    if (m_codec->GetSelection() != wxNOT_FOUND)
        m_sheet->codec = m_codec->GetSelection();
    m_sheet->deinterlace = m_deinterlace->GetValue();
    m_sheet->denoise = m_denoise->GetValue();
}
