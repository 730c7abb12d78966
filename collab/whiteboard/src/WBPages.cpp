// The page list of the board: switching, adding, the tree, zooming document
// pages and saving pages as pictures.
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "DocFolder.h"
#include "ShapeObj.h"
#include "base/Ssrc.h"
#include "base/TextConv.h"
#include "whiteboard/EmfFile.h"
#include "whiteboard/VirtualPrinter.h"
#include "whiteboard/WBImpl.h"
#include "printblock/ProgressBlock.h"
#include "paths/WinPath.h"

// Gives the zero-based position, or -1 for null and for a page that is not on this board.
int CWBImpl::PageIndexOf(const CShapePage* page) const
{
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].get() == page)
            return static_cast<int>(i);
    return -1;
}

CShapePage* CWBImpl::PageAt(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[index].get() : nullptr;
}

void CWBImpl::ShowPageBar()
{
    // The bar's count call makes the count current there; the page on
    // screen is set again after it.
    m_canvas.SetPageCount(PageCount());
    // The bar counts from 1, the page list from 0.
    m_canvas.SetCurrentPage(CurrentIndex() + 1);
}

void CWBImpl::SetCurrent(CShapePage* page)
{
    m_currentPage = page;
    // A selection does not survive a switch: the page that becomes current starts with nothing
    // selected. Null is accepted and leaves the board without a current page.
    if (page)
        page->DeselectAll();
}

void CWBImpl::ScrollHome()
{
    m_canvas.SetScrollPos(0, 0);
    m_canvas.SetScrollPos(1, 0);
}

void CWBImpl::EndTextEntry()
{
    // Committed while the box is still visible, as the text would otherwise be dropped.
    m_canvas.CommitText();
    m_canvas.HideTextBox();
}

void CWBImpl::RefreshAfterPageSwitch()
{
    ScrollHome();
    // Tells each page whether it is the one on screen, and does so before RenderPage, which draws
    // the current page's shapes.
    for (auto& p : m_pages)
        p->ShowDocumentPictures(p.get() == m_currentPage);
    RenderPage();
    PaintChange();
}

bool CWBImpl::AllowPage(std::uint64_t index)
{
    // Takes the index a page would get, so callers about to append pass PageCount(). With maxPages
    // at 100, index 99 passes and 100 is refused. The 64-bit type keeps a large unsigned index
    // from turning negative in the comparison.
    if (index < static_cast<std::uint64_t>(m_options.maxPages))
        return true;
    // The first refusal alone is printed, so a run of bad indexes does not flood the log.
    if (m_refusedPages++ == 0)
        std::fprintf(stderr, "KVWB: page index %llu refused: a board holds at most %d pages\n",
                     static_cast<unsigned long long>(index), m_options.maxPages);
    return false;
}

bool CWBImpl::GrowTo(std::uint32_t index, bool blankNodes)
{
    // Checked before the loop, or a huge index would allocate pages up to it.
    if (!AllowPage(index))
        return false;
    // Fills the gap with blank pages: with 2 pages and index 4, three are added. An index that
    // exists already changes nothing, and the current page stays as it is.
    while (PageCount() <= static_cast<int>(index)) {
        m_pages.push_back(std::make_unique<CShapePage>(*this));
        // Without blankNodes the new pages get no tree items here.
        if (blankNodes)
            m_tree.AddBoardPageItem(PageCount() - 1);
    }
    return true;
}

void CWBImpl::PageCommand(int op, int n)
{
    // Must come before the switch: the commit writes to the current page, so the text would
    // otherwise land on the new one.
    EndTextEntry();
    if (op == 1) {
        if (!AllowPage(static_cast<std::uint64_t>(PageCount())))
            return;
        m_pages.push_back(std::make_unique<CShapePage>(*this));
        SetCurrent(m_pages.back().get());
        SendPage(1, PageCount() - 1);
        ScrollHome();
        RenderPage();
        Paint();
        m_tree.AddBoardPageItem(PageCount() - 1);
        m_canvas.TreeChanged();
        ShowPageBar();
    } else if (op == 2 && n >= 1 && n <= PageCount()) {
        // n counts from 1, as on the page bar, while the list and the message sent use n - 1.
        SetCurrent(m_pages[n - 1].get());
        SendPage(2, n - 1);
        RefreshAfterPageSwitch();
        m_canvas.SetCurrentPage(n);
    }
}

