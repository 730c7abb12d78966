/*
 * Edits HTML tables in place on a libxml2 tree through light cell, row and table handles that hold
 * a node pointer and look the rest up on each call. An invalid handle makes edits fail and lookups
 * return an empty, zero or -1 result, so calls can be chained without a test after each one. A
 * column position is the sum of the colspans to its left in the same row; rowspans are not counted
 * in it. Table-wide column edits run the row version on each row, while merging cells and deleting
 * a row finish with CompactColumns, which drops columns no cell starts in.
 */
#include "htmleditor/EditorTable.h"

#include <algorithm>
#include <vector>

#include <libxml/tree.h>

#include "htmleditor/EditorText.h"

namespace {

bool IsCellNode(const xmlNode* n)
{
    const std::string name = LowerName(n);
    return IsElement(n) && (name == "td" || name == "th");
}

// Returns a copied list, so callers may insert or remove cells while they walk it. A null row
// gives an empty list.
std::vector<xmlNode*> CellsOf(const xmlNode* row)
{
    std::vector<xmlNode*> cells;
    for (xmlNode* c = row ? row->children : nullptr; c; c = c->next) {
        if (IsCellNode(c))
            cells.push_back(c);
    }
    return cells;
}

// The table's own rows, in order, through TBODY, THEAD and TFOOT but not
// into nested tables.
std::vector<xmlNode*> RowsOf(const xmlNode* table)
{
    std::vector<xmlNode*> rows;
    for (xmlNode* c = table ? table->children : nullptr; c; c = c->next) {
        const std::string name = LowerName(c);
        if (!IsElement(c))
            continue;
        // Only direct children and one section level are searched. Rows come in document order, so
        // a TFOOT written before the TBODY is also counted before it.
        if (name == "tr") {
            rows.push_back(c);
        } else if (name == "tbody" || name == "thead" || name == "tfoot") {
            for (xmlNode* r = c->children; r; r = r->next) {
                if (IsElement(r) && LowerName(r) == "tr")
                    rows.push_back(r);
            }
        }
    }
    return rows;
}

// The search starts at the node itself and stops at the first match, so a cell in a nested table
// finds the inner table.
xmlNode* Ancestor(xmlNode* n, const char* name)
{
    for (; n; n = n->parent) {
        if (IsElement(n) && LowerName(n) == name)
            return n;
    }
    return nullptr;
}

// Reads leading digits only: "3px" gives 3, while "", "abc" and "-2" give 0 and are raised to 1.
// Capping inside the loop keeps a long run of digits from overflowing.
int SpanAttribute(const CEditorElement& e, const wchar_t* name)
{
    const std::wstring v = e.GetAttribute(name);
    long n = 0;
    for (wchar_t c : v) {
        if (c < L'0' || c > L'9')
            break;
        n = std::min<long>(n * 10 + (c - L'0'), kMaxColumnSpan);
    }
    return static_cast<int>(std::clamp<long>(n, 1, kMaxColumnSpan));
}

// Builds a TD holding a DIV with one no-break space, written as its two UTF-8 bytes. The node
// belongs to no parent yet, so the caller has to link it into a row.
xmlNode* NewCell(xmlDoc* doc)
{
    xmlNode* td = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("td"), nullptr);
    xmlNode* div = xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>("div"), nullptr);
    xmlAddChild(div, xmlNewDocText(doc, reinterpret_cast<const xmlChar*>("\xC2\xA0")));
    xmlAddChild(td, div);
    return td;
}

std::wstring Or(const std::wstring& v, const wchar_t* unset)
{
    return v.empty() ? std::wstring(unset) : v;
}

}  // namespace

// Zero rows give an empty TABLE element, and zero columns give empty TR elements.
std::wstring NewTableHtml(unsigned rows, unsigned columns)
{
    std::wstring html = L"<TABLE border=1 cellpadding=3>";
    for (unsigned r = 0; r < rows; ++r) {
        html += L"<TR>";
        for (unsigned c = 0; c < columns; ++c)
            html += L"<TD><DIV>&nbsp;</DIV></TD>";
        html += L"</TR>";
    }
    return html + L"</TABLE>";
}

// --- cell ---

CEditorTableCell::CEditorTableCell(xmlNode* node) : CEditorElement(IsCellNode(node) ? node : nullptr) {}

bool CEditorTableCell::IsValid() const
{
    return IsCellNode(m_node);
}

