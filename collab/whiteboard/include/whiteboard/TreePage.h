#pragma once
// The nodes of the page tree: a root of blank pages, then one node per shared
// document with its pages. The tree window (elsewhere) shows them and
// reports clicks through ClickTarget. Engine thread.
#include <cstdint>
#include <string>
#include <vector>

#include "whiteboard/WBTypes.h"

struct CTreeNode {
    std::wstring text;
    int image = 0;           // 0 document, 1 document page, 2 blank-page root, 3 blank page
    std::uint32_t data = 0;  // docId, page number, or 0 for the root
    bool expanded = false;
    std::vector<CTreeNode> children;
};

class KVWB_API CTreePage {
public:
    // Index into Top() or -1.
    int FindTopItem(std::uint32_t data) const;
    int FindBoardRoot() const { return FindTopItem(0); }
    void AddBoardRoot();
    void SetDocumentItem(std::uint32_t docId, const std::wstring& name);
    void AddDocumentPageItem(std::uint32_t docId, const std::wstring& name, int index);
    void AddBoardPageItem(int index);
    std::vector<std::uint32_t> GetDocumentPages(std::uint32_t docId) const;
    void Clear() { m_top.clear(); }
    // The page number a click on that child of that top node goes to; 0
    // when the click goes nowhere.
    std::uint32_t ClickTarget(int top, int child) const;

    const std::vector<CTreeNode>& Top() const { return m_top; }

private:
    std::vector<CTreeNode> m_top;
};
