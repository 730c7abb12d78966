// The emoticon codes and the split of a chat text into pieces.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "uibase/EmotionText.h"

namespace {

TEST(EmotionText, SixtyPrefixFreeCodesThatNeverMeetThePicturePlaceholder)
{
    // Held by reference, so the address comparison in the inner loop below works on the elements
    // of one and the same vector.
    const std::vector<std::wstring>& codes = GetEmotionCodes();
    ASSERT_EQ(codes.size(), static_cast<std::size_t>(kEmotionCount));
    const std::wstring placeholder = kPicturePlaceholder;
    std::set<std::wstring> seen;
    for (const std::wstring& c : codes) {
        EXPECT_EQ(c.front(), L'/') << c;
        // The insert reports false for a code already in the set, so a duplicate is named here.
        EXPECT_TRUE(seen.insert(c).second) << c;
        // The command packet escapes ">" and reads "/:}" as ">".
        EXPECT_EQ(c.find_first_of(L">}"), std::wstring::npos) << c;
        // A search with rfind from position 0 can match only at the start, so 0 means "begins
        // with". Both directions are checked because either string could be the shorter one.
        EXPECT_NE(placeholder.rfind(c, 0), 0u) << c << " is a prefix of the placeholder";
        EXPECT_NE(c.rfind(placeholder, 0), 0u) << "the placeholder is a prefix of " << c;
        for (const std::wstring& other : codes) {
            if (&other != &c) {
                EXPECT_NE(other.rfind(c, 0), 0u) << c << " is a prefix of " << other;
            }
        }
    }
}

// Writes the split as one short string so that a case can be compared at a glance: "hi /:D and /:(
// !" becomes T(hi )E2T( and )E1T( !).
std::wstring Pieces(const std::wstring& text)
{
    std::wstring out;
    for (const CEmotionPiece& p : SplitEmotionText(text)) {
        switch (p.kind) {
        case CEmotionPiece::Text: out += L"T(" + p.text + L")"; break;
        case CEmotionPiece::Emotion: out += L"E" + std::to_wstring(p.index); break;
        case CEmotionPiece::Picture: out += L"P"; break;
        }
    }
    return out;
}

TEST(EmotionText, TextsSplitIntoPlainPiecesEmoticonsAndPictures)
{
    // Unfinished codes such as "/:" and "/:<b" stay text, and in "//:)" the code starts only at
    // the second slash.
    struct Case {
        std::wstring text, pieces;
    } cases[] = {
        {L"", L""},
        {L"你好", L"T(你好)"},
        {L"a/b", L"T(a/b)"},
        {L"/:)", L"E0"},
        {L"看/:<bo>", L"T(看)P"},
        {L"/:<bo>/:<bo>", L"PP"},
        {L"hi /:D and /:( !", L"T(hi )E2T( and )E1T( !)"},
        {L"end/:", L"T(end/:)"},
        {L"end/", L"T(end/)"},
        {L"/:<b", L"T(/:<b)"},
        {L"//:)", L"T(/)E0"},
        {L"http://x.org/:)", L"T(http://x.org)E0"},
        {L"/:_/:.", L"E59E58"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
}

}  // namespace
