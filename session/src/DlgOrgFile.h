#pragma once
// "发送办公文件": the modal collection of office files for the peer's
// office-file cabinet, with a note and an importance; Word documents can
// go through the seal tool first. On OK the opener sends each listed path.
//
// User-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OfficeFiles.h"
#include "skin/SkinDialog.h"

class CImageList;
class wxImageList;
class wxListCtrl;
class wxRadioButton;
class wxTextCtrl;

class CDlgOrgFile : public CSkinDialog {
public:
    enum : UINT {
        IDD = 29026,
        IDC_LIST = 1001,
        IDC_CHOOSE = 29010,
        IDC_NOTE = 29021,
        IDC_SEND = 7016,
        IDC_SEAL = 1005,
        IDC_ICON = 29019,
        IDC_NORMAL = 29023,
        IDC_IMPORTANT = 29024,
        IDC_VERY_IMPORTANT = 29025,
    };

    struct tagSetup {
        std::wstring initialPath;           // may be empty
        std::wstring programFolder;         // ends with '/'
        const CImageList* icons = nullptr;  // the host's small file icons
        std::function<int(const std::wstring& extension)> iconIndex;
    };
    CDlgOrgFile(wxWindow* parent, tagSetup setup);
    ~CDlgOrgFile() override;

    // After OK.
    const std::vector<std::wstring>& GetPaths() const { return m_paths; }
    const std::wstring& GetNote() const { return m_note; }
    std::uint8_t GetImportance() const { return m_importance; }

    // The user's actions.
    void AddFile(const std::wstring& path);
    void OnSend();
    void OnSeal();
    void CheckRadio(UINT id);
    const COfficeFileList& List() const { return m_list; }
    std::wstring SealProgram() const { return m_setup.programFolder + L"Docshot"; }
    bool IsSealToolPresent() const;
    void SetMessageBox(std::function<void(const std::wstring& text, const std::wstring& title)> box)
    {
        m_box = std::move(box);
    }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    void Box(const std::wstring& text, const std::wstring& title);
    void UpdateSeal();
    int RowIcon(const std::wstring& path);
    int SealRow() const;

    tagSetup m_setup;
    COfficeFileList m_list;
    wxListCtrl* m_listCtrl = nullptr;
    std::unique_ptr<wxImageList> m_images;
    wxTextCtrl* m_noteEdit = nullptr;
    std::vector<std::wstring> m_paths;
    std::wstring m_note;
    std::uint8_t m_importance = 0;
    std::function<void(const std::wstring&, const std::wstring&)> m_box;
};
