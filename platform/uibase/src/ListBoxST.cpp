/*
 * Keeps a list of the pictures in one folder, with a thumbnail and a file name per row.
 * InitListBox sets the folder and empties the list, AddStringFromPictureList reads the folder, and
 * AddPictureFile copies a new picture into it. The entries and the control's item count have to
 * change together, since drawing looks entries up by row number. A user's selection reaches the
 * parent as an EVT_PICTURELIST_SELECT event with a pointer to the entry, which the list goes on
 * owning.
 */
#include "uibase/ListBoxST.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <wx/filedlg.h>
#include <wx/settings.h>

#include "base/Paths.h"
#include "base/TextConv.h"
#include "paths/WinPath.h"

namespace fs = std::filesystem;

wxDEFINE_EVENT(EVT_PICTURELIST_SELECT, wxCommandEvent);

namespace {

// Paths cross to the file system as its own bytes (UTF-8 names), whatever
// the process's locale.
fs::path P(const std::wstring& w) { return fs::path(WCS2FSPath(w)); }
std::wstring W(const fs::path& p) { return FSPath2WCS(p.string()); }

// Goes by the text after the last dot, in any letter case: "a.b.PNG" passes as png, a name without
// a dot fails.
bool IsPictureName(const std::wstring& name)
{
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    for (const wchar_t* known : {L"bmp", L"jpg", L"jpeg", L"png", L"gif", L"ico"}) {
        if (ext == known)
            return true;
    }
    return false;
}

bool SameContent(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    // A failed file_size returns the largest possible value, so one failure makes the sizes
    // differ. If both fail the sizes look equal, and ec is what gives the error away.
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

}  // namespace

CListBoxST::CListBoxST() = default;

CListBoxST::CListBoxST(wxWindow* parent, UINT id, const CRect& rect) { Create(parent, id, rect); }

CListBoxST::~CListBoxST() = default;

bool CListBoxST::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    if (!wxVListBox::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                            wxSize(rect.Width(), rect.Height()), wxBORDER_SUNKEN))
        return false;
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& ev) {
        OnLbnSelchange();
        ev.Skip();
    });
    return true;
}

// An empty folder name means pics/ under the program folder. A non-empty path ends in a slash
// afterwards, because AddEntry appends file names to it directly. Nothing is read from disk here.
void CListBoxST::InitListBox(const std::wstring& folder, int thumbSize)
{
    m_folder = folder.empty() ? GetAplicationPath() + L"pics/" : kvpath::MapWindowsPath(folder);
    if (!m_folder.empty() && m_folder.back() != L'/')
        m_folder += L'/';
    m_thumb = std::max(8, thumbSize);
    m_entries.clear();
    SetItemCount(0);
}

// The picture is loaded before the entry joins the list, so a file that cannot be loaded returns
// -1 and leaves the list as it was.
int CListBoxST::AddEntry(const std::wstring& fileName)
{
    auto e = std::make_unique<CPictureEntry>();
    e->fileName = fileName;
    e->path = m_folder + fileName;
    e->picture = CBitmap::FromFile(e->path);
    if (!e->picture)
        return -1;
    m_entries.push_back(std::move(e));
    SetItemCount(m_entries.size());
    Refresh();
    return static_cast<int>(m_entries.size()) - 1;
}

