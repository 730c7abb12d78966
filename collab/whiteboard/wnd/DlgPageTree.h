#pragma once
// The page tree panel: the tree control CTreePageCtrl over the engine's
// node model (blank pages under their root, each shared document with its
// pages). A press on a page node goes to that page.
//
// User-interface thread.
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "whiteboard/TreePage.h"

class CWBCanvasWnd;

class CTreePageCtrl : public wxTreeCtrl {
public:
    enum : int { IDC_TREE = 9002 };
    CTreePageCtrl(wxWindow* parent, CWBCanvasWnd& board);
    // The nodes as the model holds them; each item's data is the node's.
    void Rebuild(const CTreePage& model);
    // The page command a press on item makes: (2, its data) under a
    // document or the blank-page root; 0 for none.
    std::uint32_t TargetOf(const wxTreeItemId& item) const;

private:
    void OnLeftDown(wxMouseEvent& ev);

    CWBCanvasWnd& m_board;
};

class CDlgPageTree : public wxPanel {
public:
    enum : int { IDD = 9016 };
    CDlgPageTree(wxWindow* parent, CWBCanvasWnd& board);
    void Rebuild(const CTreePage& model) { m_tree->Rebuild(model); }
    CTreePageCtrl* Tree() const { return m_tree; }

private:
    CTreePageCtrl* m_tree;
    wxImageList m_images;
};
