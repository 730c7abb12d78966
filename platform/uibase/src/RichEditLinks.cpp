/*
 * Keeps track of the clickable words in a rich edit control's text and of the questions they
 * answer. Append inserts a text through m_sink and records it as an entry; AddLink then turns
 * words of that entry into a link with its own id. ReplaceToNoLink makes links plain again and can
 * close the entry. Stored positions are control positions, so each insertion or deletion in the
 * control has to reach OnInserted or OnDeleted, or the links drift away from their words.
 */
#include "uibase/RichEditLinks.h"

CRichEditLinks::Entry* CRichEditLinks::FindOpen(UINT askType, UINT param)
{
    for (Entry& e : m_entries)
        if (e.answerable && e.open && e.askType == askType && e.param == param)
            return &e;
    return nullptr;
}

CRichEditLinks::Entry& CRichEditLinks::Append(const std::wstring& text, const CRichFormat& format, UINT askType,
                                              UINT param, bool answerable)
{
    // The caret may stand before older entries: they move first.
    const long start = m_sink.InsertText(text, format);
    // The shift must come before push_back: OnInserted moves entries that start at or after the
    // insertion point, so the new entry would be pushed past its own text.
    OnInserted(start, static_cast<long>(text.size()));
    Entry e;
    e.askType = askType;
    e.param = param;
    e.answerable = answerable;
    e.start = start;
    e.text = text;
    e.format = format;
    m_entries.push_back(std::move(e));
    return m_entries.back();
}

void CRichEditLinks::AddLink(Entry& entry, const std::wstring& linkText, UINT index)
{
    if (linkText.empty())
        return;
    // Searches backwards for the last occurrence that no link of this entry overlaps. With "yes no
    // yes" and two links on "yes", the first takes offset 7; the second finds 7 taken, sets from
    // to 9 and so reaches offset 0. If no free occurrence is left, no link is made.
    std::size_t from = entry.text.size();
    while (from >= linkText.size()) {
        const std::size_t at = entry.text.rfind(linkText, from - linkText.size());
        if (at == std::wstring::npos)
            return;
        const long start = entry.start + static_cast<long>(at);
        const long end = start + static_cast<long>(linkText.size());
        bool taken = false;
        // Ranges are half open, so links that merely touch do not overlap. Inactive links still
        // block their words.
        for (const Link& l : entry.links)
            if (start < l.end && l.start < end)
                taken = true;
        if (!taken) {
            Link link;
            link.id = m_nextId++;
            link.record = CAskLink{entry.askType, index, entry.param, linkText};
            link.start = start;
            link.end = end;
            m_sink.MakeLink(start, end, link.id);
            entry.links.push_back(std::move(link));
            return;
        }
        if (at == 0)
            return;
        from = at + linkText.size() - 1;
    }
}

void CRichEditLinks::MakePlain(Entry& entry, Link& link, const std::wstring& text, const CRichFormat& format)
{
    link.active = false;
    // Empty or unchanged text leaves the words in place and only takes the link look off them, so
    // no position moves.
    if (text.empty() || text == link.record.linkText) {
        m_sink.MakePlain(link.start, link.end, format);
        return;
    }
    const long oldLen = link.end - link.start;
    // Offset of the words within entry.text, taken before the shifts below alter link.start.
    const long at = link.start - entry.start;
    m_sink.ReplaceText(link.start, link.end, text, format);
    // The replacement is the control's own edit: move what follows.
    OnDeleted(link.start, oldLen);
    OnInserted(link.start, static_cast<long>(text.size()));
    link.end = link.start + static_cast<long>(text.size());
    if (at >= 0 && static_cast<std::size_t>(at) <= entry.text.size())
        entry.text.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(oldLen), text);
}

