/*
 * Loads up to two skin files and keeps what they define: window skins, menus, toolbars, watermarks
 * and strings here, colours, images and names in SkinResources(). Load parses both files first,
 * then tells the listeners that the old skin goes, resets, fills the tables section by section and
 * tells the listeners that the new one is in place. The getters hand out pointers to objects the
 * store owns, which Reset destroys. Listeners must therefore drop them in OnSkinUnloading and can
 * fetch new ones in OnSkinReloaded.
 */
#include "skin/SkinStore.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include <wx/filename.h>
#include <wx/log.h>

#include "skin/SkinMenuPainter.h"
#include "skin/SkinResources.h"
#include "skin/XMLElement.h"

namespace {

bool Contains(const std::wstring& s, const wchar_t* part) { return s.find(part) != std::wstring::npos; }

// Keeps the trailing slash, so a relative path can simply be appended: skins/a.xml gives skins/. A
// bare file name gives an empty string.
std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Reads an unsigned decimal number written alone (blanks around allowed).
bool ReadCode(const std::wstring& text, UINT& out)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    std::uint64_t v = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        v = v * 10 + static_cast<std::uint64_t>(text[i] - L'0');
        // Tested at each digit, so v is at most 0xFFFFFFFF before it is multiplied and cannot
        // overflow 64 bits. 4294967296 is refused.
        if (v > 0xFFFFFFFFu)
            return false;
        ++i;
        ++digits;
    }
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    // Refuses blank text and anything after the number, such as 12a, where i stops at 2 of 3. On
    // failure out is untouched.
    if (digits == 0 || i != text.size())
        return false;
    out = static_cast<UINT>(v);
    return true;
}

// Icons of an .ico file: the first icon's image nearest to size, at that size.
std::optional<wxImage> LoadIconImage(const std::wstring& path, int size)
{
    EnsureImageHandlers();
    const wxString file(NativePath(path));
    if (!wxFileName::FileExists(file))
        return std::nullopt;
    // Silences the messages of wxWidgets while images that may not load are tried.
    wxLogNull quiet;
    const int count = wxImage::GetImageCount(file, wxBITMAP_TYPE_ANY);
    std::optional<wxImage> best;
    // Tries index 0 even when no image was counted.
    for (int i = 0; i < std::max(1, count); ++i) {
        wxImage img;
        if (!img.LoadFile(file, wxBITMAP_TYPE_ANY, i) || !img.IsOk())
            continue;
        if (img.GetWidth() == size && img.GetHeight() == size)
            return img;
        // Only widths are compared, and a tie keeps the earlier image. For size 16, images of 24
        // and 32 are 8 and 16 away, so the first is taken and scaled down.
        if (!best || std::abs(img.GetWidth() - size) < std::abs(best->GetWidth() - size))
            best = img;
    }
    if (best)
        best->Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    return best;
}

}  // namespace

CSkinStore& SkinStore()
{
    static CSkinStore instance;
    return instance;
}

std::wstring CSkinStore::GetBaseFolder() const
{
    return m_baseFolder.empty() ? GetApplicationFolder() : m_baseFolder;
}

void CSkinStore::Log(const std::wstring& text) const
{
    if (m_log)
        m_log(text);
    else
        std::fprintf(stderr, "skin: %s\n", wxString(text).utf8_str().data());
}

