#pragma once
// The ask entries of a rich-edit control without a window: pieces of
// appended text with an ask type, a 32-bit parameter and numbered links
// (from 1). An answerable entry (ReplaceToLink) is open until it is ended;
// its links stay clickable until each is made plain. A link entry
// (AddLinkText) is never closed. A click on a link reports ask type x 10 +
// link index with the link's record.
//
// The model does not hold the text; it tells a sink (the control) where to
// insert text and which ranges become links or plain again, and keeps the
// positions of its entries. The sink's own edits are followed by the model;
// the control reports every other insertion or deletion of its text
// (OnInserted, OnDeleted), so that the positions stay right.
//
// A link word is looked for in its entry's text from the end, skipping words
// that are links already: an invitation ends with its answers, and a file
// name earlier in the text may hold the same word.
//
// Threads: the control's (the user-interface thread).
#include <cstdint>
#include <string>
#include <vector>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

// Masks and effects of a character format, as the callers pass them.
enum : UINT {
    CFM_BOLD = 0x00000001,
    CFM_ITALIC = 0x00000002,
    CFM_UNDERLINE = 0x00000004,
    CFM_STRIKEOUT = 0x00000008,
    CFM_COLOR = 0x40000000,
};
enum : UINT {
    CFE_BOLD = 0x0001,
    CFE_ITALIC = 0x0002,
    CFE_UNDERLINE = 0x0004,
    CFE_STRIKEOUT = 0x0008,
};

// The format of a piece of text: only the fields the mask names apply.
struct CRichFormat {
    UINT mask = 0;
    UINT effects = 0;
    COLORREF colour = 0;
    friend bool operator==(const CRichFormat&, const CRichFormat&) = default;
};

// A link's record, as a click hands it to the parent.
struct CAskLink {
    UINT askType = 0;
    UINT index = 0;
    UINT param = 0;
    std::wstring linkText;
};

class KVUIBASE_API IRichTextSink {
public:
    virtual ~IRichTextSink() = default;
    // Inserts text at the caret in the format and returns where it starts;
    // the caret ends after it.
    virtual long InsertText(const std::wstring& text, const CRichFormat& format) = 0;
    // [start, end) becomes link linkId / plain text in the format.
    virtual void MakeLink(long start, long end, long linkId) = 0;
    virtual void MakePlain(long start, long end, const CRichFormat& format) = 0;
    // [start, end) is replaced by plain text in the format.
    virtual void ReplaceText(long start, long end, const std::wstring& text, const CRichFormat& format) = 0;
};

class KVUIBASE_API CRichEditLinks {
public:
    explicit CRichEditLinks(IRichTextSink& sink) : m_sink(sink) {}

    // Without an open entry of that type and parameter, appends text at the
    // caret as a new one (in the format of mask, effects and colour);
    // either way, makes the word linkText of the entry link index.
    void ReplaceToLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text, const std::wstring& linkText,
                       UINT askType, UINT index, UINT param);
    // Turns link index of the open entry of that type and parameter into the
    // plain text given (the entry's format, or the colour when the mask
    // names it); with empty texts, ends the entry, whose remaining links go
    // plain too. Nothing without such an entry.
    void ReplaceToNoLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                         const std::wstring& linkText, UINT askType, UINT index, UINT param);
    // Appends text with one link that is never closed.
    void AddLinkText(UINT mask, UINT effects, COLORREF colour, const std::wstring& text, const std::wstring& linkText,
                     UINT askType, UINT index);
    // An open answerable entry of that type and parameter (0 matches any);
    // its first link's record in *record when not null.
    bool FindAsk(UINT askType, CAskLink* record, UINT param) const;

    // The record of a clickable link; null once it is plain, or unknown.
    const CAskLink* FindLink(long linkId) const;

    void OnInserted(long pos, long len);
    void OnDeleted(long pos, long len);
    // The control was emptied.
    void Reset();

    std::size_t EntryCount() const { return m_entries.size(); }

private:
    struct Link {
        long id = 0;
        CAskLink record;
        long start = 0;
        long end = 0;
        bool active = true;
    };
    struct Entry {
        UINT askType = 0;
        UINT param = 0;
        bool answerable = false;
        bool open = true;
        long start = 0;
        std::wstring text;
        CRichFormat format;
        std::vector<Link> links;
    };

    Entry* FindOpen(UINT askType, UINT param);
    Entry& Append(const std::wstring& text, const CRichFormat& format, UINT askType, UINT param, bool answerable);
    void AddLink(Entry& entry, const std::wstring& linkText, UINT index);
    void MakePlain(Entry& entry, Link& link, const std::wstring& text, const CRichFormat& format);

    IRichTextSink& m_sink;
    std::vector<Entry> m_entries;
    long m_nextId = 1;
};
