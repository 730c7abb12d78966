#pragma once
// The one loaded skin of the process: window skins, menus, tool bar
// templates, watermarks, strings and the dialog colour, filled from skin
// files by Load. Everything it hands out stays its own and is replaced by the
// next Load; windows fetch again after a reload (skinned dialogs are told).
//
// Threads: user-interface thread only; nothing is locked.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skin/CoolBarCtrl.h"
#include "skin/KVSkinExport.h"
#include "skin/SkinReloadListener.h"
#include "skin/WindowSkin.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"

class CXMLElement;

class KVSKIN_API CSkinStore {
public:
    CSkinStore() = default;
    CSkinStore(const CSkinStore&) = delete;
    CSkinStore& operator=(const CSkinStore&) = delete;

    // Loads second, then first (both relative to the application folder;
    // empty names are skipped). When a file cannot be read while a skin is
    // loaded, that skin stays whole. Returns true in every case.
    bool Load(const std::wstring& first, const std::wstring& second);
    // Destroys everything (UnInitSkin).
    void Clear();
    // True once some skin content was loaded.
    bool HasSkin() const { return m_loaded; }

    // Folder that skin file names are relative to; the program's folder
    // unless set (tools and tests).
    void SetBaseFolder(const std::wstring& folder) { m_baseFolder = folder; }
    std::wstring GetBaseFolder() const;

    UINT NameToID(const std::wstring& text) const;

    CWindowSkin* FindWindowSkin(const std::wstring& name) const;
    CMenu* GetMenu(const std::wstring& name) const;
    CCoolBarCtrl* GetToolBar(const std::wstring& name) const;
    CBitmap* GetWatermark(const std::wstring& name) const;
    // Whether the bitmap is one of the store's watermarks (a bar never
    // deletes those).
    bool OwnsBitmap(const CBitmap* bitmap) const;
    // Whether the menu is one of the store's menus or their submenus.
    bool OwnsMenu(const CMenu* menu) const;
    std::wstring GetString(UINT id) const;
    COLORREF GetDialogBkColour() const { return m_dialogBack; }
    std::size_t GetWindowSkinCount() const { return m_windowSkins.size(); }

    void AddListener(ISkinReloadListener* listener);
    void RemoveListener(ISkinReloadListener* listener);

    // Where failures of skin files are reported (default: standard error).
    using LogSink = std::function<void(const std::wstring&)>;
    void SetLogSink(LogSink sink) { m_log = std::move(sink); }

private:
    void Reset();
    void LoadDocument(const CXMLElement& root, const std::wstring& skinFolder, const std::wstring& file);
    bool LoadWindowSkins(const CXMLElement& el, const std::wstring& folder);
    bool LoadColourScheme(const CXMLElement& el);
    bool LoadWatermarks(const CXMLElement& el, const std::wstring& folder);
    bool LoadMenus(const CXMLElement& el);
    void FillMenu(CMenu& menu, const CXMLElement& el);
    bool LoadResourceMap(const CXMLElement& el);
    bool LoadStrings(const CXMLElement& el);
    bool LoadCommandImages(const CXMLElement& el, const std::wstring& folder);
    bool LoadToolbars(const CXMLElement& el);
    bool LoadManifest(const CXMLElement& el);
    void Log(const std::wstring& text) const;

    bool m_loaded = false;
    std::wstring m_baseFolder;
    std::vector<std::unique_ptr<CWindowSkin>> m_windowSkins;  // most recent first
    std::map<std::wstring, std::unique_ptr<CMenu>> m_menus;
    std::map<std::wstring, std::unique_ptr<CCoolBarCtrl>> m_toolBars;
    std::map<std::wstring, std::unique_ptr<CBitmap>> m_watermarks;
    std::map<UINT, std::wstring> m_strings;
    COLORREF m_dialogBack = GetSysColour(SysColour::ButtonFace);
    std::wstring m_manifestType;
    std::wstring m_manifestName;
    std::vector<ISkinReloadListener*> m_listeners;
    LogSink m_log;
};

KVSKIN_API CSkinStore& SkinStore();
