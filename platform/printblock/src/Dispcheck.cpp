// Dispcheck: the printing program the whiteboard starts with one document.
// Office files (.doc, .docx, .ppt, .xls, .xlsx) become a PDF through
// LibreOffice headless, with a profile and an output folder of this run's
// own; the PDF is submitted to the virtual printer's queue, named after the
// document's file. While LibreOffice works the block shows a heartbeat, so
// that a long conversion is not taken for a dead one. Any failure writes
// state 4 into the progress block (opened as it is, without resetting it) and
// ends non-zero, so that the whiteboard stops waiting. The scheduler is the
// one CUPS_SERVER or the user's setting names.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "paths/UserFolders.h"
#include "printblock/Heartbeat.h"
#include "printblock/PrintQueue.h"
#include "printblock/PrivateScheduler.h"
#include "printblock/SharedMemory.h"
#include "process/Process.h"

using namespace kvprint;

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The import filter of each office type: named, so that a damaged file is
// refused instead of being read as some other format.
const char* ImportFilter(const std::string& ext)
{
    if (ext == "doc")
        return "MS Word 97";
    if (ext == "docx")
        return "MS Word 2007 XML";
    if (ext == "xls")
        return "MS Excel 97";
    if (ext == "xlsx")
        return "Calc MS Excel 2007 XML";
    if (ext == "ppt")
        return "MS PowerPoint 97";
    return nullptr;
}

int Fail(const std::string& why)
{
    std::fprintf(stderr, "Dispcheck: %s\n", why.c_str());
    CSharedMemory block;
    if (block.Open())
        block.Write(kState, kFailed);
    return 1;
}

class CPrivateFolder {
public:
    CPrivateFolder()
    {
        std::string base = kvpath::Utf8FromWide(kvpath::UserRuntimeFolder());
        if (base.empty())
            return;
        std::string templ = base + "dispcheck-XXXXXX";
        if (::mkdtemp(templ.data()))
            m_path = templ;
    }
    ~CPrivateFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The one PDF LibreOffice wrote into folder, or "".
std::string FindPdf(const std::string& folder)
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && Lower(e.path().extension().string()) == ".pdf")
            return e.path().string();
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return Fail("usage: Dispcheck <document>");
    const std::filesystem::path doc = argv[1];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(doc, ec))
        return Fail("no document " + doc.string());
    std::string ext = Lower(doc.extension().string());
    if (!ext.empty())
        ext.erase(0, 1);
    const std::string title = doc.filename().string();

    CPrivateFolder work;
    std::string pdf;
    if (ext == "pdf") {
        pdf = doc.string();
    } else if (const char* filter = ImportFilter(ext)) {
        if (work.Path().empty())
            return Fail("no private folder in the runtime folder");
        std::wstring office = kvproc::FindProgramOnPath(L"soffice");
        if (office.empty())
            office = kvproc::FindProgramOnPath(L"libreoffice");
        if (office.empty())
            return Fail("LibreOffice (soffice) is not installed");
        const std::wstring profile = kvpath::WideFromUtf8("file://" + work.Path() + "/profile");
        const std::wstring out = kvpath::WideFromUtf8(work.Path() + "/out");
        kvpath::MakeFolders(out, 0700);
        bool started = false;
        {
            CSharedMemory beatBlock;
            beatBlock.Open();
            const CHeartbeat beat(beatBlock);
            started = kvproc::RunProgramAndWait(
                office, {L"-env:UserInstallation=" + profile, L"--headless", L"--norestore", L"--nologo",
                         L"--infilter=" + kvpath::WideFromUtf8(filter), L"--convert-to", L"pdf", L"--outdir", out,
                         kvpath::WideFromUtf8(doc.string())});
        }
        if (!started)
            return Fail("LibreOffice did not start");
        pdf = FindPdf(kvpath::Utf8FromWide(out));
        if (pdf.empty())
            return Fail("LibreOffice could not read " + title);
    } else {
        return Fail("not a document type of the virtual printer: " + title);
    }

    CCupsPrintQueue queue(kQueueName, ConfiguredScheduler());
    std::string error;
    if (!queue.Submit(pdf, title, error))
        return Fail("the virtual printer refused " + title + ": " + error);
    return 0;
}
