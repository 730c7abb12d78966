/*
 * Fills a microphone list and a codec list once, on construction, then moves the selections
 * between them and the sheet through the wizard's page events. The sheet's values are read when
 * the page comes up and written back when it is left, in either direction.
 */
#include "SetupAudioRecordDevicePage.h"

#include "AudioWizardRules.h"
#include "SetupAudioSheet.h"
#include "interfaces/AudioCtrl.h"

#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cwchar>

CSetupAudioRecordDevicePage::CSetupAudioRecordDevicePage(CSetupAudioSheet* sheet)
    : wxWizardPageSimple(sheet), m_sheet(sheet)
{
    if (sheet->picture.IsOk())
        new wxStaticBitmap(this, IDC_PICTURE, sheet->picture, Du(this, 0, 0), DuSize(this, 80, 161));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("请选择您要使用的麦克风和音频编码："), Du(this, 90, 10));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("音频输入："), Du(this, 90, 40));
    m_device = new wxChoice(this, IDC_DEVICE, Du(this, 90, 52), DuSize(this, 190, 14));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8("音频编码："), Du(this, 90, 80));
    m_codec = new wxChoice(this, IDC_CODEC, Du(this, 90, 92), DuSize(this, 190, 14));

    // The engine's table: 20 rows of 260 characters.
    static wchar_t names[kAudioDeviceRows][kAudioDeviceNameChars];
    long count = 0;
    EnumAudioCaptureDevices(names, count);
    // The count is checked against the table's rows as well, and wcsnlen stops at the row's end
    // should a name fill it without a terminator.
    for (long i = 0; i < count && i < kAudioDeviceRows; ++i)
        m_device->Append(wxString(names[i], wcsnlen(names[i], kAudioDeviceNameChars)));
    if (!m_device->IsEmpty())
        m_device->SetSelection(0);
    for (const AudioCodecEntry& entry : kAudioCodecEntries)
        m_codec->Append(wxString::FromUTF8(entry.label));

    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGED, &CSetupAudioRecordDevicePage::OnChanged, this);
    sheet->Bind(wxEVT_WIZARD_PAGE_CHANGING, &CSetupAudioRecordDevicePage::OnChanging, this);
}

void CSetupAudioRecordDevicePage::OnChanged(wxWizardEvent& ev)
{
    // Skipped before the page test, so that the sheet's other handlers for this event still run;
    // otherwise the other page could miss its own.
    ev.Skip();
    if (ev.GetPage() != this)
        return;
    const int device = AudioDeviceEntryFor(m_sheet->device, static_cast<int>(m_device->GetCount()));
    m_device->SetSelection(device < 0 ? wxNOT_FOUND : device);
    m_codec->SetSelection(AudioCodecEntryFor(m_sheet->codec));
}

void CSetupAudioRecordDevicePage::OnChanging(wxWizardEvent& ev)
{
    ev.Skip();
    if (ev.GetPage() != this)
        return;
    // With no selection the sheet keeps its earlier value. The codec's list position is turned
    // back into its value: entry 0 gives 1, entry 1 gives 0.
    if (m_device->GetSelection() != wxNOT_FOUND)
        m_sheet->device = m_device->GetSelection();
    if (m_codec->GetSelection() != wxNOT_FOUND)
        m_sheet->codec = kAudioCodecEntries[static_cast<std::size_t>(m_codec->GetSelection())].value;
}
