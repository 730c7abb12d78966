// The editor's document without a display: pages as the bridge hands them
// over (selection markers in place), read and changed as the tool bar and the
// dialogs do.
#include <string>

#include <gtest/gtest.h>

#include "htmleditor/EditorDocument.h"

namespace {

// The two marker elements stand for the ends of the selection inside the page text. AttachPageHtml
// takes the selection from them, GetHtml leaves them out, and GetPageHtml writes them back in
// upper case.
const std::string kStart = "<kvselstart></kvselstart>";
const std::string kEnd = "<kvselend></kvselend>";

// Puts body in unescaped, so it may carry tags and markers. The default HEAD matters:
// SetDocumentStyle returns false on a page without one.
std::string Page(const std::string& body, const std::string& head = "<head></head>")
{
    return "<html>" + head + "<body>" + body + "</body></html>";
}

TEST(EditorDocument, FontSizeInPixelsReadFromTheSelection)
{
    // The answer comes from the nearest enclosing FONT with a usable size, on the scale 1 = 10, 3
    // = 16, 4 = 18, 6 = 32 and 7 = 48 pixels. An inline pixel style goes before the size attribute
    // of the same element, so size=2 with 21px gives 21.
    const struct {
        const char* note;
        std::string body;
        std::uint32_t px;
    } cases[] = {
        {"size 9 is no size: the outer FONT 3 answers",
         "<FONT size=3><FONT size=9>" + kStart + "x" + kEnd + "</FONT></FONT>", 16},
        {"size 1", "<FONT size=1>" + kStart + "x" + kEnd + "</FONT>", 10},
        {"size 7", "<DIV><FONT size=7>" + kStart + "x" + kEnd + "</FONT></DIV>", 48},
        {"the inline pixel style first", "<FONT size=2 style=\"font-size:21px\">" + kStart + "x" + kEnd + "</FONT>",
         21},
        {"through B and I", "<FONT size=4><B><I>" + kStart + "x" + kEnd + "</I></B></FONT>", 18},
        {"a whole FONT selected", "<DIV>" + kStart + "<FONT size=6>x</FONT>" + kEnd + "</DIV>", 32},
        {"no FONT: the default", "<DIV>" + kStart + "x" + kEnd + "</DIV>", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        CEditorDocument doc;
        ASSERT_TRUE(doc.AttachPageHtml(Page(c.body)));
        EXPECT_EQ(doc.GetFontSizePx(), c.px);
    }
}

TEST(EditorDocument, DefaultFontSizeFromTheBodyRule)
{
    // Lengths convert at 96 pixels to the inch: 12pt is 12 * 96 / 72 = 16, 2pc is 2 * 16 = 32, and
    // 10mm is 37.8, taken as 38. "2" and "abc" end at 16, the same as with no rule, although
    // CssLengthToPx alone gives 2 and 0 for them.
    const struct {
        std::wstring value;
        std::uint32_t px;
    } cases[] = {
        {L"12pt", 16}, {L"2", 16}, {L"10mm", 38}, {L"1in", 96}, {L"2pc", 32}, {L"abc", 16}, {L"20px", 20},
    };
    for (const auto& c : cases) {
        CEditorDocument doc;
        ASSERT_TRUE(doc.AttachPageHtml(Page("<DIV>x</DIV>")));
        // Reading the size before the rule exists makes the second read below prove that the first
        // answer is not kept.
        EXPECT_EQ(doc.GetDefaultFontSizePx(), 16u) << "no rule yet";
        ASSERT_TRUE(doc.SetDocumentStyle(L"BODY", kStyleFontSize, c.value));
        EXPECT_EQ(doc.GetDefaultFontSizePx(), c.px) << std::string(c.value.begin(), c.value.end());
        EXPECT_NE(doc.GetHtml().find(L"<STYLE>BODY {font-size:" + c.value + L"}"), std::wstring::npos) << "one rule";
    }
    CEditorDocument doc;
    ASSERT_TRUE(doc.AttachPageHtml(Page("<DIV>x</DIV>")));
    // Selectors match without regard to case, so "body" adds its colour to the BODY rule. The
    // second font size replaces the first in its place, which is why font-size still stands before
    // color in the expected text.
    ASSERT_TRUE(doc.SetDocumentStyle(L"BODY", kStyleFontSize, L"12pt"));
    ASSERT_TRUE(doc.SetDocumentStyle(L"body", kStyleColor, L"red"));
    ASSERT_TRUE(doc.SetDocumentStyle(L"BODY", kStyleFontSize, L"24px"));
    EXPECT_EQ(doc.GetDefaultFontSizePx(), 24u) << "the cache is dropped";
    EXPECT_NE(doc.GetHtml().find(L"<STYLE>BODY {font-size:24px;color:red}\n</STYLE>"), std::wstring::npos)
        << std::string(doc.GetPageHtml());
    EXPECT_FALSE(doc.SetDocumentStyle(L"BODY", 10, L"1px")) << "no property 10";
    // The brace in the value would close the BODY block and open a second rule, so the call has to
    // refuse the text and not write it out.
    EXPECT_FALSE(doc.SetDocumentStyle(L"BODY", kStyleFontSize, L"1px}*{x:y")) << "a value cannot end its rule";
}

TEST(EditorDocument, WithoutHeadNoStyleSheet)
{
    CEditorDocument doc;
    // Written out by hand because Page would add a HEAD, and attaching a page does not create one.
    ASSERT_TRUE(doc.AttachPageHtml("<html><body><DIV>x</DIV></body></html>"));
    EXPECT_FALSE(doc.GetHead().IsValid());
    EXPECT_FALSE(doc.SetDocumentStyle(L"BODY", kStyleFontSize, L"12pt"));
    // The refused style leaves the page as it was: no HEAD and no STYLE have been made on the way.
    EXPECT_EQ(doc.GetHtml(), L"<HTML><BODY><DIV>x</DIV></BODY></HTML>");
}

TEST(EditorDocument, BlankBodyGetsOneDivision)
{
    // Three ways to be blank: no text at all, a body of white space, and a page without a body.
    for (const std::wstring html :
         {L"", L"<html><body> \r\n\t</body></html>", L"<html><head><title>t</title></head></html>"}) {
        CEditorDocument doc;
        ASSERT_TRUE(doc.LoadHtml(html));
        const std::wstring out = doc.GetHtml();
        // Searched for, not compared whole, because what stands before BODY differs between the
        // three inputs.
        EXPECT_NE(out.find(L"<BODY><DIV></DIV></BODY>"), std::wstring::npos) << std::string(out.begin(), out.end());
    }
}

TEST(EditorDocument, PixelFontSizeTurnsSizeSevenIntoAStyle)
{
    // The page has wrapped the selection in FONT size 7 already.
    CEditorDocument doc;
    // Size 7 marks the FONT that is to get the pixel size. SetFontSizePx(22) takes the size
    // attribute off that element and gives it a style instead; "a" and "c" lie outside it and keep
    // their look.
    ASSERT_TRUE(doc.AttachPageHtml(Page("<DIV>a<FONT size=7>" + kStart + "b" + kEnd + "</FONT>c</DIV>")));
    ASSERT_TRUE(doc.SetFontSizePx(22));
    EXPECT_EQ(doc.GetHtml(),
              L"<HTML><HEAD></HEAD><BODY><DIV>a<FONT style=\"font-size:22px\">b</FONT>c</DIV></BODY></HTML>");
    // The selection still lies inside the changed FONT, so the new style is what is read back.
    EXPECT_EQ(doc.GetFontSizePx(), 22u);
    EXPECT_NE(doc.GetPageHtml().find("<KVSELSTART></KVSELSTART>b<KVSELEND></KVSELEND>"), std::string::npos)
        << "the page gets the markers back";
}

TEST(EditorDocument, PasteAndSurroundReplaceTheSelection)
{
    CEditorDocument doc;
    ASSERT_TRUE(doc.AttachPageHtml(Page("<DIV>one " + kStart + "two" + kEnd + " three</DIV>")));
    // Afterwards the selection is a caret behind </B>. The paste that follows therefore lands
    // between </B> and " three" and does not replace "two".
    ASSERT_TRUE(doc.SurroundSelection(L"<B>", L"</B>"));
    EXPECT_EQ(doc.GetHtml(), L"<HTML><HEAD></HEAD><BODY><DIV>one <B>two</B> three</DIV></BODY></HTML>");
    ASSERT_TRUE(doc.PasteHtml(L"<I>4</I>")) << "the caret stands behind what was put in";
    EXPECT_EQ(doc.GetHtml(), L"<HTML><HEAD></HEAD><BODY><DIV>one <B>two</B><I>4</I> three</DIV></BODY></HTML>");

    // A selection over two divisions: the parts between go, the ends stay.
    ASSERT_TRUE(doc.AttachPageHtml(Page("<DIV>a" + kStart + "b</DIV><DIV>c</DIV><DIV>d" + kEnd + "e</DIV>")));
    // The two ends lie in different divisions, so the selected element is the nearest one that
    // holds both.
    EXPECT_EQ(doc.GetSelectedElement(false).GetTagName(), L"BODY");
    // "b", the whole middle division and "d" go, while "a" and "e" keep their own divisions and
    // the image lands before "e". The quote in the address is written as &quot;, otherwise it
    // would end the src attribute.
    ASSERT_TRUE(doc.InsertImage(L"data:image/png;base64,AA\"x"));
    EXPECT_EQ(doc.GetHtml(),
              L"<HTML><HEAD></HEAD><BODY><DIV>a</DIV><DIV><IMG src=\"data:image/png;base64,AA&quot;x\" "
              L"border=0 hspace=3 vspace=3>e</DIV></BODY></HTML>");

    // The older variant refuses images, surrounding and style rules by returning false, but it
    // still inserts tables.
    CEditorDocument older(EditorVariant::Older);
    ASSERT_TRUE(older.AttachPageHtml(Page("<DIV>" + kStart + "x" + kEnd + "</DIV>")));
    EXPECT_FALSE(older.InsertImage(L"data:image/png;base64,AA"));
    EXPECT_FALSE(older.SurroundSelection(L"<B>", L"</B>"));
    EXPECT_FALSE(older.SetDocumentStyle(L"BODY", kStyleFontSize, L"12pt"));
    EXPECT_EQ(older.GetFontSizePx(), 0u) << "the older editor reads no pixel size back";
    EXPECT_TRUE(older.InsertTable(1, 1));
}

TEST(EditorDocument, SelectionKinds)
{
    CEditorDocument doc;
    // With nothing between the markers, false gives no element, while true gives the element the
    // caret stands in.
    ASSERT_TRUE(doc.AttachPageHtml(Page("<DIV>a" + kStart + kEnd + "b</DIV>")));
    EXPECT_FALSE(doc.GetSelectedElement(false).IsValid()) << "an empty selection";
    EXPECT_EQ(doc.GetSelectedElement(true).GetTagName(), L"DIV");
    ASSERT_TRUE(
        doc.AttachPageHtml(Page("<DIV>" + kStart + "<IMG src=\"data:image/png;base64,AA\">" + kEnd + "</DIV>")));
    // Markers that enclose exactly one element select that element and not the DIV around it.
    EXPECT_EQ(doc.GetSelectedElement(false).GetTagName(), L"IMG");
    ASSERT_TRUE(doc.AttachPageHtml(Page("<DIV>x</DIV>")));
    EXPECT_FALSE(doc.GetSelectedElement(true).IsValid()) << "no markers, no selection";
    EXPECT_FALSE(doc.PasteHtml(L"y"));
}

TEST(EditorDocument, OversizedOrDeepInputIsHandled)
{
    CEditorDocument doc;
    ASSERT_TRUE(doc.LoadHtml(L"<DIV>kept</DIV>"));
    // One ASCII letter over the limit, so it is too long whether characters or UTF-8 bytes are
    // counted.
    EXPECT_FALSE(doc.LoadHtml(std::wstring(kMaxEditorHtmlBytes + 1, L'a')));
    EXPECT_NE(doc.GetHtml().find(L"kept"), std::wstring::npos) << "a refused load leaves the document";
    EXPECT_TRUE(doc.LoadHtml(std::wstring(kMaxEditorHtmlBytes / 2, L'a')));

    // Nesting far deeper than any message: libxml2's depth limit holds and
    // the clean-up and the writer finish.
    std::wstring deep;
    // Opens 200000 elements, two a turn, and closes none of them.
    for (int i = 0; i < 100000; ++i)
        deep += L"<DIV><B>";
    deep += L"x";
    CEditorDocument nested;
    // The result is left unchecked on purpose: the load may succeed or fail, as long as it returns
    // and GetHtml still writes something.
    nested.LoadHtml(deep);
    EXPECT_FALSE(nested.GetHtml().empty());
}

}  // namespace
