#pragma once
// The picture list of the picture page: the pictures of a folder (the
// program's "pics" folder unless told otherwise), each row a thumbnail and
// the file name. The user adds a picture file (it is copied into the folder)
// and removes entries; every selection change is reported to the parent
// window with an EVT_PICTURELIST_SELECT command event whose client data is
// the selected CPictureEntry, or null when nothing is selected.
//
// User-interface thread.
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/vlbox.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

struct CPictureEntry {
    std::wstring fileName;  // name inside the folder
    std::wstring path;      // full path
    std::unique_ptr<CBitmap> picture;
};

// The selection notice; the event's id is the list's id.
wxDECLARE_EXPORTED_EVENT(KVUIBASE_API, EVT_PICTURELIST_SELECT, wxCommandEvent);

class KVUIBASE_API CListBoxST : public wxVListBox {
public:
    CListBoxST();
    CListBoxST(wxWindow* parent, UINT id, const CRect& rect);
    ~CListBoxST() override;
    bool Create(wxWindow* parent, UINT id, const CRect& rect);

    // Where the pictures live (ending with '/' or not); empty: "pics" below
    // the program's folder. Sets the row height for thumbSize pictures.
    void InitListBox(const std::wstring& folder = std::wstring(), int thumbSize = 32);
    // Empties the list and fills it with the pictures of the folder, in name
    // order; returns how many there are.
    int AddStringFromPictureList();
    // Asks for a picture file and adds it (AddPictureFile); false when the
    // user cancelled or the file is not a picture.
    bool OnPictureBrowser();
    // Copies a picture file into the folder (under a free name when one of
    // the same name is there with other content) and adds and selects its
    // entry; the index, or -1 when the file is not a picture or cannot be
    // copied. A file already in the folder is only added.
    int AddPictureFile(const std::wstring& path);
    // Takes the selected entry out of the list (the file stays in the
    // folder); nothing when none is selected.
    void DeleteStringFromPictureList();
    // Reports the current selection to the parent.
    void OnLbnSelchange();

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const CPictureEntry* GetEntry(int index) const;
    const std::wstring& GetFolder() const { return m_folder; }

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    int AddEntry(const std::wstring& fileName);

    std::wstring m_folder;
    int m_thumb = 32;
    std::vector<std::unique_ptr<CPictureEntry>> m_entries;
};
