#pragma once
// The editor's table model: cells by their logical column (the sum of the
// column spans before them in their row), rows and columns inserted and
// deleted keeping spanning cells whole, merging, splitting, and removing
// columns in which no cell starts.
#include <cstddef>
#include <string>

#include "htmleditor/EditorNode.h"

class CEditorTableRow;
class CEditorTable;

// Spans read from a document are held to 1..1000; a wider one is a hostile
// or broken table, and the column arithmetic stays small.
inline constexpr int kMaxColumnSpan = 1000;
// No span grid of more cells than this is built: such a table is left as it is.
inline constexpr std::size_t kMaxSpanGridCells = 1000000;

class CEditorTableCell : public CEditorElement {
public:
    CEditorTableCell() = default;
    explicit CEditorTableCell(_xmlNode* node);
    bool IsValid() const override;

    int GetColSpan() const;
    bool SetColSpan(int span);
    int GetRowSpan() const;
    int GetCellIndex() const;
    std::wstring GetBgColor() const;
    bool SetBgColor(const std::wstring& colour);
    CEditorTableRow GetRow() const;
    CEditorTable GetTable() const;
    int GetRowIndex() const;
    int GetColumn() const;
    // Joins the next cell of the row into this one; false without one.
    bool MergeRight();
    bool Split();
};

class CEditorTableRow : public CEditorElement {
public:
    CEditorTableRow() = default;
    explicit CEditorTableRow(_xmlNode* node);
    bool IsValid() const override;

    int GetRowIndex() const;
    int GetCellCount() const;
    CEditorTableCell GetCell(int i) const;
    CEditorTableCell InsertCell(int i);
    bool DeleteCell(int i);
    // The cell starting at column; without exact the cell covering it.
    CEditorTableCell FindCell(int column, bool exact) const;
    CEditorTableCell InsertColumn(int column);
    bool DeleteColumn(int column);
    CEditorTable GetTable() const;
};

class CEditorTable : public CEditorElement {
public:
    CEditorTable() = default;
    explicit CEditorTable(_xmlNode* node);
    bool IsValid() const override;

    int GetRowCount() const;
    CEditorTableRow GetRow(int i) const;
    int GetColumnCount() const;
    CEditorTableCell GetCell(int row, int column, bool exact) const;

    std::wstring GetCellSpacing() const;
    bool SetCellSpacing(const std::wstring& v);
    std::wstring GetCellPadding() const;
    bool SetCellPadding(const std::wstring& v);
    std::wstring GetBorder() const;
    bool SetBorder(const std::wstring& v);
    std::wstring GetBorderColor() const;
    bool SetBorderColor(const std::wstring& v);
    std::wstring GetBgColor() const;
    bool SetBgColor(const std::wstring& v);
    // 0 all, 1 rows, 2 cols, 3 none.
    bool SetRules(int i);
    int GetRules() const;

    // cells < 0: as many as GetColumnCount.
    CEditorTableRow InsertRow(int index, int cells);
    bool DeleteRow(int i);
    bool InsertColumn(int column);
    bool DeleteColumn(int column);
    void CompactColumns();
};

// The HTML the editor pastes for a new table.
std::wstring NewTableHtml(unsigned rows, unsigned columns);
