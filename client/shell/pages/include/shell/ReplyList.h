#pragma once
// One list of the reply settings page: the texts in file order, the
// selection of its drop-down list, and the numbers "1" … n the drop-down
// list shows in place of the texts.
//
// Threads: user-interface thread.
#include <string>
#include <vector>

class CReplyList {
public:
    CReplyList() = default;
    explicit CReplyList(std::vector<std::wstring> texts) : m_texts(std::move(texts)) {}

    const std::vector<std::wstring>& Texts() const { return m_texts; }
    int Count() const { return static_cast<int>(m_texts.size()); }
    // The entries of the drop-down list.
    std::vector<std::wstring> Labels() const;

    // -1 when nothing is selected.
    int Selection() const { return m_selection; }
    // An index outside the list clears the selection.
    void Select(int index);
    // The selected text; false with no selection (the edit keeps its text).
    bool SelectedText(std::wstring& text) const;

    // Appends the text and selects it; false for an empty text.
    bool Add(const std::wstring& text);
    // Removes the selected text and selects the first (nothing when the list
    // is now empty); false with no selection.
    bool DeleteSelected();

private:
    std::vector<std::wstring> m_texts;
    int m_selection = -1;
};
