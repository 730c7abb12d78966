#pragma once
// One page of a property sheet. The sheet makes the page's window the first
// time the page is shown (OnInitDialog then runs) and asks it on the way
// through: OnSetActive when it comes up, OnKillActive before another page
// does, OnApply for "确定" and "应用(&A)", OnCancel for "取消".
//
// User-interface thread.
#include <string>

#include <wx/image.h>
#include <wx/panel.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

namespace TreePropSheet {
class CTreePropSheet;
}

class KVUIBASE_API CPropertyPage : public wxPanel {
public:
    // caption is the page's name in the tree; "A::B" puts page B below a node
    // A of the tree.
    CPropertyPage(UINT templateId, const std::wstring& caption, CSize size = CSize(360, 280));
    ~CPropertyPage() override;

    UINT GetTemplateId() const { return m_templateId; }
    const std::wstring& GetCaption() const { return m_caption; }
    void SetCaption(const std::wstring& caption) { m_caption = caption; }
    CSize GetPageSize() const { return m_size; }
    // The 16 x 16 picture the tree shows for the page when it shows pictures.
    void SetPageIcon(const wxImage& icon) { m_icon = icon; }
    const wxImage& GetPageIcon() const { return m_icon; }

    // Marks the page changed: the sheet's apply button comes on.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }
    TreePropSheet::CTreePropSheet* GetSheet() const { return m_sheet; }
    bool IsPageCreated() const { return m_created; }

    virtual bool OnInitDialog() { return true; }
    virtual bool OnSetActive() { return true; }
    // False keeps the page up (its checks failed).
    virtual bool OnKillActive() { return true; }
    // False keeps the sheet open on the page.
    virtual bool OnApply() { return true; }
    virtual void OnCancel() {}

private:
    friend class TreePropSheet::CTreePropSheet;
    bool CreatePage(wxWindow* area, TreePropSheet::CTreePropSheet* sheet);

    UINT m_templateId;
    std::wstring m_caption;
    CSize m_size;
    wxImage m_icon;
    bool m_modified = false;
    bool m_created = false;
    TreePropSheet::CTreePropSheet* m_sheet = nullptr;
};