void CRichEditLinks::ReplaceToLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                   const std::wstring& linkText, UINT askType, UINT index, UINT param)
{
    // An open entry with the same askType and param is reused, and text is then not inserted
    // again; this is how one question collects several links. An index that the entry already has
    // is ignored.
    Entry* entry = FindOpen(askType, param);
    if (!entry) {
        if (text.empty())
            return;
        entry = &Append(text, CRichFormat{mask, effects, colour}, askType, param, true);
    }
    for (const Link& l : entry->links)
        if (l.record.index == index)
            return;
    AddLink(*entry, linkText, index);
}

void CRichEditLinks::ReplaceToNoLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                     const std::wstring& linkText, UINT askType, UINT index, UINT param)
{
    Entry* entry = FindOpen(askType, param);
    if (!entry)
        return;
    // The words go back to the entry's own format; only a colour given with CFM_COLOR overrides
    // it.
    CRichFormat plain = entry->format;
    if (mask & CFM_COLOR) {
        plain.mask |= CFM_COLOR;
        plain.colour = colour;
    }
    (void)effects;
    // With both strings empty the whole question is finished: its active links turn plain, and the
    // closed entry is no longer found by FindOpen or FindAsk.
    if (text.empty() && linkText.empty()) {
        for (Link& l : entry->links)
            if (l.active)
                MakePlain(*entry, l, std::wstring(), plain);
        entry->open = false;
        return;
    }
    for (Link& l : entry->links)
        if (l.record.index == index && l.active) {
            MakePlain(*entry, l, text, plain);
            return;
        }
}

void CRichEditLinks::AddLinkText(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                 const std::wstring& linkText, UINT askType, UINT index)
{
    if (text.empty())
        return;
    // Not answerable, so FindOpen and FindAsk pass over this entry, while FindLink still resolves
    // its link.
    Entry& entry = Append(text, CRichFormat{mask, effects, colour}, askType, 0, false);
    AddLink(entry, linkText, index);
}

bool CRichEditLinks::FindAsk(UINT askType, CAskLink* record, UINT param) const
{
    for (const Entry& e : m_entries) {
        // A param of 0 matches any entry of the type, and the oldest open one wins.
        if (!e.answerable || !e.open || e.askType != askType || (param != 0 && e.param != param))
            continue;
        if (record) {
            *record = e.links.empty() ? CAskLink{e.askType, 0, e.param, {}} : e.links.front().record;
        }
        return true;
    }
    return false;
}

const CAskLink* CRichEditLinks::FindLink(long linkId) const
{
    for (const Entry& e : m_entries)
        for (const Link& l : e.links)
            if (l.id == linkId)
                return l.active ? &l.record : nullptr;
    return nullptr;
}

void CRichEditLinks::OnInserted(long pos, long len)
{
    if (len <= 0)
        return;
    for (Entry& e : m_entries) {
        if (e.start >= pos)
            e.start += len;
        for (Link& l : e.links) {
            // For a link at 10 to 14, three characters inserted at 10 move it to 13 to 17, at 12
            // stretch it to 10 to 17, and at 14 leave it alone.
            if (l.start >= pos) {
                l.start += len;
                l.end += len;
            } else if (l.end > pos) {
                // Inserted inside a link: it grows with it.
                l.end += len;
            }
        }
    }
}

void CRichEditLinks::OnDeleted(long pos, long len)
{
    if (len <= 0)
        return;
    const long end = pos + len;
    // Positions behind the cut move back by len and those inside it fall to pos: with pos 5 and
    // len 4, 12 becomes 8 and 7 becomes 5.
    auto moved = [&](long p) { return p >= end ? p - len : (p > pos ? pos : p); };
    for (Entry& e : m_entries) {
        e.start = moved(e.start);
        for (Link& l : e.links) {
            // A link whose words were deleted cannot be clicked any more.
            if (l.start < end && pos < l.end && l.active)
                l.active = !(pos <= l.start && end >= l.end);
            // Moved only after the test above, which needs the old range. A partly deleted link
            // shrinks and stays active.
            l.start = moved(l.start);
            l.end = moved(l.end);
        }
    }
}

// m_nextId keeps counting, so an id from before the reset does not match a later link.
void CRichEditLinks::Reset() { m_entries.clear(); }
