/*
 * Builds and runs the tabbed pane of file transfers: each row window shows one transfer, and the
 * manager maps transfer keys to rows and tab positions. AddRow creates a row as a child of the
 * notebook, UpdateRow passes progress to it by key, and RemoveRow deletes its page. The key order
 * in m_order must match the page order, because RemoveRow turns a key into a page index through
 * it. The notebook owns the row windows; m_rows only borrows them. A stop click goes to the host's
 * callback and does not itself remove the row.
 */
#include "DlgFileStatus.h"

#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "FileTypeIcon.h"
#include "SessionText.h"
#include "base/TextConv.h"
#include "trace/TraceStream.h"
#include "uibase/ButtonST.h"
#include "uibase/ProgressCtrlX.h"
#include "ui/Gdi.h"

namespace {

// Auto-resizing is off so that a new label keeps the size LayoutRow gave the control; text too
// long for it ends in an ellipsis.
wxStaticText* Text(wxWindow* parent, UINT id, const std::wstring& text)
{
    return new wxStaticText(parent, static_cast<int>(id), text, wxDefaultPosition, wxDefaultSize,
                            wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
}

}  // namespace

CDlgFileStatus::CDlgFileStatus(wxWindow* parent, bool isSend, std::uint32_t key, const std::wstring& fileName,
                               std::uint32_t total, const std::wstring& programFolder,
                               std::function<void(bool, const std::wstring&)> stop)
    : wxPanel(parent, IDD), m_key(key), m_fileName(fileName), m_total(total), m_isSend(isSend), m_stop(std::move(stop))
{
    m_caption = Text(this, IDC_CAPTION, L"传送文件");
    m_title = Text(this, IDC_TITLE, fileName);
    // Both kinds of row start with nothing done; a receiving one says so.
    m_bytes = Text(this, IDC_BYTES, CTransferRows::BytesText(isSend, 0, total));
    m_speed = Text(this, IDC_SPEED, CTransferRows::FirstSpeedText());
    KV_TRACE(5, "transfer row: %s %s 0/%u\n", isSend ? "send" : "recv", WCS2UTF8(fileName).c_str(), total);

    FileTypeIcon typeIcon;
    const std::wstring ext = GetFileExtension(fileName);
    // An extension equal to the whole name counts as none. That case, a failed load and an invalid
    // icon all fall back to the generic icon, so m_icon is set on either path.
    if (ext != fileName && typeIcon.LoadIcon(ext, 22) == 0 && typeIcon.GetIcon().IsOk())
        m_icon = new wxStaticBitmap(this, IDC_ICON, typeIcon.GetIcon());
    else
        m_icon = new wxStaticBitmap(this, IDC_ICON, FileTypeIcon::GenericIcon(22));

    m_progress = new CProgressCtrlX(this, IDC_PROGRESS, CRect(0, 0, 10, 10));
    m_progress->SetBkColor(RGB(0, 0, 0));
    m_progress->SetTextColor(RGB(0, 255, 0));
    m_progress->SetGradientColors(RGB(0, 255, 0), RGB(0, 0, 255));
    // With a range of 0 to 100 the position is the percentage itself, which GetPercent reads back.
    m_progress->SetRange(0, 100);
    m_progress->SetTextFormat(L"%d%%");
    m_progress->SetPos(0);

    m_stopButton = new CButtonST(this, IDC_STOP, L"", CRect(0, 0, 16, 16));
    wxImage stopImage;
    const std::wstring stopPath = programFolder + L"Languages/sendFile_stop.bmp";
    // Without the bitmap file the button stays blank but still takes clicks.
    if (wxFileExists(stopPath) && stopImage.LoadFile(stopPath, wxBITMAP_TYPE_BMP)) {
        m_stopButton->SetBitmaps(stopImage, CLR_NONE);
        m_stopButton->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30);
    }
    m_stopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClickStop(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutRow();
    });
}

void CDlgFileStatus::ClickStop()
{
    // Calling an empty std::function would throw. The host gets the direction and the file name,
    // not the key.
    if (m_stop)
        m_stop(m_isSend, m_fileName);
}

// The values replace the old ones rather than add to them: done is the count so far, measured
// against the total fixed at construction.
void CDlgFileStatus::Update(std::uint32_t done, double rateKbps)
{
    m_bytes->SetLabel(CTransferRows::BytesText(m_isSend, done, m_total));
    m_speed->SetLabel(CTransferRows::SpeedText(rateKbps));
    m_progress->SetPos(CTransferRows::Percent(done, m_total));
    KV_TRACE(5, "transfer row: %s %s %u/%u\n", m_isSend ? "send" : "recv", WCS2UTF8(m_fileName).c_str(), done, m_total);
}

std::wstring CDlgFileStatus::GetBytesText() const
{
    return m_bytes->GetLabel().ToStdWstring();
}

std::wstring CDlgFileStatus::GetSpeedText() const
{
    return m_speed->GetLabel().ToStdWstring();
}

int CDlgFileStatus::GetPercent() const
{
    return m_progress->GetPos();
}

