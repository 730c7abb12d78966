/*
 * Gives the skin tests real files to load. Each ScratchFolder makes a temporary directory of its
 * own, its write methods put bytes or BMP pictures there, and its destructor removes the tree. A
 * global environment registered during static initialisation starts wx and the image handlers
 * before the first test.
 */
#include "SkinTestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "ui/Gdi.h"

namespace {

// The loader reads pictures through wx's image decoders; they need wx's base
// initialised but no display.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_init = new wxInitializer();
        EnsureImageHandlers();
    }
    void TearDown() override { delete m_init; }

private:
    wxInitializer* m_init = nullptr;
};

// googletest takes ownership of the environment and deletes it, so nothing here does.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

ScratchFolder::ScratchFolder()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "skintest-XXXXXX").string();
    const char* dir = mkdtemp(tmpl.data());
    m_path = wxString::FromUTF8(std::string(dir ? dir : "/tmp") + "/").ToStdWstring();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(wxString(m_path).utf8_string(), ec);
}

void ScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    const std::filesystem::path p = std::filesystem::path(wxString(m_path).utf8_string()) / name;
    // A name may hold a subfolder, as "sub/f.xml" does; ofstream creates no directories.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchFolder::WritePicture(const std::string& name, int w, int h, unsigned char r, unsigned char g,
                                 unsigned char b) const
{
    const std::filesystem::path p = std::filesystem::path(wxString(m_path).utf8_string()) / name;
    std::filesystem::create_directories(p.parent_path());
    wxImage img(w, h);
    img.SetRGB(wxRect(0, 0, w, h), r, g, b);
    // A failed ASSERT leaves only this method; the calling test runs on.
    ASSERT_TRUE(img.SaveFile(wxString::FromUTF8(p.string()), wxBITMAP_TYPE_BMP));
}
