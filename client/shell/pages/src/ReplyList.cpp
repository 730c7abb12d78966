/*
 * Keeps reply texts in order together with one selected index, where -1 stands for no selection.
 * Labels count from 1, indices from 0.
 */
#include "shell/ReplyList.h"

std::vector<std::wstring> CReplyList::Labels() const
{
    std::vector<std::wstring> labels;
    labels.reserve(m_texts.size());
    for (std::size_t i = 0; i < m_texts.size(); ++i)
        labels.push_back(std::to_wstring(i + 1));
    return labels;
}

void CReplyList::Select(int index)
{
    // An index out of range clears the selection, so SelectedText and DeleteSelected need to test
    // only for a negative value.
    m_selection = index >= 0 && index < Count() ? index : -1;
}

bool CReplyList::SelectedText(std::wstring& text) const
{
    if (m_selection < 0)
        return false;
    text = m_texts[static_cast<std::size_t>(m_selection)];
    return true;
}

bool CReplyList::Add(const std::wstring& text)
{
    if (text.empty())
        return false;
    m_texts.push_back(text);
    m_selection = Count() - 1;
    return true;
}

bool CReplyList::DeleteSelected()
{
    if (m_selection < 0)
        return false;
    m_texts.erase(m_texts.begin() + m_selection);
    // Moves to the first reply, or to -1 when the last one has just gone.
    Select(0);
    return true;
}