void CWBImpl::DeleteAllPages()
{
    for (auto& p : m_pages)
        p->DeleteAllShapes();
    m_pages.clear();
    // A plain pointer into the list just emptied, so it must not outlive it.
    m_currentPage = nullptr;
}

void CWBImpl::ClearBoard()
{
    DeleteAllPages();
    if (m_folder)
        m_folder->Empty();
    m_tree.Clear();
    // A board keeps a page to draw on.
    m_pages.push_back(std::make_unique<CShapePage>(*this));
    SetCurrent(m_pages.front().get());
    m_tree.AddBoardPageItem(0);
    m_canvas.TreeChanged();
    ShowPageBar();
    RefreshAfterPageSwitch();
}

void CWBImpl::AddDocumentPageShape(CShapePage& page, int width, int height, std::uint32_t docId,
                                   const std::wstring& docName, const std::wstring& localPath)
{
    page.AddDocumentPage({0, 0, width, height}, docId, docName, localPath);
}

bool CWBImpl::OpenDocument(const std::wstring& path, const std::wstring& extension, const std::wstring& name)
{
    std::wstring ext = extension;
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towupper(c));
    if (ext == L"DOC" || ext == L"DOCX" || ext == L"PPT" || ext == L"XLS" || ext == L"XLSX" || ext == L"PDF") {
        // Office documents reach the board through the virtual printer; its
        // pages come with the finished conversion.
        if (!m_printer) {
            std::fprintf(stderr, "KVWB: no virtual printer for %ls\n", path.c_str());
            m_canvas.MessageBox(CVirtualPrinter::FailureText(name), L"");
            return false;
        }
        return m_printer->PrintDocument(path);
    }
    if (ext != L"JPG" && ext != L"JPEG" && ext != L"GIF" && ext != L"BMP" && ext != L"PNG") {
        m_canvas.MessageBox(L"不支持此格式的文件", L"");
        return false;
    }
    const std::uint32_t docId = GenerateSSRC();
    int w = 0, h = 0;
    GetPictureSize(path, w, h);
    // Both checks come before anything is changed, so a picture without a size or a full board
    // leaves pages and tree as they were.
    if (w <= 0 || h <= 0 || !AllowPage(static_cast<std::uint64_t>(PageCount())))
        return false;
    EndTextEntry();
    m_pages.push_back(std::make_unique<CShapePage>(*this));
    // The reference survives later growth of the list, since the vector holds pointers and the
    // page itself does not move.
    CShapePage& page = *m_pages.back();
    m_tree.AddDocumentPageItem(docId, name, PageCount() - 1);
    m_canvas.TreeChanged();
    AddDocumentPageShape(page, w, h, docId, name, path);
    SetCurrent(&page);
    m_canvas.SetPageCount(PageCount());
    // The new page is the last one, so its number on the bar equals the count.
    m_canvas.SetCurrentPage(PageCount());
    RefreshAfterPageSwitch();
    return true;
}

void CWBImpl::SetVirtualPrinter(CVirtualPrinter* printer)
{
    // The handlers of the previous printer capture this board and are emptied before it is let go.
    if (m_printer)
        m_printer->SetHandlers({}, {});
    m_printer = printer;
    if (printer)
        printer->SetHandlers([this](std::int32_t first, std::int32_t total,
                                    const std::wstring& name) { OnPrintFinished(first, total, name); },
                             [this](const std::wstring& text) { m_canvas.MessageBox(text, L""); });
}

void CWBImpl::OnPrintFinished(std::int32_t first, std::int32_t total, const std::wstring& name)
{
    // The block is shared with other processes of this user: its words
    // name files only within the limits of a job.
    if (m_closed || first < 0 || total < 1 || total > kvprint::kMaxJobPages || first > 999999 - total) {
        if (total >= 1)
            std::fprintf(stderr, "KVWB: a finished conversion with first index %d and %d pages refused\n",
                         static_cast<int>(first), static_cast<int>(total));
        return;
    }
    AddPrintedPages(first, total, name);
}