int CListBoxST::AddStringFromPictureList()
{
    if (m_folder.empty())
        InitListBox();
    m_entries.clear();
    SetItemCount(0);
    // Names are gathered and sorted first, as a directory is read in no set order. The sort goes
    // by character code, so "B.png" comes before "a.png".
    std::vector<std::wstring> names;
    std::error_code ec;
    for (fs::directory_iterator it(P(m_folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        const std::wstring name = W(it->path().filename());
        if (it->is_regular_file(fec) && IsPictureName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::wstring& n : names)
        AddEntry(n);
    return GetCount();
}

// Returns the row of the picture, which is then selected, or -1 when the type is unknown or the
// file cannot be loaded or copied.
int CListBoxST::AddPictureFile(const std::wstring& path)
{
    if (m_folder.empty())
        InitListBox();
    const fs::path src = P(path);
    const std::wstring name = W(src.filename());
    if (name.empty() || !IsPictureName(name) || !CBitmap::FromFile(path))
        return -1;
    std::error_code ec;
    fs::create_directories(P(m_folder), ec);
    // A picture of the same name already in the folder is the same picture
    // or another one: another one is kept and the new file gets a free name.
    std::wstring target = name;
    const std::wstring stem = W(src.stem());
    const std::wstring ext = W(src.extension());
    // The number goes onto the original stem: if a.png holds another picture, a(1).png is tried,
    // then a(2).png. The loop also stops at a file with equal content, which is then reused
    // without a copy.
    for (int n = 1; fs::exists(P(m_folder + target), ec); ++n) {
        if (fs::equivalent(src, P(m_folder + target), ec) || SameContent(src, P(m_folder + target)))
            break;
        target = stem + L"(" + std::to_wstring(n) + L")" + ext;
    }
    const fs::path dst = P(m_folder + target);
    if (!fs::exists(dst, ec) && !fs::copy_file(src, dst, ec))
        return -1;
    // The target may be listed already; selecting its row avoids a duplicate.
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[static_cast<std::size_t>(i)]->fileName == target) {
            SetSelection(i);
            return i;
        }
    }
    const int index = AddEntry(target);
    if (index >= 0)
        SetSelection(index);
    return index;
}

bool CListBoxST::OnPictureBrowser()
{
    wxFileDialog dlg(GetParent(), L"选择图片", wxString(), wxString(),
                     L"图片文件 (*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.ico)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.ico;*.BMP;*.JPG;*.JPEG;*.PNG;*.GIF;*.ICO",
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK)
        return false;
    const int index = AddPictureFile(dlg.GetPath().ToStdWstring());
    if (index < 0)
        return false;
    // SetSelection sends no event, so the parent is told here.
    OnLbnSelchange();
    return true;
}

// Takes the selected row out of the list and frees its entry, so pointers to that entry end here.
// The picture file stays in the folder.
void CListBoxST::DeleteStringFromPictureList()
{
    const int sel = GetSelection();
    if (sel < 0 || sel >= GetCount())
        return;
    m_entries.erase(m_entries.begin() + sel);
    SetItemCount(m_entries.size());
    SetSelection(wxNOT_FOUND);
    Refresh();
}

// ProcessEvent runs the parent's handler before it returns. With nothing selected the client data
// is null.
void CListBoxST::OnLbnSelchange()
{
    wxCommandEvent ev(EVT_PICTURELIST_SELECT, GetId());
    ev.SetEventObject(this);
    ev.SetClientData(const_cast<CPictureEntry*>(GetEntry(GetSelection())));
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(ev);
}

const CPictureEntry* CListBoxST::GetEntry(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)].get() : nullptr;
}

// Leaves three pixels above and below the thumbnail.
wxCoord CListBoxST::OnMeasureItem(size_t) const { return m_thumb + 6; }

void CListBoxST::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    const bool selected = IsSelected(n);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(selected ? ToWx(GetSysColour(SysColour::Highlight)) : *wxWHITE));
    dc.DrawRectangle(rect);
}

void CListBoxST::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CPictureEntry* e = GetEntry(static_cast<int>(n));
    if (!e)
        return;
    if (e->picture && e->picture->IsOk()) {
        wxImage img = e->picture->Image();
        const int w = img.GetWidth(), h = img.GetHeight();
        // Shrinks to fit the thumbnail square but does not enlarge: with m_thumb 50, a 200 x 100
        // picture gets k = 0.25 and becomes 50 x 25, drawn 12 pixels below the top margin.
        const double k = std::min(1.0, std::min(static_cast<double>(m_thumb) / w, static_cast<double>(m_thumb) / h));
        // The minimum of 1 keeps a very thin picture from being rescaled to zero size.
        const int tw = std::max(1, static_cast<int>(w * k)), th = std::max(1, static_cast<int>(h * k));
        if (tw != w || th != h)
            img.Rescale(tw, th, wxIMAGE_QUALITY_HIGH);
        dc.DrawBitmap(wxBitmap(img), rect.x + 3 + (m_thumb - tw) / 2, rect.y + 3 + (m_thumb - th) / 2, true);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? ToWx(GetSysColour(SysColour::HighlightText))
                                       : ToWx(GetSysColour(SysColour::WindowText)));
    const int th = dc.GetCharHeight();
    dc.DrawText(e->fileName, rect.x + m_thumb + 10, rect.y + (rect.height - th) / 2);
}
