#include "whiteboard/PageBarModel.h"

#include <algorithm>

std::wstring CPageBarModel::PageLabel(int number)
{
    return L"第" + std::to_wstring(number) + L"页";
}

std::wstring CPageBarModel::CountLabel() const
{
    return PageLabel(m_count);
}

void CPageBarModel::Sync(int n)
{
    if (n < 1)
        return;
    // Exactly one entry per page: after a smaller board the list offers no
    // page that does not exist.
    const int want = std::max(m_count, 1);
    if (static_cast<int>(m_entries.size()) > want)
        m_entries.resize(static_cast<std::size_t>(want));
    for (int k = static_cast<int>(m_entries.size()) + 1; k <= std::max(want, n); ++k)
        m_entries.push_back(PageLabel(k));
    m_selected = std::min(n, static_cast<int>(m_entries.size())) - 1;
}

void CPageBarModel::SetPageCount(int n)
{
    if (n < 1)
        return;
    m_count = n;
    m_current = m_count;
    Sync(m_count);
}

void CPageBarModel::SetCurrentPage(int n)
{
    m_current = std::clamp(n, 1, m_count);
    Sync(m_current);
}

WBPageCommand CPageBarModel::Add()
{
    ++m_count;
    m_current = m_count;
    Sync(m_current);
    return {1, m_count};
}

std::optional<WBPageCommand> CPageBarModel::First()
{
    m_current = 1;
    Sync(m_current);
    return WBPageCommand{2, 1};
}

std::optional<WBPageCommand> CPageBarModel::Last()
{
    m_current = m_count;
    Sync(m_current);
    return WBPageCommand{2, m_count};
}

std::optional<WBPageCommand> CPageBarModel::Previous()
{
    if (m_current < 2)
        return std::nullopt;
    --m_current;
    Sync(m_current);
    return WBPageCommand{2, m_current};
}

std::optional<WBPageCommand> CPageBarModel::Next()
{
    if (m_current >= m_count)
        return std::nullopt;
    ++m_current;
    Sync(m_current);
    return WBPageCommand{2, m_current};
}

std::optional<WBPageCommand> CPageBarModel::Select(int entry)
{
    const int page = entry + 1;
    if (entry < 0 || page > m_count || page == m_current)
        return std::nullopt;
    m_current = page;
    m_selected = entry;
    return WBPageCommand{2, page};
}