// A listener is kept once however often it is added. The store does not own it, so it must be
// removed before it is destroyed.
void CSkinStore::AddListener(ISkinReloadListener* listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CSkinStore::RemoveListener(ISkinReloadListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// Empties the tables without telling anyone; Load and Clear notify the listeners first. The
// listener list and m_loaded are left alone.
void CSkinStore::Reset()
{
    // The painter holds a plain pointer to a bitmap in m_watermarks, so it is cleared before those
    // bitmaps go.
    SkinMenuPainter().SetBackground(nullptr);
    m_windowSkins.clear();
    m_menus.clear();
    m_toolBars.clear();
    m_watermarks.clear();
    m_strings.clear();
    SkinResources().Reset();
    m_dialogBack = GetSysColour(SysColour::ButtonFace);
    m_manifestType.clear();
    m_manifestName.clear();
}

void CSkinStore::Clear()
{
    // A copy, so that a listener may add or remove itself during the call.
    const auto listeners = m_listeners;
    for (auto* l : listeners)
        l->OnSkinUnloading();
    Reset();
    m_loaded = false;
}

// The second file is applied before the first, so where both define the same menu or string the
// first one wins. If a file fails while a skin is in use, nothing changes; with no skin loaded
// yet, a file that could be read is still applied. Two empty names put back the defaults.
bool CSkinStore::Load(const std::wstring& first, const std::wstring& second)
{
    struct Doc {
        std::wstring path;
        std::unique_ptr<CXMLElement> root;
    };
    const std::wstring base = GetBaseFolder();
    std::vector<Doc> docs;
    bool failed = false;
    // Both files are read before anything is reset, so that a broken file
    // cannot take a working skin away.
    for (const std::wstring* name : {&second, &first}) {
        if (name->empty())
            continue;
        Doc doc{base + *name, nullptr};
        std::wstring error;
        doc.root = CXMLElement::FromFile(doc.path, &error);
        if (doc.root && !doc.root->IsNamed(L"skin"))
            error = L"root element <" + doc.root->GetName() + L"> is not <skin>";
        else if (doc.root && doc.root->GetElementCount() == 0)
            error = L"root element <skin> has no children";
        if (!error.empty() || !doc.root) {
            Log(L"skin file \"" + doc.path + L"\" not loaded: " + error);
            failed = true;
            continue;
        }
        docs.push_back(std::move(doc));
    }
    if (failed && m_loaded) {
        Log(L"the skin loaded before stays in use");
        return true;
    }

    const auto listeners = m_listeners;
    for (auto* l : listeners)
        l->OnSkinUnloading();
    Reset();
    for (const Doc& doc : docs)
        LoadDocument(*doc.root, FolderOf(doc.path), doc.path);
    // Set after all documents, since either may supply or replace the menu background.
    SkinMenuPainter().SetBackground(GetWatermark(L"CCoolMenu"));
    if (!docs.empty())
        m_loaded = true;
    for (auto* l : listeners)
        l->OnSkinReloaded();
    return true;
}

// Sections are applied in file order and an unknown one is ignored. Ids are resolved as they are
// read, so the resourceMap has to stand before the sections that use its names. When a section
// fails, what was loaded so far stays.
void CSkinStore::LoadDocument(const CXMLElement& root, const std::wstring& folder, const std::wstring& file)
{
    for (const auto& child : root.GetElements()) {
        const CXMLElement& el = *child;
        bool ok = true;
        if (el.IsNamed(L"windowSkins"))
            ok = LoadWindowSkins(el, folder);
        else if (el.IsNamed(L"colourScheme") || el.IsNamed(L"colorScheme"))
            ok = LoadColourScheme(el);
        else if (el.IsNamed(L"watermarks"))
            ok = LoadWatermarks(el, folder);
        else if (el.IsNamed(L"menus"))
            ok = LoadMenus(el);
        else if (el.IsNamed(L"resourceMap"))
            ok = LoadResourceMap(el);
        else if (el.IsNamed(L"strings"))
            ok = LoadStrings(el);
        else if (el.IsNamed(L"commandImages"))
            ok = LoadCommandImages(el, folder);
        else if (el.IsNamed(L"toolbars"))
            ok = LoadToolbars(el);
        else if (el.IsNamed(L"manifest"))
            ok = LoadManifest(el);
        if (!ok) {
            Log(L"skin file \"" + file + L"\": section <" + el.GetName() + L"> failed; the rest of the file is skipped");
            return;
        }
    }
}

// A defined name wins; otherwise the leading number counts, so 12abc gives 12, unlike in ReadCode.
// Text with neither gives 0, which callers take as no id.
UINT CSkinStore::NameToID(const std::wstring& text) const
{
    if (auto id = SkinResources().LookupName(text))
        return *id;
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    std::uint64_t v = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        // Held at 0xFFFFFFFF on every step, so a long number cannot wrap around to a small id.
        v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(text[i] - L'0'), 0xFFFFFFFFu);
        ++i;
    }
    return static_cast<UINT>(v);
}

bool CSkinStore::LoadManifest(const CXMLElement& el)
{
    m_manifestType = XmlLower(el.GetAttributeValue(L"type"));
    m_manifestName = el.GetAttributeValue(L"name");
    return true;
}

