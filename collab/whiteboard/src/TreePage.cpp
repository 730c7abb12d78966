/*
 * Keeps a two-level tree with documents and the board root on top and their pages as children. The
 * image number tells the nodes apart: 0 is a document, 1 its page, 2 the board root and 3 a board
 * page. A child's data is its page number counted from 1, which leaves 0 free for ClickTarget to
 * mean no page.
 */
#include "whiteboard/TreePage.h"

#include <cwchar>

namespace {
std::wstring PageLabel(int number)
{
    wchar_t buf[32];
    std::swprintf(buf, 32, L"第%d页", number);
    return buf;
}
}  // namespace

int CTreePage::FindTopItem(std::uint32_t data) const
{
    for (std::size_t i = 0; i < m_top.size(); ++i)
        if (m_top[i].data == data)
            return static_cast<int>(i);
    return -1;
}

void CTreePage::AddBoardRoot()
{
    m_top.push_back({L"白板页面", 2, 0, false, {}});
}

void CTreePage::SetDocumentItem(std::uint32_t docId, const std::wstring& name)
{
    const int at = FindTopItem(docId);
    // Only a document item is renamed; a match of another kind, such as the board root with its
    // data of 0, leads to a new item.
    if (at >= 0 && m_top[at].image == 0)
        m_top[at].text = name;
    else
        m_top.push_back({name, 0, docId, false, {}});
}

void CTreePage::AddDocumentPageItem(std::uint32_t docId, const std::wstring& name, int index)
{
    if (FindTopItem(docId) < 0)
        SetDocumentItem(docId, name);
    const int at = FindTopItem(docId);
    if (at < 0)
        return;
    // Index 0 gets the label and data of page 1.
    m_top[at].children.push_back({PageLabel(index + 1), 1, static_cast<std::uint32_t>(index + 1), false, {}});
    m_top[at].expanded = true;
}

void CTreePage::AddBoardPageItem(int index)
{
    if (FindBoardRoot() < 0)
        AddBoardRoot();
    const int at = FindBoardRoot();
    m_top[at].children.push_back({PageLabel(index + 1), 3, static_cast<std::uint32_t>(index + 1), false, {}});
    m_top[at].expanded = true;
}

std::vector<std::uint32_t> CTreePage::GetDocumentPages(std::uint32_t docId) const
{
    std::vector<std::uint32_t> pages;
    const int at = FindTopItem(docId);
    if (at >= 0)
        for (const CTreeNode& c : m_top[at].children)
            pages.push_back(c.data);
    return pages;
}

std::uint32_t CTreePage::ClickTarget(int top, int child) const
{
    if (top < 0 || top >= static_cast<int>(m_top.size()))
        return 0;
    const CTreeNode& parent = m_top[top];
    if ((parent.image != 0 && parent.image != 2) || child < 0 || child >= static_cast<int>(parent.children.size()))
        return 0;
    return parent.children[child].data;
}