// A valid cell counts at least 1, and an invalid one 0, so sums over cells stay correct.
int CEditorTableCell::GetColSpan() const
{
    return IsValid() ? SpanAttribute(*this, L"colspan") : 0;
}

bool CEditorTableCell::SetColSpan(int span)
{
    // An out-of-range span is refused, not clamped. Callers that add spans cap the sum with
    // kMaxColumnSpan first.
    if (!IsValid() || span < 1 || span > kMaxColumnSpan)
        return false;
    // A span of 1 is stored as no attribute at all, which SpanAttribute reads back as 1.
    if (span == 1) {
        RemoveAttribute(L"colspan");
        return true;
    }
    return SetAttribute(L"colspan", std::to_wstring(span));
}

int CEditorTableCell::GetRowSpan() const
{
    return IsValid() ? SpanAttribute(*this, L"rowspan") : 0;
}

// Counts cells, not columns: after one cell with colspan 2 the next has index 1, though GetColumn
// gives 2.
int CEditorTableCell::GetCellIndex() const
{
    if (!IsValid())
        return -1;
    const std::vector<xmlNode*> cells = CellsOf(m_node->parent);
    return static_cast<int>(std::find(cells.begin(), cells.end(), m_node) - cells.begin());
}

std::wstring CEditorTableCell::GetBgColor() const
{
    return IsValid() ? GetAttribute(L"bgcolor") : std::wstring();
}

bool CEditorTableCell::SetBgColor(const std::wstring& colour)
{
    return IsValid() && SetAttribute(L"bgcolor", colour);
}

CEditorTableRow CEditorTableCell::GetRow() const
{
    return CEditorTableRow(IsValid() ? Ancestor(m_node, "tr") : nullptr);
}

CEditorTable CEditorTableCell::GetTable() const
{
    return CEditorTable(IsValid() ? Ancestor(m_node, "table") : nullptr);
}

int CEditorTableCell::GetRowIndex() const
{
    return GetRow().GetRowIndex();
}

// Adds up the colspans of the cells before this one in the row. With spans 2 and 1 to its left, a
// cell is at column 3.
int CEditorTableCell::GetColumn() const
{
    if (!IsValid())
        return -1;
    int column = 0;
    for (xmlNode* c = m_node->prev; c; c = c->prev) {
        if (IsCellNode(c))
            column += CEditorTableCell(c).GetColSpan();
    }
    return column;
}

// Joins this cell with the next one in the row and takes over its columns. It fails if the next
// element sibling is missing or is not a cell.
bool CEditorTableCell::MergeRight()
{
    if (!IsValid())
        return false;
    xmlNode* n = m_node->next;
    while (n && !IsElement(n))
        n = n->next;
    CEditorTableCell next(n);
    if (!next.IsValid())
        return false;
    // The outer DIVs and the one no-break space at the seam are taken off, then a single one is
    // put back between the parts. "<DIV>x&nbsp;</DIV>" and "<DIV>&nbsp;y</DIV>" become
    // "<DIV>x&nbsp;y</DIV>", and two blank cells become one blank cell.
    const std::wstring a = StripAffix(StripOuterTag(GetInnerHtml(), L"DIV"), L"&nbsp;", true);
    const std::wstring b = StripAffix(StripOuterTag(next.GetInnerHtml(), L"DIV"), L"&nbsp;", false);
    SetInnerHtml(L"<DIV>" + a + L"&nbsp;" + b + L"</DIV>");
    // Both spans have to be read before the neighbour is removed.
    const int span = std::min(GetColSpan() + next.GetColSpan(), kMaxColumnSpan);
    SetColSpan(span);
    next.Remove();
    // In a table of one row with two cells, the merged cell now spans 2 and nothing starts in
    // column 1. Compacting deletes that column and brings the span back to 1.
    GetTable().CompactColumns();
    return true;
}