bool CSkinStore::LoadResourceMap(const CXMLElement& el)
{
    for (const auto& c : el.GetElements()) {
        if (!c->IsNamed(L"command") && !c->IsNamed(L"control") && !c->IsNamed(L"resource"))
            continue;
        UINT code = 0;
        // A bad code ends the file, because later sections could refer to names that were not
        // defined. Names read before it stay.
        if (!ReadCode(c->GetAttributeValue(L"code"), code)) {
            Log(L"resource map: code \"" + c->GetAttributeValue(L"code") + L"\" of \"" + c->GetAttributeValue(L"id") +
                L"\" is not a number");
            return false;
        }
        SkinResources().DefineName(c->GetAttributeValue(L"id"), code);
    }
    return true;
}

// For the order system.base.highlight, system.margin, system.base.window, the derivation runs at
// the second entry. The third is still stored, but the derived colours keep the window colour that
// stood before.
bool CSkinStore::LoadColourScheme(const CXMLElement& el)
{
    CSkinResources& res = SkinResources();
    bool derived = false;
    bool systemSet = false;
    for (const auto& c : el.GetElements()) {
        if (!c->IsNamed(L"colour") && !c->IsNamed(L"color"))
            continue;
        const std::wstring name = XmlLower(c->GetAttributeValue(L"name"));
        if (!CSkinResources::IsColourKey(name))
            continue;
        const std::wstring value = c->GetAttributeValue(L"value");
        COLORREF colour;
        // An empty value stores CLR_NONE, which GetColour also returns for a missing key. A length
        // other than six is skipped.
        if (value.empty()) {
            colour = CLR_NONE;
        } else if (value.size() == 6) {
            auto parsed = ParseSkinColour(value);
            if (!parsed)
                continue;
            colour = *parsed;
        } else {
            continue;
        }
        const bool system = Contains(name, L"system.");
        // The derivation runs once, from the base colours as they stand when
        // the first derived key is met; that key then keeps its own value.
        if (system && !Contains(name, L".base.") && !derived) {
            res.Derive(true);
            derived = true;
        }
        res.SetColour(name, colour);
        if (name == L"dialog.back")
            m_dialogBack = colour;
        if (system && colour != CLR_NONE)
            systemSet = true;
    }
    // No derived system key was met, so the dependent colours are computed now. After an earlier
    // derivation this would overwrite the values the skin set itself.
    if (!derived && systemSet)
        res.Derive(true);
    return true;
}

bool CSkinStore::LoadStrings(const CXMLElement& el)
{
    for (const auto& c : el.GetElements()) {
        if (c->IsNamed(L"string")) {
            const UINT id = NameToID(c->GetAttributeValue(L"id"));
            if (id == 0)
                continue;
            std::wstring value = c->GetAttributeValue(L"value");
            // Turns the two characters backslash and n into a line break. The replacement holds no
            // backslash, so the search comes to an end.
            for (size_t at; (at = value.find(L"\\n")) != std::wstring::npos;)
                value.replace(at, 2, L"\n");
            m_strings[id] = value;
        } else if (c->IsNamed(L"tip")) {
            const UINT id = NameToID(c->GetAttributeValue(L"id"));
            if (id == 0)
                continue;
            // Message and tip share one string, parted by a line break. Without a tip there is no
            // break.
            std::wstring text = c->GetAttributeValue(L"message");
            const std::wstring tip = c->GetAttributeValue(L"tip");
            if (!tip.empty())
                text += L"\n" + tip;
            m_strings[id] = text;
        }
    }
    return true;
}

void CSkinStore::FillMenu(CMenu& menu, const CXMLElement& el)
{
    auto mnemonic = [](std::wstring text) {
        // Only the first underscore marks the mnemonic, so Save _As becomes Save &As; later ones
        // stay as text.
        const size_t at = text.find(L'_');
        if (at != std::wstring::npos)
            text[at] = L'&';
        return text;
    };
    for (const auto& c : el.GetElements()) {
        if (c->IsNamed(L"item")) {
            const UINT id = NameToID(c->GetAttributeValue(L"id"));
            if (id == 0)
                continue;
            std::wstring text = mnemonic(c->GetAttributeValue(L"text"));
            const std::wstring shortcut = c->GetAttributeValue(L"shortcut");
            // The menu painter splits the text at this tab to align the shortcut on the right.
            if (!shortcut.empty())
                text += L"\t" + shortcut;
            menu.AppendString(id, text);
        } else if (c->IsNamed(L"menu")) {
            auto sub = std::make_unique<CMenu>();
            // The submenu is filled before it is moved, because ownership then passes to the
            // parent menu.
            FillMenu(*sub, *c);
            menu.AppendPopup(mnemonic(c->GetAttributeValue(L"text")), std::move(sub));
        } else if (c->IsNamed(L"separator")) {
            menu.AppendSeparator();
        }
    }
}

