#pragma once
// The cache of file-type icons the session manager and the file lists show:
// a 16 x 16 and a 32 x 32 image list, and a map from a key (a file name, an
// extension or a caller's own name) to the pair of indices. The icon of a
// name comes from the desktop's icon theme by the name's MIME type, without
// touching the disk.
//
// User-interface thread; not locked.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <wx/image.h>

#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class CShellImageList {
public:
    using IndexPair = std::pair<int, int>;  // small, large; -1 when not in that list
    static constexpr const wchar_t* kFolderKey = L":\\FOLDER\\:";

    CShellImageList(bool small, bool large);
    virtual ~CShellImageList();

    void Reset();
    int GetIconIndex(const std::wstring& key, bool large);
    int GetFolderIconIndex(bool open, bool large);
    IndexPair AddIconPair(const std::optional<wxImage>& small, const std::optional<wxImage>& large,
                          const std::wstring& key);
    // Bitmaps of the program named by id, white as their transparent colour
    // (0: none); the pictures come from the resource provider.
    IndexPair AddBitmapPair(const std::wstring& key, UINT smallResource, UINT largeResource);
    // Appends the bitmap file's squares to the small list, magenta as the
    // transparent colour; not cached. A relative path is taken below the
    // program's folder.
    void AddBitmapFile(const std::wstring& path);

    CImageList* GetSmallList() const { return m_small.get(); }
    CImageList* GetLargeList() const { return m_large.get(); }

    using ResourceProvider = std::function<std::optional<wxImage>(UINT id)>;
    void SetResourceProvider(ResourceProvider provider) { m_resources = std::move(provider); }
    // Where the icons of a key come from; the theme lookup by default.
    using IconSource = std::function<std::optional<wxImage>(const std::wstring& key, bool folder, bool open, int size)>;
    void SetIconSource(IconSource source) { m_source = std::move(source); }
    // The icon theme's picture for a file name (by its MIME type) or a folder.
    static std::optional<wxImage> ThemeIcon(const std::wstring& key, bool folder, bool open, int size);

private:
    int AddTo(CImageList* list, const std::optional<wxImage>& img);
    IndexPair Fetch(const std::wstring& key, bool folder, bool open);

    bool m_wantSmall;
    bool m_wantLarge;
    std::unique_ptr<CImageList> m_small;
    std::unique_ptr<CImageList> m_large;
    std::map<std::wstring, IndexPair> m_cache;
    ResourceProvider m_resources;
    IconSource m_source;
};
