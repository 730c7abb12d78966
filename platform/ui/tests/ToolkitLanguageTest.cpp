// The toolkit's own buttons in the interface language: the language file of
// the settings names it, and the system's catalogues translate them.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/translation.h>
#include <wx/wizard.h>

#include "ui/ToolkitLanguage.h"
#include "uitest/DisplayTest.h"

namespace {

TEST(ToolkitLanguage, TheLanguageFilesSuffixNamesTheLanguage)
{
    const struct {
        const wchar_t* file;
        int language;
    } rows[] = {
        {L"Languages\\default-chs.xml", wxLANGUAGE_CHINESE_SIMPLIFIED},
        {L"Languages/default-CHT.xml", wxLANGUAGE_CHINESE_TRADITIONAL},
        {L"Languages\\default-jp.xml", wxLANGUAGE_JAPANESE},
        {L"Languages\\default-en.xml", wxLANGUAGE_ENGLISH},
        {L"default-chs.xml", wxLANGUAGE_CHINESE_SIMPLIFIED},
        // A folder's name is not the file's.
        {L"default-chs.d/mine.xml", wxLANGUAGE_ENGLISH},
        {L"", wxLANGUAGE_ENGLISH},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ToolkitLanguageOf(row.file), row.language) << wxString(row.file);
}

// The wizard's buttons as the program's wizards show them, in Chinese under
// the Chinese language file and back in English under the English one.
TEST(ToolkitLanguage, AWizardsButtonsReadInTheInterfaceLanguage)
{
    const auto labels = [] {
        auto* wizard = new wxWizard(nullptr, wxID_ANY, "wizard");
        auto* page = new wxWizardPageSimple(wizard);
        wizard->GetPageAreaSizer()->Add(page);
        std::vector<wxString> out;
        for (int id : {wxID_BACKWARD, wxID_FORWARD, wxID_CANCEL}) {
            auto* button = dynamic_cast<wxButton*>(wizard->FindWindow(id));
            out.push_back(button ? button->GetLabel() : wxString("(none)"));
        }
        wizard->Destroy();
        return out;
    };
    ASSERT_TRUE(UseToolkitLanguage(L"Languages\\default-chs.xml")) << "no Chinese catalogue of the toolkit";
    const std::vector<wxString> chinese = labels();
    EXPECT_EQ(chinese[0], wxString::FromUTF8("< 返回(&B)"));
    EXPECT_EQ(chinese[1], wxString::FromUTF8("下一个(&N) >"));
    EXPECT_EQ(chinese[2], wxString::FromUTF8("取消(&C)"));

    EXPECT_TRUE(UseToolkitLanguage(L"Languages\\default-en.xml"));
    const std::vector<wxString> english = labels();
    EXPECT_EQ(english[0], "< &Back");
    EXPECT_EQ(english[1], "&Next >");
    EXPECT_EQ(english[2], "&Cancel");
    wxTranslations::Set(nullptr);
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
}

}  // namespace