// Puts a new cell to the right of this one. A cell of span 1 gets an extra column in the table,
// while a wider cell shares its own columns with the new cell.
bool CEditorTableCell::Split()
{
    if (!IsValid())
        return false;
    CEditorTableRow row = GetRow();
    CEditorTable table = GetTable();
    const int r = row.GetRowIndex();
    const int c = GetColumn();
    const int s = GetColSpan();
    // Column c + s is where this cell ends, so the row inserts a real cell there instead of
    // widening one.
    if (!row.InsertColumn(c + s).IsValid())
        return false;
    if (s == 1) {
        for (int i = 0; i < table.GetRowCount(); ++i) {
            if (i == r)
                continue;
            // This row has just gained a column, so the cell starting at column c in another row
            // is widened by one to match.
            CEditorTableCell other = table.GetRow(i).FindCell(c, true);
            if (other.IsValid())
                other.SetColSpan(std::min(other.GetColSpan() + 1, kMaxColumnSpan));
        }
    } else {
        // The new cell right after this one takes the rest of the span.
        xmlNode* n = m_node->next;
        while (n && !IsCellNode(n))
            n = n->next;
        // The two halves add up to the old span, so the row keeps its width and other rows need no
        // change. A span of 5 becomes 2 and 3.
        SetColSpan(s / 2);
        CEditorTableCell(n).SetColSpan(s - s / 2);
    }
    return true;
}

// --- row ---

CEditorTableRow::CEditorTableRow(xmlNode* node) : CEditorElement(LowerName(node) == "tr" ? node : nullptr) {}

bool CEditorTableRow::IsValid() const
{
    return IsElement(m_node) && LowerName(m_node) == "tr";
}