void CDlgFileStatus::LayoutRow()
{
    if (!m_title)
        return;
    const wxSize c = GetClientSize();
    // Widths are held at 0 or more in a narrow pane, since SetSize can read -1 as a request for
    // the default size.
    m_caption->SetSize(10, 6, std::max(0, c.x - 20), 12);
    // Below a 20-pixel top margin, 10 in from the sides and 5 from top and
    // bottom.
    const int left = 10, top = 20 + 5, right = c.x - 10;
    m_icon->SetSize(left, top, 22, 22);
    m_title->SetSize(left + 27, top, std::max(0, right - left - 27), 22);
    // Going down, the icon covers 25 to 47, the bar 51 to 67, the bytes 68 to 82 and the speed 82
    // to 96.
    const int barTop = top + 22 + 4;
    // The 18 pixels leave room for a gap of 2 and the 16-pixel button. At a client width of 200,
    // right is 190 and the bar is 162 wide, from 10 to 172; the button runs from 174 to 190, level
    // with the right margin.
    const int barWidth = std::max(0, right - left - 18);
    m_progress->SetSize(left, barTop, barWidth, 16);
    m_stopButton->SetSize(left + barWidth + 2, barTop, 16, 16);
    const int bytesTop = barTop + 16 + 1;
    m_bytes->SetSize(left, bytesTop, std::max(0, right - left), 14);
    m_speed->SetSize(left, bytesTop + 14, std::max(0, right - left), 14);
}

CDlgFileStatusMgr::CDlgFileStatusMgr(wxWindow* parent, const CImageList* fileIcons,
                                     std::function<int(const std::wstring&)> iconIndex, std::wstring programFolder,
                                     std::function<void(bool, const std::wstring&)> stop,
                                     std::function<void(bool)> changed)
    : wxPanel(parent, IDD, wxDefaultPosition, wxSize(1, 1)),
      m_fileIcons(fileIcons),
      m_iconIndex(std::move(iconIndex)),
      m_programFolder(std::move(programFolder)),
      m_stop(std::move(stop)),
      m_changed(std::move(changed))
{
    m_tabs = new wxNotebook(this, IDC_TABS);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        m_tabs->SetSize(GetClientSize());
    });
}

CDlgFileStatusMgr::~CDlgFileStatusMgr()
{
    CAutoLock lock(&m_lock);
    m_rows.clear();  // the tabs destroy their pages
}

int CDlgFileStatusMgr::TabIcon(const std::wstring& fileName)
{
    // The host's list grows as it meets new kinds of files: the tabs' list
    // takes what it gained when a row needs it.
    const int index = m_fileIcons && m_iconIndex ? m_iconIndex(fileName) : -1;
    // A null icon list has already given -1, so the second test does not dereference it. An index
    // past the end means no icon.
    if (index < 0 || index >= m_fileIcons->GetImageCount())
        return -1;
    const bool made = m_images != nullptr;
    m_fileIcons->Follow(m_images);
    // The notebook is given the list once. SetImageList does not take ownership, so m_images has
    // to keep it alive.
    if (!made)
        m_tabs->SetImageList(m_images.get());
    return index;
}

void CDlgFileStatusMgr::AddRow(bool isSend, std::uint32_t key, const std::wstring& fileName, std::uint32_t total)
{
    // A key that already has a row is ignored; its name and total stay as they were.
    if (m_order.IndexOf(key) >= 0)
        return;
    auto* row = new CDlgFileStatus(m_tabs, isSend, key, fileName, total, m_programFolder, m_stop);
    {
        CAutoLock lock(&m_lock);
        m_rows[key] = row;
        m_order.Add(key);
    }
    // Done before AddPage, so that the notebook has its image list when the page refers to an
    // index in it.
    const int image = TabIcon(fileName);
    const bool first = m_order.Count() == 1;
    m_tabs->AddPage(row, CTransferRows::TabLabel(m_order.Count() - 1), first, image);
    if (first && m_changed)
        m_changed(true);
}

void CDlgFileStatusMgr::RemoveRow(std::uint32_t key)
{
    int index = -1;
    {
        CAutoLock lock(&m_lock);
        auto it = m_rows.find(key);
        if (it == m_rows.end())
            return;
        // The row leaves the map before its page is destroyed, so a later UpdateRow cannot reach a
        // deleted window.
        m_rows.erase(it);
        index = m_order.Remove(key);
    }
    if (index >= 0)
        m_tabs->DeletePage(static_cast<std::size_t>(index));
    // The remaining tabs are numbered 1..n again.
    for (std::size_t i = 0; i < m_tabs->GetPageCount(); ++i)
        m_tabs->SetPageText(i, CTransferRows::TabLabel(i));
    // With no page left there is nothing to select, so this case returns before SetSelection.
    if (m_order.Empty()) {
        if (m_changed)
            m_changed(false);
        return;
    }
    m_tabs->SetSelection(0);
}

void CDlgFileStatusMgr::UpdateRow(std::uint32_t key, std::uint32_t done, double rateKbps)
{
    // The lock is held through the update, so the row cannot leave the map meanwhile. Progress for
    // an unknown key, such as one already removed, is dropped.
    CAutoLock lock(&m_lock);
    auto it = m_rows.find(key);
    if (it != m_rows.end())
        it->second->Update(done, rateKbps);
}

// The notebook still owns the result, which is valid until the row is removed.
CDlgFileStatus* CDlgFileStatusMgr::FindRow(std::uint32_t key)
{
    CAutoLock lock(&m_lock);
    auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->second;
}

std::size_t CDlgFileStatusMgr::TabCount() const
{
    return m_tabs->GetPageCount();
}

std::wstring CDlgFileStatusMgr::TabText(std::size_t index) const
{
    return m_tabs->GetPageText(index).ToStdWstring();
}

int CDlgFileStatusMgr::TabImage(std::size_t index) const
{
    return m_tabs->GetPageImage(index);
}

int CDlgFileStatusMgr::SelectedTab() const
{
    return m_tabs->GetSelection();
}
