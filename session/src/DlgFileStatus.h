#pragma once
// The transfer status pane of the session window: one tab per running
// transfer (CDlgFileStatusMgr), each a row (CDlgFileStatus) with the file's
// icon and name, a progress bar, the bytes done, the speed and a stop
// button. The tabs carry the host's small file-type icons; the row shows
// the desktop's icon for the file's type.
//
// User-interface thread; the lock guards the rows for the window's timer.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "TransferRows.h"
#include "base/CritSec.h"
#include "ui/WinTypes.h"

class CButtonST;
class CImageList;
class CProgressCtrlX;
class wxImageList;
class wxNotebook;
class wxStaticBitmap;
class wxStaticText;

class CDlgFileStatus : public wxPanel {
public:
    enum : UINT {
        IDD = 1041,
        IDC_PROGRESS = 1042,
        IDC_STOP = 1043,
        IDC_BYTES = 1044,
        IDC_SPEED = 1045,
        IDC_TITLE = 1046,
        IDC_CAPTION = 1047,
        IDC_ICON = 29018,
    };
    // stop: the stop button, with isSend and the file name.
    CDlgFileStatus(wxWindow* parent, bool isSend, std::uint32_t key, const std::wstring& fileName, std::uint32_t total,
                   const std::wstring& programFolder, std::function<void(bool, const std::wstring&)> stop);

    void Update(std::uint32_t done, double rateKbps);
    std::uint32_t GetKey() const { return m_key; }
    bool IsSend() const { return m_isSend; }
    const std::wstring& GetFileName() const { return m_fileName; }
    std::wstring GetBytesText() const;
    std::wstring GetSpeedText() const;
    int GetPercent() const;
    void ClickStop();

private:
    void LayoutRow();

    std::uint32_t m_key;
    std::wstring m_fileName;
    std::uint32_t m_total;
    bool m_isSend;
    std::function<void(bool, const std::wstring&)> m_stop;
    wxStaticText* m_caption = nullptr;
    wxStaticText* m_title = nullptr;
    wxStaticText* m_bytes = nullptr;
    wxStaticText* m_speed = nullptr;
    wxStaticBitmap* m_icon = nullptr;
    CProgressCtrlX* m_progress = nullptr;
    CButtonST* m_stopButton = nullptr;
};

class CDlgFileStatusMgr : public wxPanel {
public:
    enum : UINT { IDD = 29013, IDC_TABS = 29015 };
    // fileIcons: the host's small file-type icons (may be null); iconIndex:
    // the host's index of a file name's icon in them. changed: the pane got
    // its first row or lost its last.
    CDlgFileStatusMgr(wxWindow* parent, const CImageList* fileIcons, std::function<int(const std::wstring&)> iconIndex,
                      std::wstring programFolder, std::function<void(bool isSend, const std::wstring& name)> stop,
                      std::function<void(bool hasRows)> changed);
    ~CDlgFileStatusMgr() override;

    void AddRow(bool isSend, std::uint32_t key, const std::wstring& fileName, std::uint32_t total);
    void RemoveRow(std::uint32_t key);
    void UpdateRow(std::uint32_t key, std::uint32_t done, double rateKbps);
    bool HasRows() const { return !m_order.Empty(); }

    // --- for the tests ---
    CDlgFileStatus* FindRow(std::uint32_t key);
    std::size_t TabCount() const;
    std::wstring TabText(std::size_t index) const;
    int TabImage(std::size_t index) const;
    int SelectedTab() const;

private:
    int TabIcon(const std::wstring& fileName);

    const CImageList* m_fileIcons;
    std::function<int(const std::wstring&)> m_iconIndex;
    std::wstring m_programFolder;
    std::function<void(bool, const std::wstring&)> m_stop;
    std::function<void(bool)> m_changed;
    wxNotebook* m_tabs = nullptr;
    std::unique_ptr<wxImageList> m_images;
    CCritSec m_lock;
    std::map<std::uint32_t, CDlgFileStatus*> m_rows;  // children of the tabs
    CTransferRows m_order;
};