// Counts within the nearest enclosing table. A row outside a table gives -1, because no rows are
// found for it.
int CEditorTableRow::GetRowIndex() const
{
    if (!IsValid())
        return -1;
    const std::vector<xmlNode*> rows = RowsOf(Ancestor(m_node, "table"));
    const auto it = std::find(rows.begin(), rows.end(), m_node);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int CEditorTableRow::GetCellCount() const
{
    return IsValid() ? static_cast<int>(CellsOf(m_node).size()) : 0;
}

CEditorTableCell CEditorTableRow::GetCell(int i) const
{
    const std::vector<xmlNode*> cells = CellsOf(IsValid() ? m_node : nullptr);
    return i >= 0 && i < static_cast<int>(cells.size()) ? CEditorTableCell(cells[static_cast<std::size_t>(i)])
                                                        : CEditorTableCell();
}

// The index counts cells, not columns. An index at or past the end appends, and a negative one is
// refused.
CEditorTableCell CEditorTableRow::InsertCell(int i)
{
    if (!IsValid() || i < 0)
        return {};
    const std::vector<xmlNode*> cells = CellsOf(m_node);
    xmlNode* cell = NewCell(m_node->doc);
    if (i < static_cast<int>(cells.size()))
        xmlAddPrevSibling(cells[static_cast<std::size_t>(i)], cell);
    else
        xmlAddChild(m_node, cell);
    return CEditorTableCell(cell);
}

bool CEditorTableRow::DeleteCell(int i)
{
    CEditorTableCell cell = GetCell(i);
    return cell.IsValid() && cell.Remove();
}

// With exact set, only a cell that starts at the column is returned. Otherwise the cell covering
// the column is, or the last cell when the column lies past the end. With spans 2 and 1, column 1
// gives the first cell if not exact and an invalid one if exact.
CEditorTableCell CEditorTableRow::FindCell(int column, bool exact) const
{
    int p = 0;
    xmlNode* last = nullptr;
    for (xmlNode* c : CellsOf(IsValid() ? m_node : nullptr)) {
        if (p == column)
            return CEditorTableCell(c);
        if (p > column)
            break;
        last = c;
        p += CEditorTableCell(c).GetColSpan();
    }
    return exact ? CEditorTableCell() : CEditorTableCell(last);
}

// Adds one column to this row and returns the cell that took it, either a new one or a widened
// one. With spans 2 and 1, column 2 puts a new cell between them, while column 1 falls inside the
// first cell and widens it to 3.
CEditorTableCell CEditorTableRow::InsertColumn(int column)
{
    if (!IsValid())
        return {};
    int p = 0;
    const std::vector<xmlNode*> cells = CellsOf(m_node);
    for (std::size_t i = 0;; ++i) {
        // This is the loop's way out when the column is not reached: a row that is too short gets
        // one cell at its end, without padding up to the column.
        if (i == cells.size())
            return InsertCell(static_cast<int>(i));
        if (p == column)
            return InsertCell(static_cast<int>(i));
        CEditorTableCell cell(cells[i]);
        const int span = cell.GetColSpan();
        if (p < column && column < p + span) {
            cell.SetColSpan(std::min(span + 1, kMaxColumnSpan));
            return cell;
        }
        p += span;
    }
}

// Removes a cell of span 1 that starts at the column, or takes one off a wider cell covering it.
// It returns false if the row does not reach the column.
bool CEditorTableRow::DeleteColumn(int column)
{
    if (!IsValid())
        return false;
    int p = 0;
    for (xmlNode* c : CellsOf(m_node)) {
        CEditorTableCell cell(c);
        const int span = cell.GetColSpan();
        if (span == 1 && p == column) {
            xmlNode* table = Ancestor(m_node, "table");
            const bool ok = cell.Remove();
            // A row that lost its last cell takes the whole table with it.
            // CEditorTable::DeleteColumn works out this case beforehand and must stay in step with
            // it.
            if (CellsOf(m_node).empty() && table)
                CEditorTable(table).Remove();
            return ok;
        }
        if (span > 1 && p <= column && column < p + span)
            return cell.SetColSpan(span - 1);
        p += span;
    }
    return false;
}

CEditorTable CEditorTableRow::GetTable() const
{
    return CEditorTable(IsValid() ? Ancestor(m_node, "table") : nullptr);
}

// --- table ---

CEditorTable::CEditorTable(xmlNode* node) : CEditorElement(LowerName(node) == "table" ? node : nullptr) {}

bool CEditorTable::IsValid() const
{
    return IsElement(m_node) && LowerName(m_node) == "table";
}

int CEditorTable::GetRowCount() const
{
    return IsValid() ? static_cast<int>(RowsOf(m_node).size()) : 0;
}

CEditorTableRow CEditorTable::GetRow(int i) const
{
    const std::vector<xmlNode*> rows = RowsOf(IsValid() ? m_node : nullptr);
    return i >= 0 && i < static_cast<int>(rows.size()) ? CEditorTableRow(rows[static_cast<std::size_t>(i)])
                                                       : CEditorTableRow();
}

// The first row alone decides the count, by the sum of its spans.
int CEditorTable::GetColumnCount() const
{
    int columns = 0;
    for (xmlNode* c : CellsOf(GetRow(0).Node()))
        columns += CEditorTableCell(c).GetColSpan();
    return columns;
}

CEditorTableCell CEditorTable::GetCell(int row, int column, bool exact) const
{
    return GetRow(row).FindCell(column, exact);
}

// An attribute that is not set reads as the given default, which is reported but not written to
// the node.
std::wstring CEditorTable::GetCellSpacing() const
{
    return IsValid() ? Or(GetAttribute(L"cellspacing"), L"2") : std::wstring();
}

bool CEditorTable::SetCellSpacing(const std::wstring& v)
{
    return IsValid() && SetAttribute(L"cellspacing", v);
}

std::wstring CEditorTable::GetCellPadding() const
{
    return IsValid() ? Or(GetAttribute(L"cellpadding"), L"1") : std::wstring();
}

bool CEditorTable::SetCellPadding(const std::wstring& v)
{
    return IsValid() && SetAttribute(L"cellpadding", v);
}

std::wstring CEditorTable::GetBorder() const
{
    return IsValid() ? Or(GetAttribute(L"border"), L"0") : std::wstring();
}

bool CEditorTable::SetBorder(const std::wstring& v)
{
    return IsValid() && SetAttribute(L"border", v);
}

std::wstring CEditorTable::GetBorderColor() const
{
    return IsValid() ? AsciiUpper(GetAttribute(L"bordercolor")) : std::wstring();
}

bool CEditorTable::SetBorderColor(const std::wstring& v)
{
    return IsValid() && SetAttribute(L"bordercolor", v);
}

std::wstring CEditorTable::GetBgColor() const
{
    return IsValid() ? GetAttribute(L"bgcolor") : std::wstring();
}

bool CEditorTable::SetBgColor(const std::wstring& v)
{
    return IsValid() && SetAttribute(L"bgcolor", v);
}

bool CEditorTable::SetRules(int i)
{
    static const wchar_t* const kRules[] = {L"all", L"rows", L"cols", L"none"};
    return IsValid() && i >= 0 && i <= 3 && SetAttribute(L"rules", kRules[i]);
}

// The reverse of SetRules. A missing or unknown value reads as 0, the same as "all".
int CEditorTable::GetRules() const
{
    const std::wstring v = GetAttribute(L"rules");
    if (EqualsNoCase(v, L"cols"))
        return 2;
    if (EqualsNoCase(v, L"rows"))
        return 1;
    if (EqualsNoCase(v, L"none"))
        return 3;
    return 0;
}

CEditorTableRow CEditorTable::InsertRow(int index, int cells)
{
    if (!IsValid())
        return {};
    // The count has to be taken before the new TR is linked in, since an empty row at index 0
    // would become the first row and give 0.
    if (cells < 0)
        cells = GetColumnCount();
    const std::vector<xmlNode*> rows = RowsOf(m_node);
    xmlNode* tr = xmlNewDocNode(m_node->doc, nullptr, reinterpret_cast<const xmlChar*>("tr"), nullptr);
    // The new row lands next to an existing one, and so in the same TBODY or other section. An
    // index out of range, negative ones included, goes after the last row.
    if (index >= 0 && index < static_cast<int>(rows.size()))
        xmlAddPrevSibling(rows[static_cast<std::size_t>(index)], tr);
    else if (!rows.empty())
        xmlAddNextSibling(rows.back(), tr);
    else
        xmlAddChild(m_node, tr);
    CEditorTableRow row(tr);
    for (int i = 0; i < cells; ++i)
        row.InsertCell(0);
    return row;
}

bool CEditorTable::DeleteRow(int i)
{
    CEditorTableRow row = GetRow(i);
    if (!row.IsValid())
        return false;
    const bool ok = row.Remove();
    // A table without rows is removed. Otherwise the deleted row may have held the only cell
    // starting in some column, so the columns are compacted.
    if (GetRowCount() == 0)
        Remove();
    else
        CompactColumns();
    return ok;
}

bool CEditorTable::InsertColumn(int column)
{
    bool all = IsValid();
    // The call stands before "&& all" so that each row is still edited after one has failed.
    for (xmlNode* r : RowsOf(IsValid() ? m_node : nullptr))
        all = CEditorTableRow(r).InsertColumn(column).IsValid() && all;
    return all;
}

bool CEditorTable::DeleteColumn(int column)
{
    bool all = IsValid();
    for (xmlNode* r : RowsOf(IsValid() ? m_node : nullptr)) {
        // A row losing its only cell takes the table with it.
        CEditorTableRow row(r);
        const CEditorTableCell cell = row.FindCell(column, true);
        // This has to be known before the row is edited, because afterwards its nodes may be gone.
        const bool takesTable = row.GetCellCount() == 1 && cell.IsValid() && cell.GetColSpan() == 1;
        all = row.DeleteColumn(column) && all;
        if (takesTable) {
            // The table was removed through another handle, so this one drops its pointer and
            // leaves the remaining rows alone.
            m_node = nullptr;
            return all;
        }
    }
    return all;
}

// Deletes the columns in which no cell starts, which narrows the spans across them without
// removing a cell. Two rows with spans 2 and 1 give the grid 2 0 1 / 2 0 1, so column 1 goes and
// each row is left with two cells of span 1.
void CEditorTable::CompactColumns()
{
    const std::vector<xmlNode*> rows = RowsOf(IsValid() ? m_node : nullptr);
    const std::size_t r = rows.size();
    const std::size_t c = static_cast<std::size_t>(std::max(GetColumnCount(), 0));
    if (r == 0 || c == 0 || r * c > kMaxSpanGridCells)
        return;
    std::vector<std::uint32_t> grid(r * c, 0);
    for (std::size_t i = 0; i < r; ++i) {
        std::size_t p = 0;
        for (xmlNode* cellNode : CellsOf(rows[i])) {
            CEditorTableCell cell(cellNode);
            const std::size_t span = static_cast<std::size_t>(cell.GetColSpan());
            // The grid holds only plain rows as wide as the first one. A rowspan, or a row that is
            // longer or shorter, ends the work before anything is changed, and the test on p also
            // keeps the write below inside its row.
            if (cell.GetRowSpan() > 1 || p >= c)
                return;
            grid[i * c + p] = static_cast<std::uint32_t>(span);
            p += span;
        }
        if (p != c)
            return;
    }
    // Going from right to left keeps the grid usable, since deleting a column does not move the
    // starts to its left.
    for (std::size_t col = c; col-- > 0;) {
        bool starts = false;
        for (std::size_t i = 0; i < r && !starts; ++i)
            starts = grid[i * c + col] != 0;
        if (!starts)
            DeleteColumn(static_cast<int>(col));
    }
}
