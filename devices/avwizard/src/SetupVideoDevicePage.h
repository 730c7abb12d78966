/*
 * Declares a page that edits a sheet's values through its own controls; two int members hold the
 * choice for the rows of toggle buttons, which have no grouping of their own.
 */
#pragma once
// The video wizard's settings page: camera, codec, size, rate, bit rate and
// the two filters. User-interface thread.
#include <wx/wizard.h>

#include <vector>

class wxCheckBox;
class wxChoice;
class wxToggleButton;
class CSetupVideoSheet;

class CSetupVideoDevicePage : public wxWizardPageSimple {
public:
    enum {
        IDD = 9015,
        IDC_CAMERA = 9016,
        IDC_CODEC = 9017,
        IDC_SIZE = 9030,
        IDC_DEINTERLACE = 9001,
        IDC_DENOISE = 9002,
        // Button i of a row has the row's first id plus i. As IDC_QUALITY0 is 9024 and IDC_SIZE
        // 9030, each row has room for six.
        IDC_RATE0 = 9018,
        IDC_QUALITY0 = 9024,
    };

    explicit CSetupVideoDevicePage(CSetupVideoSheet* sheet);

private:
    void OnChanged(wxWizardEvent& ev);
    void OnChanging(wxWizardEvent& ev);
    static void CheckOnly(const std::vector<wxToggleButton*>& buttons, int index);

    CSetupVideoSheet* m_sheet;
    wxChoice* m_camera;
    wxChoice* m_codec;
    wxChoice* m_size;
    wxCheckBox* m_deinterlace;
    wxCheckBox* m_denoise;
    std::vector<wxToggleButton*> m_rates;
    std::vector<wxToggleButton*> m_qualities;
    int m_rate = 0;
    int m_quality = 0;
};
