// Paperwell, convert mode: "<printer name>*" <spool file> [dots per inch].
// The queue's backend starts it for each job on the virtual printer; every
// page of the job's PDF becomes "temp_NNN.emf" in the page folder, and the
// progress block tells the whiteboard how far it is. A command line without
// the '*' is none of ours and does nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EmfWriter.h"
#include "PdfPages.h"
#include "paths/UserFolders.h"
#include "paths/WinPath.h"
#include "printblock/SharedMemory.h"

using namespace kvprint;

namespace {

constexpr int kDefaultDpi = 100;

std::string PageFile(const std::string& folder, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "temp_%03d.emf", number);
    return folder + name;
}

// Files temp_001.emf, temp_002.emf, ... that exist without a gap: the job
// numbers its pages after them.
int FirstIndex(const std::string& folder)
{
    int n = 1;
    while (n <= 999999 && kvpath::PathExists(kvpath::WideFromUtf8(PageFile(folder, n))))
        ++n;
    return n - 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || !std::strchr(argv[1], '*'))
        return 0;
    const std::string spool = argv[2];
    int dpi = argc > 3 ? std::atoi(argv[3]) : kDefaultDpi;
    if (dpi < 10 || dpi > 1200)
        dpi = kDefaultDpi;

    const std::wstring folderW = kvpath::MapWindowsPath(L"C:\\kVTemp\\");
    if (!kvpath::MakeFolders(folderW, 0700)) {
        std::fprintf(stderr, "Paperwell: no page folder %s\n", kvpath::Utf8FromWide(folderW).c_str());
        return 1;
    }
    const std::string folder = kvpath::Utf8FromWide(folderW);

    CSharedMemory block;
    if (!block.Open())
        std::fprintf(stderr, "Paperwell: the progress block cannot be opened\n");
    const int first = FirstIndex(folder);
    block.Write(kFirstIndex, first);

    CPdfPages pdf;
    std::string error;
    if (!pdf.Open(spool, error)) {
        // The whiteboard would otherwise wait for a job that never comes.
        std::fprintf(stderr, "Paperwell: %s: %s\n", spool.c_str(), error.c_str());
        block.Write(kState, kFailed);
        return 1;
    }
    const int count = std::min(pdf.Count(), static_cast<int>(kMaxJobPages));
    block.Write(kTotalPages, count);
    block.Write(kState, kStarted);
    for (int i = 1; i <= count; ++i) {
        const bool drawn = pdf.Render(i - 1, dpi, [&](const std::uint8_t* px, int w, int h, int stride) {
            if (!WriteFileBytes(PageFile(folder, first + i), BuildPageEmf(px, w, h, stride, dpi)))
                std::fprintf(stderr, "Paperwell: page %d could not be written\n", i);
        });
        if (!drawn)
            std::fprintf(stderr, "Paperwell: page %d could not be drawn\n", i);
        block.Write(kState, kPageWritten);
        block.Write(kCurrentPage, i);
    }
    block.Write(kTotalPages, count);
    block.Write(kCurrentPage, count);
    block.Write(kState, kDone);
    return 0;
}
