/*
 * Shows a modal dialog for choosing an existing folder, from a tree or by typing its path. The
 * tree starts at m_root and is filled level by level as folders are opened; selecting one copies
 * its path into the edit field. That field decides: its text enables the OK button and becomes
 * m_path. The controls are built once and then kept, so m_root has to be set before that.
 */
#include "uibase/PathDialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/TextConv.h"
#include "paths/WinPath.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

namespace fs = std::filesystem;

namespace {

// Paths cross to the file system as its own bytes (UTF-8 names), whatever
// the process's locale.
fs::path P(const std::wstring& w) { return fs::path(WCS2FSPath(w)); }
std::wstring W(const fs::path& p) { return FSPath2WCS(p.string()); }

// Owned by the tree control, which deletes it along with its item. The filled flag keeps Fill from
// reading the same folder twice.
class FolderData : public wxTreeItemData {
public:
    explicit FolderData(std::wstring p) : path(std::move(p)) {}
    std::wstring path;
    bool filled = false;
};

// Works on the text alone and resolves no links: "/home//a/../b/" becomes "/home/b". The root "/"
// keeps its slash.
std::wstring Normalise(const std::wstring& path)
{
    if (path.empty())
        return path;
    std::wstring p = W(P(path).lexically_normal());
    while (p.size() > 1 && p.back() == L'/')
        p.pop_back();
    return p;
}

bool IsFolder(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(P(path), ec);
}

// Expects normalised paths. Testing for a slash after the prefix keeps "/home/ab" out of
// "/home/a"; the root "/" needs its own case because it already ends in that slash.
bool Inside(const std::wstring& path, const std::wstring& root)
{
    if (root == L"/")
        return !path.empty() && path[0] == L'/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == L'/');
}

// A folder that cannot be read gives an empty list, not an error.
std::vector<std::wstring> SubFolders(const std::wstring& folder)
{
    std::vector<std::wstring> out;
    std::error_code ec;
    for (fs::directory_iterator it(P(folder), fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code dec;
        const std::wstring name = W(it->path().filename());
        // Hidden folders stay out of the way, as the desktop's chooser does.
        if (name.empty() || name[0] == L'.' || !it->is_directory(dec))
            continue;
        out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

constexpr int kW = 320;
constexpr int kH = 380;

}  // namespace

CPathDialog::CPathDialog(const std::wstring& title, const std::wstring& caption, const std::wstring& startFolder,
                         wxWindow* parent)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_caption(caption),
      m_start(startFolder)
{
}

CPathDialog::~CPathDialog() = default;

// Returns the nearest existing folder at or above the start folder, going no higher than the root:
// if "/home/x/old" is gone, "/home/x" is used. A start that is empty, relative or outside the root
// gives the root.
std::wstring CPathDialog::StartFolderFor(const std::wstring& startFolder, const std::wstring& root)
{
    const std::wstring top = Normalise(root.empty() ? L"/" : root);
    std::wstring p = Normalise(kvpath::MapWindowsPath(startFolder));
    if (p.empty() || p[0] != L'/' || !Inside(p, top))
        return top;
    while (!IsFolder(p) && p != top) {
        const std::size_t slash = p.rfind(L'/');
        // In "/home" the last slash is at 0 and the part before it is empty, so "/" is put in its
        // place.
        p = slash == 0 ? L"/" : p.substr(0, slash);
    }
    return p;
}

std::wstring CPathDialog::ItemPath(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<FolderData*>(m_tree->GetItemData(item)) : nullptr;
    return data ? data->path : std::wstring();
}

void CPathDialog::Fill(const wxTreeItemId& item)
{
    auto* data = dynamic_cast<FolderData*>(m_tree->GetItemData(item));
    if (!data || data->filled)
        return;
    data->filled = true;
    m_tree->DeleteChildren(item);
    for (const std::wstring& name : SubFolders(data->path)) {
        const std::wstring child = data->path == L"/" ? L"/" + name : data->path + L"/" + name;
        const wxTreeItemId c = m_tree->AppendItem(item, name, 0, 1, new FolderData(child));
        // Looks one level further down, so that a folder without visible sub-folders gets no
        // expand button.
        m_tree->SetItemHasChildren(c, !SubFolders(child).empty());
    }
    m_tree->SetItemHasChildren(item, m_tree->GetChildrenCount(item, false) > 0);
}

// Opens the tree along the path and returns the deepest item found. With "/home" as the top,
// "/home/a/b" leaves "a/b", so "a" is looked up first and then "b" below it. Hidden folders have
// no items, so the walk may stop at a parent.
wxTreeItemId CPathDialog::Reveal(const std::wstring& folder)
{
    wxTreeItemId item = m_tree->GetRootItem();
    const std::wstring top = Normalise(m_root);
    if (!Inside(folder, top) || folder == top)
        return item;
    std::wstring rest = folder.substr(top == L"/" ? 1 : top.size() + 1);
    while (!rest.empty() && item.IsOk()) {
        const std::size_t slash = rest.find(L'/');
        const std::wstring name = rest.substr(0, slash);
        rest = slash == std::wstring::npos ? std::wstring() : rest.substr(slash + 1);
        // The children looked through below do not exist until the item is filled.
        Fill(item);
        m_tree->Expand(item);
        wxTreeItemIdValue cookie;
        wxTreeItemId found;
        for (wxTreeItemId c = m_tree->GetFirstChild(item, cookie); c.IsOk(); c = m_tree->GetNextChild(item, cookie)) {
            if (m_tree->GetItemText(c).ToStdWstring() == name) {
                found = c;
                break;
            }
        }
        if (!found.IsOk())
            break;
        item = found;
    }
    return item;
}

bool CPathDialog::CreateDialog()
{
    if (m_created)
        return true;
    m_created = true;
    SetClientSize(kW, kH);
    SetBackgroundColour(ToWx(GetSysColour(SysColour::ButtonFace)));
    new wxStaticText(this, wxID_ANY, m_caption, wxPoint(10, 10), wxSize(kW - 20, 18));
    // From top to bottom: the tree ends at 32 + 268 = 300, the edit field takes 308 to 332 and the
    // buttons 344 to 370, out of 380.
    m_tree = new wxTreeCtrl(this, wxID_ANY, wxPoint(10, 32), wxSize(kW - 20, kH - 32 - 80),
                            wxTR_HAS_BUTTONS | wxTR_SINGLE | wxTR_LINES_AT_ROOT | wxBORDER_SUNKEN);
    auto* images = new wxImageList(16, 16, true);
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
    images->Add(wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_OTHER, wxSize(16, 16)));
    // The tree owns the list from here on. Image 0 is the closed folder, image 1 the open one for
    // a selected item.
    m_tree->AssignImageList(images);
    m_edit = new wxTextCtrl(this, wxID_ANY, wxString(), wxPoint(10, kH - 72), wxSize(kW - 20, 24));
    m_ok = new wxButton(this, IDOK, L"确定", wxPoint(kW - 170, kH - 36), wxSize(75, 26));
    new wxButton(this, IDCANCEL, L"取消", wxPoint(kW - 85, kH - 36), wxSize(75, 26));
    m_ok->SetDefault();
    SetEscapeId(IDCANCEL);
    SetAffirmativeId(IDOK);
    m_ok->Bind(wxEVT_BUTTON, &CPathDialog::OnOk, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& ev) {
        if (ev.GetId() == IDCANCEL)
            EndModal(IDCANCEL);
        else
            ev.Skip();
    });

    const std::wstring top = Normalise(m_root.empty() ? L"/" : m_root);
    m_root = top;
    const wxTreeItemId root = m_tree->AddRoot(top, 0, 1, new FolderData(top));
    m_tree->SetItemHasChildren(root, true);
    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDING, &CPathDialog::OnExpanding, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CPathDialog::OnSelChanged, this);
    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEditChanged(); });
    Fill(root);
    m_tree->Expand(root);
    const std::wstring start = StartFolderFor(m_start, top);
    const wxTreeItemId item = Reveal(start);
    m_tree->SelectItem(item);
    m_tree->EnsureVisible(item);
    // Has to follow SelectItem, whose event writes the item's path into the field. The start
    // folder may be a hidden one, for which the selected item is just a parent. ChangeValue sends
    // no text event, hence the direct call to OnEditChanged.
    m_edit->ChangeValue(start);
    OnEditChanged();
    CentreOnParent();
    return true;
}

void CPathDialog::OnExpanding(wxTreeEvent& ev) { Fill(ev.GetItem()); }

void CPathDialog::OnSelChanged(wxTreeEvent& ev)
{
    const std::wstring p = ItemPath(ev.GetItem());
    if (!p.empty()) {
        m_edit->ChangeValue(p);
        OnEditChanged();
    }
}

// A relative path or a folder that does not exist disables the OK button.
void CPathDialog::OnEditChanged()
{
    const std::wstring p = Normalise(m_edit->GetValue().ToStdWstring());
    m_ok->Enable(!p.empty() && p[0] == L'/' && IsFolder(p));
}

// Checks the folder again, as it may have vanished since the last edit. The event is not skipped,
// so on a failed check the dialog stays open.
void CPathDialog::OnOk(wxCommandEvent&)
{
    const std::wstring p = Normalise(m_edit->GetValue().ToStdWstring());
    if (p.empty() || p[0] != L'/' || !IsFolder(p))
        return;
    m_path = p;
    EndModal(IDOK);
}

int CPathDialog::DoModal()
{
    if (!CreateDialog())
        return IDCANCEL;
    return ShowModal() == IDOK ? IDOK : IDCANCEL;
}