bool CSkinStore::LoadMenus(const CXMLElement& el)
{
    for (const auto& c : el.GetElements()) {
        if (!c->IsNamed(L"menu"))
            continue;
        const std::wstring name = c->GetAttributeValue(L"name");
        // GetMenu finds menus by name only, so an unnamed one is an error that ends the file.
        if (name.empty()) {
            Log(L"menus: a menu without a name");
            return false;
        }
        m_menus.erase(name);
        // Anything but the exact word bar makes a popup.
        auto menu = std::make_unique<CMenu>(c->GetAttributeValue(L"type", L"popup") == L"bar");
        FillMenu(*menu, *c);
        m_menus[name] = std::move(menu);
    }
    return true;
}

bool CSkinStore::LoadCommandImages(const CXMLElement& el, const std::wstring& folder)
{
    CSkinResources& res = SkinResources();
    for (const auto& c : el.GetElements()) {
        if (c->IsNamed(L"icon")) {
            const UINT id = NameToID(c->GetAttributeValue(L"id"));
            if (id == 0)
                continue;
            const std::wstring path = folder + c->GetAttributeValue(L"path");
            const std::wstring types = c->GetAttributeValue(L"types", L"16");
            size_t pos = 0;
            // For 16,32 the first round takes 16 and moves pos to 3, the second takes 32 and finds
            // no comma. Blanks are not trimmed, and an unknown size or an unreadable icon ends the
            // list; sizes added before stay.
            while (pos <= types.size()) {
                const size_t comma = types.find(L',', pos);
                const std::wstring token = types.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
                const int size = token == L"16" ? 16 : token == L"32" ? 32 : 0;
                if (size == 0)
                    break;
                auto icon = LoadIconImage(path, size);
                if (!icon)
                    break;
                res.AddIcon(id, *icon, size);
                if (comma == std::wstring::npos)
                    break;
                pos = comma + 1;
            }
        } else if (c->IsNamed(L"bitmap")) {
            auto mask = ParseSkinColour(c->GetAttributeValue(L"mask", L"00FF00"));
            if (!mask)
                continue;
            auto bmp = CBitmap::FromFile(folder + c->GetAttributeValue(L"path"));
            if (!bmp)
                continue;
            const std::wstring types = c->GetAttributeValue(L"types", L"16");
            // One size per strip, not a list. Refusing other values here also means that
            // GetImageList below finds a list.
            const int size = types == L"16" ? 16 : types == L"32" ? 32 : types == L"48" ? 48 : 0;
            if (size == 0)
                continue;
            const int first = res.GetImageList(size)->AddStrip(bmp->Image(), *mask);
            if (first < 0)
                continue;
            // Starts at -1 so that the first image without an index gets 0. With first = 5, two
            // plain images map to 5 and 6, one with index 4 maps to 9, and the next plain one to
            // 10.
            int position = -1;
            for (const auto& img : c->GetElements()) {
                if (!img->IsNamed(L"image"))
                    continue;
                if (img->HasAttribute(L"index")) {
                    UINT index = 0;
                    if (!ReadCode(img->GetAttributeValue(L"index"), index))
                        continue;
                    position = static_cast<int>(index);
                } else {
                    ++position;
                }
                if (const UINT id = NameToID(img->GetAttributeValue(L"id")))
                    res.MapImage(id, first + position, size);
                // id1 to id9 give the same picture to more commands; the first missing or unknown
                // one ends the run.
                for (int k = 1; k <= 9; ++k) {
                    const UINT id = NameToID(img->GetAttributeValue(L"id" + std::to_wstring(k)));
                    if (id == 0)
                        break;
                    res.MapImage(id, first + position, size);
                }
            }
        }
    }
    return true;
}

