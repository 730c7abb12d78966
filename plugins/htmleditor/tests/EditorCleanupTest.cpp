// The clean-up of what enters the editor: the reductions of the tag set as a
// table of bodies, and a fixture of hostile markup whose cleaned form,
// parsed again by libxml2, holds nothing that runs or loads.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "htmleditor/EditorDocument.h"
#include "htmleditor/EditorText.h"

namespace {

// Loads one body into a new document and returns the whole cleaned page. A refused load is
// reported but does not stop the test, so the comparison in the caller still runs.
std::wstring CleanBody(const std::wstring& body, const std::wstring& head = L"")
{
    CEditorDocument doc;
    EXPECT_TRUE(doc.LoadHtml(L"<html><head>" + head + L"</head><body>" + body + L"</body></html>"));
    return doc.GetHtml();
}

std::string Narrow(const std::wstring& w)
{
    return WideToUtf8(w);
}

// Each case holds only the inside of the body, before and after cleaning. Expected text follows
// the writer's style: tags in capitals, attribute names in lower case, and quotes only around
// values that need them. For headings the font size is 7 minus the level, so H2 gives 5, H1 gives
// 6 and H6 gives 1.
TEST(EditorCleanup, TheTagSetIsReduced)
{
    const struct {
        const char* note;
        std::wstring body;
        std::wstring expected;
    } cases[] = {
        {"a paragraph keeps a blank line above and below", L"<P>a</P>",
         L"<DIV>&nbsp;</DIV><DIV>a</DIV><DIV>&nbsp;</DIV>"},
        {"a heading becomes a bold font division", L"<H2 class=x onclick=y>T</H2>",
         L"<DIV><FONT size=5><B>T</B></FONT></DIV>"},
        {"H1 and H6", L"<H1>a</H1><H6>b</H6>",
         L"<DIV><FONT size=6><B>a</B></FONT></DIV><DIV><FONT size=1><B>b</B></FONT></DIV>"},
        {"CENTER is dissolved, the bold text stays", L"<CENTER><B>x</B></CENTER>", L"<B>x</B>"},
        {"an empty B goes", L"<DIV>a<B> </B>b</DIV>", L"<DIV>ab</DIV>"},
        {"TABLE keeps its style, DIV loses it",
         L"<TABLE style=\"width:100px\"><TR><TD>x</TD></TR></TABLE><DIV style=\"color:red\">y</DIV>",
         L"<TABLE style=\"width:100px\"><TR><TD>x</TD></TR></TABLE><DIV>y</DIV>"},
        {"a row of TH cells goes whole", L"<TABLE><TR><TH>h</TH><TD>x</TD></TR><TR><TD>y</TD></TR></TABLE>",
         L"<TABLE><TR><TD>y</TD></TR></TABLE>"},
        {"an empty row goes", L"<TABLE><TR></TR><TR><TD>y</TD></TR></TABLE>", L"<TABLE><TR><TD>y</TD></TR></TABLE>"},
        {"class and handlers go from kept tags", L"<DIV class=c onclick=\"a()\" align=center>x</DIV>",
         L"<DIV align=center>x</DIV>"},
        {"SPAN with content stays, without its style", L"<SPAN style=\"color:red\">s</SPAN>", L"<SPAN>s</SPAN>"},
        {"an http link stays", L"<A href=\"http://example.com/a?b=1&c=2\" target=_blank>l</A>",
         L"<A href=\"http://example.com/a?b=1&amp;c=2\">l</A>"},
        {"lists stay", L"<UL><LI>a</LI></UL><OL start=3><LI>b</LI></OL>",
         L"<UL><LI>a</LI></UL><OL start=3><LI>b</LI></OL>"},
        {"unknown tags are dissolved", L"<ARTICLE><SECTION>x</SECTION></ARTICLE>", L"x"},
        {"characters outside GBK stay", L"<DIV>\ud55c\uae00 \U0001F600</DIV>", L"<DIV>\ud55c\uae00 \U0001F600</DIV>"},
        {"text is written escaped", L"<DIV>a &lt;b&gt; &amp; \"q\"</DIV>", L"<DIV>a &lt;b&gt; &amp; \"q\"</DIV>"},
    };
    for (const auto& c : cases) {
        // All cases fail on the same line, so the note tells which one it was.
        SCOPED_TRACE(c.note);
        // The whole page is compared, so anything that strays into the head also fails the case.
        EXPECT_EQ(CleanBody(c.body), L"<HTML><HEAD></HEAD><BODY>" + c.expected + L"</BODY></HTML>");
    }
}

// The three refresh forms differ in letter case, quoting and attribute order, and none may
// survive.
TEST(EditorCleanup, RefreshGoesInAnyLetterCaseAndTheContentTypeStays)
{
    for (const std::wstring meta :
         {L"<meta http-equiv=\"refresh\" content=\"1\">", L"<META HTTP-EQUIV=ReFrEsH CONTENT=\"0;url=x\">",
          L"<meta content=\"0; URL=http://x/\" http-equiv=\"REFRESH\">"}) {
        EXPECT_EQ(CleanBody(L"<DIV>x</DIV>", meta), L"<HTML><HEAD></HEAD><BODY><DIV>x</DIV></BODY></HTML>")
            << Narrow(meta);
    }
    // The counterpart: a Content-Type meta stays, so the clean-up has to look at the value and
    // cannot simply drop each META.
    EXPECT_EQ(CleanBody(L"<DIV>x</DIV>", L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"),
              L"<HTML><HEAD><META http-equiv=Content-Type content=\"text/html; charset=gbk\"></HEAD><BODY><DIV>x</DIV>"
              L"</BODY></HTML>");
}

// The handler is expected once per load that succeeds, not once per changed element.
TEST(EditorCleanup, CleanupTellsTheOwnerOnce)
{
    CEditorDocument doc;
    int cleaned = 0;
    doc.SetCleanedHandler([&cleaned] { ++cleaned; });
    ASSERT_TRUE(doc.LoadHtml(L"<P>x</P>"));
    EXPECT_EQ(cleaned, 1);
    // One character over the limit is enough for the load to be refused, and the count has to stay
    // at 1.
    EXPECT_FALSE(doc.LoadHtml(std::wstring(kMaxEditorHtmlBytes + 1, L'x')));
    EXPECT_EQ(cleaned, 1) << "a refused load cleans nothing";
}

// A fragment comes back as the inside of the body, without the HTML, HEAD and BODY tags around it.
TEST(EditorCleanup, PastedFragmentsAreCleanedAlike)
{
    EXPECT_EQ(CleanHtmlFragment(L"<P onclick=x>a</P><SCRIPT>b()</SCRIPT>"),
              L"<DIV>&nbsp;</DIV><DIV>a</DIV><DIV>&nbsp;</DIV>");
    // A closing body tag inside the fragment must not let the script behind it through.
    EXPECT_EQ(CleanHtmlFragment(L"x</body><script>y()</script>"), L"x");
    EXPECT_EQ(CleanHtmlFragment(L"<img src=\"http://x/y.png\">"), L"<DIV></DIV>") << "nothing left but the body";
}

// --- the hostile fixture ---

std::wstring Fixture()
{
    // A missing file gives an empty text here, which the test using the fixture checks for first.
    std::ifstream in(std::string(KV_EDITOR_TEST_DATA) + "/hostile.html", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Puts a loopback address in place of each marker. The search can start over each time because
    // the replacement does not contain the marker.
    for (std::size_t at; (at = text.find("CANARY")) != std::string::npos;)
        text.replace(at, 6, "http://127.0.0.1:9");
    return Utf8ToWide(text);
}

// libxml2 gives a null pointer for an attribute without a value, which is read here as empty text.
std::string Lower(const xmlChar* s)
{
    return AsciiLower(s ? reinterpret_cast<const char*>(s) : "");
}

// What libxml2 finds in the cleaned text that could run or load.
std::vector<std::string> Dangers(const std::string& html)
{
    std::vector<std::string> found;
    // Recovery mode builds a tree even from broken markup, and NONET keeps the parser itself from
    // loading anything. A text that gives no tree at all counts as a finding.
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return {"does not parse"};
    const std::vector<std::string> banned = {"script", "iframe", "frame", "frameset", "object",   "embed", "base",
                                             "link",   "style",  "svg",   "math",     "template", "form",  "textarea",
                                             "video",  "audio",  "input", "noscript", "select",   "applet"};
    // The stack holds the first node of each sibling list still to be visited, and the inner loop
    // walks along the list. Deep nesting therefore costs no call depth.
    std::vector<xmlNode*> stack = {xmlDocGetRootElement(doc)};
    while (!stack.empty()) {
        xmlNode* n = stack.back();
        stack.pop_back();
        for (; n; n = n->next) {
            if (n->type == XML_COMMENT_NODE)
                found.push_back("a comment");
            if (n->type != XML_ELEMENT_NODE)
                continue;
            const std::string tag = Lower(n->name);
            for (const std::string& b : banned) {
                if (tag == b)
                    found.push_back("element " + tag);
            }
            for (xmlAttr* a = n->properties; a; a = a->next) {
                const std::string name = Lower(a->name);
                // The string is allocated by libxml2 and has to be freed here, after Lower has
                // copied it.
                xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
                const std::string value = Lower(v);
                xmlFree(v);
                // rfind with position 0 is a test for a prefix, used in the same way in the checks
                // below.
                if (name.rfind("on", 0) == 0)
                    found.push_back(tag + " handler " + name);
                // Only http, https and mailto links pass, so an empty or relative href is reported
                // as well.
                if (name == "href" && value.rfind("http", 0) != 0 && value.rfind("mailto:", 0) != 0)
                    found.push_back(tag + " href " + value);
                // These attributes make a viewer load something, so only inline PNG and GIF data
                // is accepted in them.
                if ((name == "src" || name == "background" || name == "poster" || name == "data" || name == "action") &&
                    value.rfind("data:image/png", 0) != 0 && value.rfind("data:image/gif", 0) != 0)
                    found.push_back(tag + " " + name + " " + value);
                if (name == "style" &&
                    (value.find("url") != std::string::npos || value.find("expression") != std::string::npos))
                    found.push_back(tag + " style " + value);
            }
            if (tag == "meta") {
                xmlChar* equiv = xmlGetProp(n, reinterpret_cast<const xmlChar*>("http-equiv"));
                // A META without http-equiv reads as empty and passes. With one, only content-type
                // is accepted.
                if (!Lower(equiv).empty() && Lower(equiv) != "content-type")
                    found.push_back("meta " + Lower(equiv));
                xmlFree(equiv);
            }
            if (n->children)
                stack.push_back(n->children);
        }
    }
    xmlFreeDoc(doc);
    return found;
}

// Checks from two sides: nothing dangerous may be left, yet the readable text, the inline picture
// and the mail link have to survive. A clean-up that threw everything away would fail too.
TEST(EditorCleanup, HostileMarkupKeepsNothingThatRunsOrLoads)
{
    const std::wstring fixture = Fixture();
    ASSERT_FALSE(fixture.empty());
    // Shows that Dangers does find something in the raw fixture. Without this, an empty result
    // after the clean-up would prove nothing.
    ASSERT_FALSE(Dangers(WideToUtf8(fixture)).empty()) << "the fixture is hostile to begin with";

    CEditorDocument doc;
    ASSERT_TRUE(doc.LoadHtml(fixture));
    const std::wstring once = doc.GetHtml();
    const std::string utf8 = WideToUtf8(once);
    EXPECT_EQ(Dangers(utf8), std::vector<std::string>()) << utf8;
    // A plain text search also catches the address in places that Dangers does not look at, such
    // as running text or other attributes.
    EXPECT_EQ(utf8.find("127.0.0.1"), std::string::npos) << "no address of the canary is left: " << utf8;
    EXPECT_NE(utf8.find("Hostile fixture text \xE5\xB7\xA5\xE4\xBD\x9C\xE6\x97\xA5\xE5\xBF\x97"), std::string::npos);
    EXPECT_NE(utf8.find("<IMG src=\"data:image/png;base64,"), std::string::npos) << "the inline picture stays";
    for (const char* text : {"click me", "styled", "escaped", "commented", "cell", "mis", "nested", "para", "hover"})
        EXPECT_NE(utf8.find(text), std::string::npos) << text;
    EXPECT_NE(utf8.find("<A href=\"mailto:someone@example.com\">mail</A>"), std::string::npos);

    // Cleaning the cleaned text again changes nothing, as a viewer showing a
    // stored message does.
    CEditorDocument again;
    ASSERT_TRUE(again.LoadHtml(once));
    EXPECT_EQ(again.GetHtml(), once);
    // The fragment path has to agree with the document path, so cleaned body content passes
    // through it unchanged.
    EXPECT_EQ(CleanHtmlFragment(doc.GetBody(false).GetInnerHtml()), doc.GetBody(false).GetInnerHtml());
}

TEST(EditorCleanup, ASecondTreeAndABodyInTheHeadAreCleanedWhereTheyLand)
{
    // Found by the fuzzer: libxml2 leaves a second HTML tree at the top, or
    // puts the body inside the head; both are written in the body, cleaned.
    const std::wstring inputs[] = {
        L"<html><head><title>t</title></head></html><html><body><div onclick=x>two</div>"
        L"<object data=y></object><img src=x onerror=z></body></html>",
        L"<html><head><meta charset=utf-8><body><div onmouseover=x>in head</div></body></head></html>",
        L"<html><head>stray <b>text</b><scriptx>z</scriptx></head><body><div>b</div></body></html>",
    };
    for (const std::wstring& input : inputs) {
        CEditorDocument doc;
        ASSERT_TRUE(doc.LoadHtml(input));
        const std::string out = WideToUtf8(doc.GetHtml());
        EXPECT_EQ(Dangers(out), std::vector<std::string>()) << out;
        // The head has to close directly before the body opens, so nothing may be left between the
        // two.
        EXPECT_NE(out.find("</HEAD><BODY>"), std::string::npos) << out;
        CEditorDocument again;
        ASSERT_TRUE(again.LoadHtml(doc.GetHtml()));
        // Loading the output again has to give the same text, which shows that moved content has
        // found its final place.
        EXPECT_EQ(WideToUtf8(again.GetHtml()), out);
    }
    CEditorDocument doc;
    ASSERT_TRUE(doc.LoadHtml(inputs[0]));
    EXPECT_NE(doc.GetHtml().find(L"<DIV>two</DIV>"), std::wstring::npos) << WideToUtf8(doc.GetHtml());
    ASSERT_TRUE(doc.LoadHtml(inputs[2]));
    // The unknown tag starting with "script" is dissolved and its text stays, so tag names must be
    // compared whole and not by prefix.
    EXPECT_NE(doc.GetHtml().find(L"stray <B>text</B>z"), std::wstring::npos) << WideToUtf8(doc.GetHtml());
    // The document's own body content comes after the text that was moved out of the head.
    EXPECT_NE(doc.GetHtml().find(L"<DIV>b</DIV></BODY>"), std::wstring::npos);
}

// No exact result is given for these inputs, since the parser decides how broken markup is
// repaired. What counts is that the second cleaning changes nothing and that no danger is found.
// The last inputs carry quotes and a script tag inside attribute values, which must be written so
// that the next parse still reads them as values.
TEST(EditorCleanup, MisnestedAndBrokenMarkupCleansToAFixedPoint)
{
    const std::wstring inputs[] = {
        L"<b><i>a</b>b</i><p>c<p>d",
        L"<table><tr><td>a<table><tr><td>b</table></td><td>c</tr>",
        L"<div><font size=3><div>x</font></div>y",
        L"<a href=http://x/><a href=https://y/>z</a></a>",
        L"<ul><li>a<li>b</ul><hr noshade size=3><br><wbr>",
        L"<td>lonely cell</td><tr><td>row</td></tr>",
        L"<div title=\"a&quot;b\" align='x\"y'>q</div>",
        L"<img src=\"data:image/gif;base64,R0lGOD\" alt='\"><script>x</script>'>",
    };
    for (const std::wstring& input : inputs) {
        CEditorDocument first;
        ASSERT_TRUE(first.LoadHtml(input));
        CEditorDocument second;
        // The second document starts from the first one's output, so markup that the parser would
        // repair once more shows up as a difference.
        ASSERT_TRUE(second.LoadHtml(first.GetHtml()));
        EXPECT_EQ(second.GetHtml(), first.GetHtml()) << Narrow(input);
        EXPECT_EQ(Dangers(Narrow(first.GetHtml())), std::vector<std::string>()) << Narrow(first.GetHtml());
    }
}

}  // namespace
