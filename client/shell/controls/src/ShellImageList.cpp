/*
 * Turns keys into indices of two image lists and asks the icon source only when the cache has no
 * answer. GetIconIndex and GetFolderIconIndex look in m_cache first; on a miss Fetch gets the
 * pictures and AddIconPair stores them with their indices. A failure is cached as -1 too, so that
 * key is not tried again until Reset or until a new pair is added under it.
 */
#include "shell/ShellImageList.h"

#include <wx/artprov.h>
#include <wx/mimetype.h>

#include "base/Paths.h"
#include "paths/WinPath.h"

namespace {

std::optional<wxImage> FromArt(const wxString& id, int size)
{
    const wxBitmap bmp = wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(size, size));
    if (!bmp.IsOk())
        return std::nullopt;
    wxImage img = bmp.ConvertToImage();
    // The theme may answer with another size, while the caller's list is made for squares of
    // exactly this one.
    if (img.GetWidth() != size || img.GetHeight() != size)
        img.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return img;
}

}  // namespace

CShellImageList::CShellImageList(bool small, bool large)
    : m_wantSmall(small), m_wantLarge(large), m_source(&CShellImageList::ThemeIcon)
{
    Reset();
}

CShellImageList::~CShellImageList() = default;

// Makes new list objects, so pointers taken from GetSmallList or GetLargeList and indices handed
// out earlier must not be used afterwards.
void CShellImageList::Reset()
{
    m_small = m_wantSmall ? std::make_unique<CImageList>(16) : nullptr;
    m_large = m_wantLarge ? std::make_unique<CImageList>(32) : nullptr;
    m_cache.clear();
}

std::optional<wxImage> CShellImageList::ThemeIcon(const std::wstring& key, bool folder, bool open, int size)
{
    if (!IsGuiRunning())
        return std::nullopt;
    if (folder)
        return FromArt(open ? wxART_FOLDER_OPEN : wxART_FOLDER, size);
    // "a.tar.gz" gives "gz"; a key without a dot, such as "txt", is taken as the extension itself.
    const std::size_t dot = key.rfind(L'.');
    const wxString ext = dot == std::wstring::npos ? wxString(key) : wxString(key.substr(dot + 1));
    // The manager hands over a new object that the caller must delete, or null for an unknown
    // extension.
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(ext));
    wxString mime;
    if (type && type->GetMimeType(&mime) && !mime.empty()) {
        // Icon themes name MIME icons "type-subtype", with "type-x-generic"
        // for the family.
        wxString name = mime;
        name.Replace("/", "-");
        // From the exact name to the general one: "text/plain" is tried as "text-plain", then as
        // "text-x-generic", and last comes the plain file icon.
        if (auto img = FromArt(name, size))
            return img;
        if (auto img = FromArt(mime.BeforeFirst('/') + "-x-generic", size))
            return img;
    }
    return FromArt(wxART_NORMAL_FILE, size);
}

int CShellImageList::AddTo(CImageList* list, const std::optional<wxImage>& img)
{
    // A list that was not asked for and a picture that is missing both end as -1, so callers need
    // not tell them apart.
    if (!list || !img || !img->IsOk())
        return -1;
    return list->Add(*img);
}

CShellImageList::IndexPair CShellImageList::AddIconPair(const std::optional<wxImage>& small,
                                                        const std::optional<wxImage>& large, const std::wstring& key)
{
    const IndexPair pair(AddTo(m_small.get(), small), AddTo(m_large.get(), large));
    // An existing key is overwritten, but its earlier pictures are not taken out of the lists.
    m_cache[key] = pair;
    return pair;
}

CShellImageList::IndexPair CShellImageList::Fetch(const std::wstring& key, bool folder, bool open)
{
    std::optional<wxImage> small, large;
    if (m_source) {
        // A size without a list is not looked up, which saves the theme search.
        if (m_small)
            small = m_source(key, folder, open, 16);
        if (m_large)
            large = m_source(key, folder, open, 32);
    }
    return AddIconPair(small, large, folder ? std::wstring(kFolderKey) : key);
}

int CShellImageList::GetIconIndex(const std::wstring& key, bool large)
{
    auto it = m_cache.find(key);
    const IndexPair pair = it != m_cache.end() ? it->second : Fetch(key, false, false);
    return large ? pair.second : pair.first;
}

int CShellImageList::GetFolderIconIndex(bool open, bool large)
{
    auto it = m_cache.find(kFolderKey);
    const IndexPair pair = it != m_cache.end() ? it->second : Fetch(kFolderKey, true, open);
    return large ? pair.second : pair.first;
}

CShellImageList::IndexPair CShellImageList::AddBitmapPair(const std::wstring& key, UINT smallResource,
                                                          UINT largeResource)
{
    auto load = [this](UINT id) -> std::optional<wxImage> {
        if (id == 0 || !m_resources)
            return std::nullopt;
        return m_resources(id);
    };
    auto add = [](CImageList* list, const std::optional<wxImage>& img) {
        if (!list || !img || !img->IsOk())
            return -1;
        return list->AddStrip(*img, RGB(255, 255, 255));
    };
    // Each half stands alone: if just one picture loads, the pair is still cached, with -1 for the
    // other.
    const IndexPair pair(add(m_small.get(), load(smallResource)), add(m_large.get(), load(largeResource)));
    // Bitmaps that cannot be loaded change nothing, not even the cache.
    if (pair.first >= 0 || pair.second >= 0)
        m_cache[key] = pair;
    return pair;
}

void CShellImageList::AddBitmapFile(const std::wstring& path)
{
    if (!m_small)
        return;
    std::unique_ptr<CBitmap> bmp = CBitmap::FromFile(kvpath::ResolvePath(GetAplicationPath(), path));
    // A file that cannot be loaded leaves the list as it was, and the caller is not told.
    if (bmp)
        m_small->AddStrip(bmp->Image(), RGB(255, 0, 255));
}