bool CSkinStore::LoadToolbars(const CXMLElement& el)
{
    for (const auto& c : el.GetElements()) {
        if (!c->IsNamed(L"toolbar"))
            continue;
        auto bar = std::make_unique<CCoolBarCtrl>();
        bar->SetAlignVert(c->GetAttributeValue(L"align", L"false") == L"true");
        const bool textBelow = c->GetAttributeValue(L"itemalign", L"false") == L"true";
        // Text that does not start with a number gives 0.
        const int imageSize = static_cast<int>(std::wcstol(c->GetAttributeValue(L"types", L"16").c_str(), nullptr, 10));
        for (const auto& b : c->GetElements()) {
            if (b->IsNamed(L"button")) {
                const UINT id = NameToID(b->GetAttributeValue(L"id"));
                // 0 is the id of the separators added below, so no button may use it.
                if (id == 0)
                    continue;
                CCoolBarItem* item = bar->Add(id, imageSize, b->GetAttributeValue(L"text").c_str());
                if (textBelow)
                    item->SetItemAlign(true);
                std::wstring colour = b->GetAttributeValue(L"colour");
                if (colour.empty())
                    colour = b->GetAttributeValue(L"color");
                if (auto parsed = ParseSkinColour(colour))
                    item->SetTextColour(*parsed);
                const std::wstring tip = b->GetAttributeValue(L"tip");
                if (!tip.empty())
                    item->SetTip(tip.c_str());
                if (b->GetAttributeValue(L"visible", L"true") == L"false")
                    item->Show(false);
            } else if (b->IsNamed(L"separator")) {
                bar->Add(0, imageSize);
            } else if (b->IsNamed(L"rightalign")) {
                bar->Add(ID_RIGHTALIGN, imageSize);
            }
        }
        // Stored only when complete; a bar of the same name is replaced.
        m_toolBars[c->GetAttributeValue(L"name")] = std::move(bar);
    }
    return true;
}

bool CSkinStore::LoadWatermarks(const CXMLElement& el, const std::wstring& folder)
{
    for (const auto& c : el.GetElements()) {
        if (!c->IsNamed(L"watermark"))
            continue;
        const std::wstring target = c->GetAttributeValue(L"target");
        const std::wstring path = c->GetAttributeValue(L"path");
        if (target.empty() || path.empty())
            continue;
        // The old bitmap goes even if the new file cannot be read, so that target then has no
        // watermark.
        m_watermarks.erase(target);
        if (auto bmp = CBitmap::FromFile(folder + path))
            m_watermarks[target] = std::move(bmp);
    }
    return true;
}

bool CSkinStore::LoadWindowSkins(const CXMLElement& el, const std::wstring& folder)
{
    for (const auto& c : el.GetElements()) {
        if (!c->IsNamed(L"windowSkin"))
            continue;
        auto skin = std::make_unique<CWindowSkin>();
        // New skins go to the front and FindWindowSkin takes the first match, so the later
        // definition wins. One that fails to parse is dropped without stopping the rest.
        if (skin->Parse(*c, folder))
            m_windowSkins.insert(m_windowSkins.begin(), std::move(skin));
    }
    return true;
}

CWindowSkin* CSkinStore::FindWindowSkin(const std::wstring& name) const
{
    for (const auto& s : m_windowSkins) {
        if (s->Serves(name))
            return s.get();
    }
    return nullptr;
}

CMenu* CSkinStore::GetMenu(const std::wstring& name) const
{
    auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second.get();
}

CCoolBarCtrl* CSkinStore::GetToolBar(const std::wstring& name) const
{
    auto it = m_toolBars.find(name);
    return it == m_toolBars.end() ? nullptr : it->second.get();
}

CBitmap* CSkinStore::GetWatermark(const std::wstring& name) const
{
    auto it = m_watermarks.find(name);
    return it == m_watermarks.end() ? nullptr : it->second.get();
}

// Compares addresses, not pixels. Null is not found, since only loaded bitmaps are stored.
bool CSkinStore::OwnsBitmap(const CBitmap* bitmap) const
{
    for (const auto& [name, bmp] : m_watermarks) {
        if (bmp.get() == bitmap)
            return true;
    }
    return false;
}

namespace {

// Searches the tree depth first by address, so a submenu at any depth counts as held.
bool MenuHolds(const CMenu& tree, const CMenu* menu)
{
    if (&tree == menu)
        return true;
    for (int pos = 0; pos < tree.GetMenuItemCount(); ++pos) {
        if (const CMenu* sub = tree.GetSubMenu(pos); sub && MenuHolds(*sub, menu))
            return true;
    }
    return false;
}

}  // namespace

bool CSkinStore::OwnsMenu(const CMenu* menu) const
{
    for (const auto& [name, tree] : m_menus) {
        if (MenuHolds(*tree, menu))
            return true;
    }
    return false;
}

// Returns a copy; empty text also stands for an unknown id.
std::wstring CSkinStore::GetString(UINT id) const
{
    auto it = m_strings.find(id);
    return it == m_strings.end() ? std::wstring() : it->second;
}
