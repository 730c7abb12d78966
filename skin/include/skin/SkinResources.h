#pragma once
// The painting resources every skinned window and control shares: six fonts,
// the colour table, the command images (three image lists with their maps
// from command id to image), the names of the resource map and one
// off-screen buffer. One instance per process (SkinResources()).
//
// Threads: user-interface thread only; nothing is locked.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <wx/dcmemory.h>

#include "skin/KVSkinExport.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class CTopLevelWindow;

// Mixes two colours channel by channel: a × (255 − w) / 255 + b × w / 255,
// each product divided separately.
KVSKIN_API COLORREF SkinBlend(COLORREF a, COLORREF b, int w);

// Command id of the library's check-mark image.
inline constexpr UINT ID_SKIN_CHECKMARK = 100;

class KVSKIN_API CSkinResources {
public:
    enum Font { FontNormal, FontBold, FontUnderline, FontCaption, FontItalic, FontBoldItalic, FontCount };

    CSkinResources();
    CSkinResources(const CSkinResources&) = delete;
    CSkinResources& operator=(const CSkinResources&) = delete;

    // Back to the state before any skin: names and image maps emptied, image
    // lists made anew with the check mark, colours from the system, fonts
    // re-created.
    void Reset();
    // Computes the derived colours from the six base colours; with custom
    // false the base colours are first read from the system.
    void Derive(bool custom);
    bool IsCustomColours() const { return m_custom; }

    // Colour keys match without regard to case; keys outside the table give
    // CLR_NONE and cannot be set.
    static bool IsColourKey(std::wstring_view key);
    COLORREF GetColour(std::wstring_view key) const;
    bool SetColour(std::wstring_view key, COLORREF value);

    const CFontSpec& GetFontSpec(Font font) const { return m_fontSpecs[font]; }
    const wxFont& GetFont(Font font) const;

    // A memory DC of at least width × height; the buffer only grows.
    wxMemoryDC& GetBuffer(int width, int height);
    CSize GetBufferSize() const { return m_bufferSize; }
    // Growth rule of the buffer, applied by GetBuffer.
    static CSize GrowBuffer(CSize current, int width, int height);

    // Tiles bitmap over rect, the first tile at (rect.left − dx, rect.top − dy).
    static bool DrawWatermark(wxDC* dc, const CRect* rect, const CBitmap* bitmap, int dx, int dy);

    // Image lists of 16, 32 and 48 pixels; other sizes give null.
    CImageList* GetImageList(int size);
    int ImageForID(UINT id, int size) const;
    void MapImage(UINT id, int index, int size);
    void AddIcon(UINT id, const wxImage& icon, int size);
    // The mapped image of that id, else the program's icon resource of that
    // id (which is then added); nothing when neither exists.
    std::optional<wxImage> GetIcon(UINT id, int size);
    // Makes the image of that id the window's small icon.
    void SetWindowIcon(UINT id, CTopLevelWindow* window);
    // Where GetIcon finds icon resources of the program (by id and size).
    using IconResourceProvider = std::function<std::optional<wxImage>(UINT id, int size)>;
    void SetIconResourceProvider(IconResourceProvider provider) { m_iconProvider = std::move(provider); }

    // The resource map: name (exact) → command id.
    void DefineName(const std::wstring& name, UINT id) { m_names[name] = id; }
    std::optional<UINT> LookupName(const std::wstring& name) const;

private:
    int ListIndex(int size) const;

    std::map<std::wstring, COLORREF> m_colours;  // lower-case keys of the table
    bool m_custom = false;
    CFontSpec m_fontSpecs[FontCount];
    mutable std::unique_ptr<wxFont> m_fonts[FontCount];
    std::unique_ptr<wxMemoryDC> m_buffer;
    std::unique_ptr<wxBitmap> m_bufferBitmap;
    CSize m_bufferSize;
    std::unique_ptr<CImageList> m_lists[3];
    std::map<UINT, int> m_imageMaps[3];
    std::map<std::wstring, UINT> m_names;
    IconResourceProvider m_iconProvider;
};

KVSKIN_API CSkinResources& SkinResources();

// The library's own 16-pixel check-mark image.
KVSKIN_API wxImage MakeCheckMarkImage();