// Takes the page files of a finished job into the board's folder and appends one page for each
// usable file, all under one document id. Returns the number of pages added, and the first of them
// becomes current.
int CWBImpl::AddPrintedPages(int first, int count, const std::wstring& name)
{
    const std::uint32_t docId = GenerateSSRC();
    const int c0 = PageCount();
    const std::wstring source = kvpath::MapWindowsPath(m_options.pageFolder);
    const std::wstring folder = source.empty() || source.back() == L'/' ? source : source + L'/';
    std::wstring ext = GetFileExtension(name);
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towlower(c));
    // The counter gives each job its own prefix, such as "print1_", so a later job whose files
    // have the same names does not collide with this one.
    const std::wstring job = L"print" + std::to_wstring(++m_printJobs) + L"_";
    EndTextEntry();
    CShapePage* firstPage = nullptr;
    for (int i = 1; i <= count; ++i) {
        wchar_t file[32];
        // Files are numbered from first + 1: a first of 0 and a count of 3 give 1, 2 and 3.
        std::swprintf(file, 32, kvprint::kPageFileFormat, first + i);
        const std::wstring path = m_folder ? m_folder->AdoptFile(folder + file, job + file) : std::wstring();
        // A file that cannot be taken over is skipped, and the remaining pages are still tried.
        if (path.empty())
            continue;
        int w = 0, h = 0;
        if (IsEmfFile(path)) {
            if (ext == L"ppt")
                GetEmfSize(path, w, h);
            else
                GetPictureSize(path, w, h);
        }
        if (w <= 0 || h <= 0 || !AllowPage(static_cast<std::uint64_t>(PageCount()))) {
            // The adopted copy is deleted because no page will refer to it.
            std::remove(WCS2FSPath(path).c_str());
            continue;
        }
        m_pages.push_back(std::make_unique<CShapePage>(*this));
        CShapePage& page = *m_pages.back();
        AddDocumentPageShape(page, w, h, docId, name, path);
        m_tree.AddDocumentPageItem(docId, name, PageCount() - 1);
        if (!firstPage)
            firstPage = &page;
    }
    const int added = PageCount() - c0;
    if (!firstPage)
        return 0;
    SetCurrent(firstPage);
    m_canvas.TreeChanged();
    m_canvas.SetPageCount(PageCount());
    // Skipped files leave no gap, so the first added page is number c0 + 1: with 3 pages before
    // and 5 files of which 2 are skipped, the new pages are 4 to 6 and 3 is returned.
    m_canvas.SetCurrentPage(c0 + 1);
    RefreshAfterPageSwitch();
    return added;
}

namespace {
// Applies fn to the pages of the document shown on the current page, then renders and paints once.
// Does nothing when the current page belongs to no document.
template <typename Fn>
void ForDocumentPages(CWBImpl& board, const Fn& fn)
{
    CShapePage* current = board.CurrentPage();
    const std::uint32_t docId = current ? current->DocumentIdOfPage() : 0;
    if (!docId)
        return;
    // The tree gives page numbers from 1, and PageAt returns null for one outside the list.
    for (std::uint32_t n : board.Tree().GetDocumentPages(docId))
        if (CShapePage* p = board.PageAt(static_cast<int>(n) - 1))
            fn(*p);
    board.RenderPage();
    board.Paint();
}
}  // namespace

void CWBImpl::ZoomDocument(float factor)
{
    ForDocumentPages(*this, [factor](CShapePage& p) { p.ZoomDocument(factor); });
}

void CWBImpl::FitDocumentWidth()
{
    ForDocumentPages(*this, [](CShapePage& p) { p.FitDocumentWidth(); });
}

void CWBImpl::FitDocumentPage()
{
    ForDocumentPages(*this, [](CShapePage& p) { p.FitDocumentPage(); });
}

void CWBImpl::SavePageImages(const std::wstring& path, bool all)
{
    if (!all) {
        // A single page is written to the path exactly as given; the renaming below concerns
        // saving all pages.
        if (m_currentPage)
            m_currentPage->ExportPicture(path, m_backgroundColor, m_pageBitmap.Width(), m_pageBitmap.Height());
        return;
    }
    // The extension goes from the last '.' of the file's own name; a dot in
    // a folder's name stays.
    std::wstring stem = path;
    const auto slash = stem.find_last_of(L"/\\");
    const auto dot = stem.rfind(L'.');
    // "/x/pic.png" becomes "/x/pic" and gives "/x/pic1.bmp", "/x/pic2.bmp" and so on, while
    // "/a.b/pic" keeps its dot because that one lies before the last separator.
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash))
        stem.resize(dot);
    for (int k = 1; k <= PageCount(); ++k)
        m_pages[k - 1]->ExportPicture(stem + std::to_wstring(k) + L".bmp", m_backgroundColor, m_pageBitmap.Width(),
                                      m_pageBitmap.Height());
}
