/*
 * Builds the four wizard pages and links them in order. The pages receive the sheet, which holds
 * the values and the side picture, so the picture is set in the initializer list before
 * MakeVideoTextPage reads it. Run returns true on Finish and false on cancel.
 */
#include "SetupVideoSheet.h"

#include "SetupAudioSheet.h"
#include "SetupVideoDevicePage.h"
#include "SetupVideoPlayPage.h"
#include "interfaces/AVWizard.h"

#include <wx/statbmp.h>
#include <wx/stattext.h>

CSetupVideoSheet::CSetupVideoSheet(wxWindow* parent, const wxBitmap& picture)
    : wxWizard(parent, wxID_ANY, wxString::FromUTF8(kVideoWizardTitle)), picture(picture)
{
    m_startPage = MakeVideoTextPage(
        this, {"此向导可以帮助您验证摄象机是否工作正常。", "继续之前：", "1.关闭显示视频的所有其他程序。",
               "2.确保您的摄象机已经插好并打开。", "若要继续，请单击“下一步”。"});
    auto* settings = new CSetupVideoDevicePage(this);
    auto* preview = new CSetupVideoPlayPage(this);
    wxWizardPageSimple* finish =
        MakeVideoTextPage(this, {"“视频调节向导”现在已经运行完毕。",
                                 "如果以后摄象机出现问题，或者需要更改其他程序中的视频设置，请再次运行此向导。",
                                 "若要关闭该向导，请单击“完成”。"});
    // Chain returns the page just linked, so this gives start, settings, preview, finish.
    m_startPage->Chain(settings).Chain(preview).Chain(finish);
    SetPageSize(DuSize(this, 291, 171));
}

bool CSetupVideoSheet::Run()
{
    return RunWizard(m_startPage);
}

wxWizardPageSimple* MakeVideoTextPage(CSetupVideoSheet* sheet, std::initializer_list<const char*> lines)
{
    auto* page = new wxWizardPageSimple(sheet);
    if (sheet->picture.IsOk())
        new wxStaticBitmap(page, 9007, sheet->picture, Du(page, 0, 0), DuSize(page, 80, 161));
    // Texts start at 10 and step by 24: five lines sit at 10, 34, 58, 82 and 106.
    int y = 10;
    for (const char* line : lines) {
        auto* text = new wxStaticText(page, wxID_ANY, wxString::FromUTF8(line), Du(page, 90, y), DuSize(page, 196, 20));
        text->Wrap(DuSize(page, 196, 20).x);
        y += 24;
    }
    return page;
}
