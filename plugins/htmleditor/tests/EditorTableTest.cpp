// The table model on real tables: inserted at the selection, grown by rows
// and columns, merged, split and compacted, with spanning cells.
#include <string>

#include <gtest/gtest.h>

#include "htmleditor/EditorDocument.h"

namespace {

// Both markers with nothing between them: a caret, not a range.
const std::string kCaret = "<kvselstart></kvselstart><kvselend></kvselend>";

// Returns what stands between the body tags, so tests can compare it without the frame of the
// page. The 6 is the length of "<BODY>", which means the page must have a BODY without attributes.
std::wstring Body(const CEditorDocument& doc)
{
    const std::wstring html = doc.GetHtml();
    const std::size_t start = html.find(L"<BODY>") + 6;
    return html.substr(start, html.rfind(L"</BODY>") - start);
}

// Copies one char for each wide character, so it is readable for ASCII only; it serves failure
// messages.
std::string Narrow(const std::wstring& w)
{
    return std::string(w.begin(), w.end());
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper but not the
// test that called it, which goes on with the failure recorded.
void Load(CEditorDocument& doc, const std::string& body)
{
    ASSERT_TRUE(doc.AttachPageHtml("<html><body>" + body + "</body></html>"));
}

TEST(EditorTable, InsertTableAtTheCaret)
{
    CEditorDocument doc;
    Load(doc, "<DIV>a" + kCaret + "</DIV>");
    // No rows or no columns is refused before the document is touched, and the caret stays usable
    // for the 2 by 2 table below.
    EXPECT_FALSE(doc.InsertTable(0, 5));
    EXPECT_FALSE(doc.InsertTable(5, 0));
    EXPECT_EQ(Body(doc), L"<DIV>a</DIV>") << "nothing pasted";
    ASSERT_TRUE(doc.InsertTable(2, 2));
    // The table goes in at the caret, inside the DIV and behind "a". Its empty cells hold a DIV
    // with a no-break space.
    EXPECT_EQ(Body(doc),
              L"<DIV>a<TABLE border=1 cellpadding=3><TR><TD><DIV>&nbsp;</DIV></TD><TD><DIV>&nbsp;</DIV></TD>"
              L"</TR><TR><TD><DIV>&nbsp;</DIV></TD><TD><DIV>&nbsp;</DIV></TD></TR></TABLE></DIV>");
    EXPECT_EQ(NewTableHtml(2, 2),
              L"<TABLE border=1 cellpadding=3><TR><TD><DIV>&nbsp;</DIV></TD><TD><DIV>&nbsp;</DIV>"
              L"</TD></TR><TR><TD><DIV>&nbsp;</DIV></TD><TD><DIV>&nbsp;</DIV></TD></TR></TABLE>");
}

TEST(EditorTable, RowsAndColumnsFromTheSelectedCell)
{
    CEditorDocument doc;
    Load(doc, "<TABLE><TR><TD>a" + kCaret + "</TD><TD>b</TD></TR></TABLE>");
    // With true the row goes below the selected cell. The caret stays in "a", so InsertColumn can
    // start from the same cell without a new load.
    doc.InsertRow(true);
    EXPECT_EQ(Body(doc),
              L"<TABLE><TR><TD>a</TD><TD>b</TD></TR><TR><TD><DIV>&nbsp;</DIV></TD><TD><DIV>&nbsp;</DIV></TD>"
              L"</TR></TABLE>");
    doc.InsertColumn(true);
    EXPECT_EQ(Body(doc),
              L"<TABLE><TR><TD>a</TD><TD><DIV>&nbsp;</DIV></TD><TD>b</TD></TR><TR><TD><DIV>&nbsp;</DIV></TD>"
              L"<TD><DIV>&nbsp;</DIV></TD><TD><DIV>&nbsp;</DIV></TD></TR></TABLE>");

    // The caret on the table itself: no cell, so neither grows the table.
    Load(doc, "<kvselstart></kvselstart><TABLE><TR><TD>a</TD></TR></TABLE><kvselend></kvselend>");
    // The markers enclose the whole table, so the selected element is the TABLE and there is no
    // cell around it to work from.
    EXPECT_EQ(doc.GetSelectedElement(true).GetTagName(), L"TABLE");
    EXPECT_FALSE(doc.GetSelectedCell().IsValid());
    doc.InsertRow(true);
    doc.InsertColumn(true);
    EXPECT_EQ(Body(doc), L"<TABLE><TR><TD>a</TD></TR></TABLE>");
}

TEST(EditorTable, ColumnAfterASpanningCell)
{
    // The caret in a cell of span 2 of a three-column table: the new column
    // goes to logical column 2, which in the second row lies inside a cell
    // that is widened instead.
    CEditorDocument doc;
    Load(doc, "<TABLE><TR><TD colspan=2>A" + kCaret +
                  "</TD><TD>B</TD></TR><TR><TD>C</TD><TD colspan=2>D</TD></TR>"
                  "<TR><TD>E</TD><TD>F</TD><TD>G</TD></TR></TABLE>");
    // A covers columns 0 and 1, so the new column is 0 + 2 = 2. Row 0 gets a cell before B. In row
    // 1, D starts at column 1 and covers 2, so its span grows from 2 to 3. In row 2 a cell goes in
    // before G.
    doc.InsertColumn(true);
    EXPECT_EQ(Body(doc),
              L"<TABLE><TR><TD colspan=2>A</TD><TD><DIV>&nbsp;</DIV></TD><TD>B</TD></TR><TR><TD>C</TD>"
              L"<TD colspan=3>D</TD></TR><TR><TD>E</TD><TD>F</TD><TD><DIV>&nbsp;</DIV></TD><TD>G</TD></TR>"
              L"</TABLE>");
    CEditorTable table = doc.GetSelectedCell().GetTable();
    // Each row now adds up to 4: 2 + 1 + 1, 1 + 3, and four single cells.
    EXPECT_EQ(table.GetColumnCount(), 4);
    // The last argument decides what counts as a hit: false takes the cell that covers the column,
    // true wants a cell that starts there. D covers columns 1 to 3, so it starts at 1 and not at
    // 2.
    EXPECT_EQ(table.GetCell(1, 2, false).GetInnerText(), L"D") << "column 2 lies inside D";
    EXPECT_FALSE(table.GetCell(1, 2, true).IsValid());
}

TEST(EditorTable, DeletingTheLastColumnOrRowRemovesTheTable)
{
    CEditorDocument doc;
    Load(doc, "<DIV>x</DIV><TABLE><TR><TD>a</TD></TR><TR><TD>b</TD></TR></TABLE>");
    std::vector<CEditorElement> tables;
    ASSERT_EQ(doc.GetElementsByTag(L"TABLE", tables), 1u);
    // Column 0 is the only one, so the whole table goes and not just its cells; the DIV beside it
    // stays.
    CEditorTable(tables[0].Node()).DeleteColumn(0);
    EXPECT_EQ(Body(doc), L"<DIV>x</DIV>");

    Load(doc, "<TABLE><TR><TD>a</TD><TD>b</TD></TR></TABLE>");
    // The vector still holds the element of the page loaded before. The call has to refill it,
    // because tables[0] must be the new table.
    ASSERT_EQ(doc.GetElementsByTag(L"TABLE", tables), 1u);
    CEditorTable table(tables[0].Node());
    // Removes the only row and the table with it, so table is not used again after this.
    EXPECT_TRUE(table.DeleteRow(0));
    EXPECT_EQ(Body(doc), L"");
}

TEST(EditorTable, MergeRightJoinsTheTextsAndCompacts)
{
    CEditorDocument doc;
    Load(doc, "<TABLE><TR><TD><DIV>a&nbsp;</DIV>" + kCaret +
                  "</TD><TD><DIV>&nbsp;b</DIV></TD></TR><TR><TD>c</TD><TD>d</TD>"
                  "</TR></TABLE>");
    CEditorTableCell cell = doc.GetSelectedCell();
    // The no-break spaces at the joint, one from each cell, become a single one, and the two
    // divisions become one.
    ASSERT_TRUE(cell.MergeRight());
    EXPECT_EQ(cell.GetInnerHtml(), L"<DIV>a&nbsp;b</DIV>");
    // Column 1 is still needed because "d" starts there, so compaction must leave the span at 2.
    EXPECT_EQ(cell.GetColSpan(), 2) << "the second row still starts a cell in column 1";
    EXPECT_FALSE(cell.MergeRight()) << "no cell to its right";

    // Alone in its column the merged cell's second column goes again.
    Load(doc, "<TABLE><TR><TD><DIV>a&nbsp;</DIV>" + kCaret + "</TD><TD><DIV>&nbsp;b</DIV></TD><TD>z</TD></TR></TABLE>");
    // Fetched again because Load has put another page in place; the handle from above belongs to
    // the earlier one.
    cell = doc.GetSelectedCell();
    ASSERT_TRUE(cell.MergeRight());
    // The merge first covers columns 0 and 1, with "z" in column 2. As no cell starts in column 1
    // any more, compaction drops it and the span falls from 2 to 1.
    EXPECT_EQ(cell.GetColSpan(), 1);
    EXPECT_EQ(Body(doc), L"<TABLE><TR><TD><DIV>a&nbsp;b</DIV></TD><TD>z</TD></TR></TABLE>");
}

TEST(EditorTable, SplitGivesHalfTheSpanAndWidensOtherRows)
{
    CEditorDocument doc;
    Load(doc, "<TABLE><TR><TD colspan=5>x" + kCaret +
                  "</TD></TR><TR><TD>1</TD><TD>2</TD><TD>3</TD><TD>4</TD><TD>5</TD>"
                  "</TR></TABLE>");
    CEditorTableCell cell = doc.GetSelectedCell();
    ASSERT_TRUE(cell.Split());
    CEditorTable table = cell.GetTable();
    EXPECT_EQ(table.GetRow(0).GetCellCount(), 2);
    // The left cell keeps 5 / 2 = 2 columns and the new one takes the remaining 3. The sum is
    // unchanged, so the table still has 5 columns and the row below needs no change.
    EXPECT_EQ(table.GetRow(0).GetCell(0).GetColSpan(), 2);
    EXPECT_EQ(table.GetRow(0).GetCell(1).GetColSpan(), 3);
    EXPECT_EQ(table.GetColumnCount(), 5);

    Load(doc, "<TABLE><TR><TD>a" + kCaret + "</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>");
    // A cell of span 1 has nothing to halve. Splitting adds a column instead, and "c" in the other
    // row is widened to 2 so that "b" and "d" stay in line.
    ASSERT_TRUE(doc.GetSelectedCell().Split());
    EXPECT_EQ(Body(doc),
              L"<TABLE><TR><TD>a</TD><TD><DIV>&nbsp;</DIV></TD><TD>b</TD></TR><TR><TD colspan=2>c</TD>"
              L"<TD>d</TD></TR></TABLE>");
}

TEST(EditorTable, CompactionNeedsARectangularTable)
{
    // Column 2 starts no cell in either table; the row span of the second
    // keeps it as it is.
    const struct {
        std::string table;
        std::wstring after;
    } cases[] = {
        {"<TABLE><TR><TD>A</TD><TD colspan=2>B</TD></TR><TR><TD>C</TD><TD colspan=2>D</TD></TR></TABLE>",
         L"<TABLE><TR><TD>A</TD><TD>B</TD></TR><TR><TD>C</TD><TD>D</TD></TR></TABLE>"},
        {"<TABLE><TR><TD rowspan=2>A</TD><TD colspan=2>B</TD></TR><TR><TD>C</TD><TD colspan=2>D</TD></TR></TABLE>",
         L"<TABLE><TR><TD rowspan=2>A</TD><TD colspan=2>B</TD></TR><TR><TD>C</TD><TD colspan=2>D</TD></TR></TABLE>"},
        {"<TABLE><TR><TD>A</TD><TD colspan=2>B</TD></TR><TR><TD>C</TD></TR></TABLE>",
         L"<TABLE><TR><TD>A</TD><TD colspan=2>B</TD></TR><TR><TD>C</TD></TR></TABLE>"},
    };
    for (const auto& c : cases) {
        CEditorDocument doc;
        Load(doc, c.table);
        std::vector<CEditorElement> tables;
        ASSERT_EQ(doc.GetElementsByTag(L"TABLE", tables), 1u);
        // In the first table B and D both cover columns 1 and 2, and nothing starts in 2, so both
        // shrink to 1. In the third, the rows are 3 and 1 columns wide, and the uneven width is
        // enough to leave it alone.
        CEditorTable(tables[0].Node()).CompactColumns();
        EXPECT_EQ(Body(doc), c.after) << c.table;
    }
}

TEST(EditorTable, HostileSpansStayBounded)
{
    CEditorDocument doc;
    // 99999999999 does not fit in 32 bits and has to be cut to kMaxColumnSpan, not wrapped. A
    // negative span and one that is no number both count as 1.
    Load(doc, "<TABLE><TR><TD colspan=99999999999>a</TD><TD colspan=-3>b</TD><TD colspan=x>c</TD></TR></TABLE>");
    std::vector<CEditorElement> tables;
    ASSERT_EQ(doc.GetElementsByTag(L"TABLE", tables), 1u);
    CEditorTable table(tables[0].Node());
    EXPECT_EQ(table.GetRow(0).GetCell(0).GetColSpan(), kMaxColumnSpan);
    EXPECT_EQ(table.GetRow(0).GetCell(1).GetColSpan(), 1);
    EXPECT_EQ(table.GetRow(0).GetCell(2).GetColSpan(), 1);

    // 1001 rows of 1000 columns: no grid is built and the table stays.
    std::string big = "<TABLE>";
    // Each row is 999 + 1 = 1000 columns wide, which makes 1001000 places in all.
    for (int r = 0; r < 1001; ++r)
        big += "<TR><TD colspan=999>a</TD><TD>b</TD></TR>";
    Load(doc, big + "</TABLE>");
    ASSERT_EQ(doc.GetElementsByTag(L"TABLE", tables), 1u);
    CEditorTable wide(tables[0].Node());
    wide.CompactColumns();
    // Columns 1 to 998 start no cell, so a compaction would have brought the span down to 1. The
    // 999 in the last row shows that none took place.
    EXPECT_EQ(wide.GetRow(1000).GetCell(0).GetColSpan(), 999) << Narrow(wide.GetRow(1000).GetElementHtml());
}

TEST(EditorTable, FrameProperties)
{
    CEditorDocument doc;
    Load(doc, "<TABLE bordercolor=red><TR><TD>a</TD></TR></TABLE>");
    std::vector<CEditorElement> tables;
    ASSERT_EQ(doc.GetElementsByTag(L"TABLE", tables), 1u);
    CEditorTable table(tables[0].Node());
    // Only the border colour is set in the markup, so spacing, padding and border come back as
    // defaults, and as text. The colour is returned in upper case.
    EXPECT_EQ(table.GetCellSpacing(), L"2");
    EXPECT_EQ(table.GetCellPadding(), L"1");
    EXPECT_EQ(table.GetBorder(), L"0");
    EXPECT_EQ(table.GetBorderColor(), L"RED");
    EXPECT_EQ(table.GetRules(), 0);
    // Each setting from 0 to 3 must read back as itself, whatever the one before it wrote; 4 is
    // the first value refused.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(table.SetRules(i));
        EXPECT_EQ(table.GetRules(), i);
    }
    EXPECT_FALSE(table.SetRules(4));
}

}  // namespace
