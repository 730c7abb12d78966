/*
 * Cuts a message into runs of plain text, emotion codes and picture placeholders, in reading
 * order. The code table supplies both the strings to look for and, by position, the index an
 * emotion piece carries.
 */
#include "uibase/EmotionText.h"

#include <cwchar>

// The position in this table is the picture's index, so reordering changes which picture a code
// shows. The list is built on the first call and the reference stays valid afterwards.
const std::vector<std::wstring>& GetEmotionCodes()
{
    // Ten expressions in each of six faces, in the strip's order.
    static const std::vector<std::wstring> codes = {
        L"/:)", L"/:(", L"/:D", L"/:P", L"/:O", L"/:|", L"/:*", L"/:@", L"/:$", L"/:S",
        L"/:X", L"/:Z", L"/:?", L"/:!", L"/:B", L"/:L", L"/:Q", L"/:W", L"/:Y", L"/:K",
        L"/:H", L"/:T", L"/:U", L"/:V", L"/:G", L"/:F", L"/:E", L"/:C", L"/:A", L"/:I",
        L"/:J", L"/:M", L"/:N", L"/:R", L"/:0", L"/:1", L"/:2", L"/:3", L"/:4", L"/:5",
        L"/:6", L"/:7", L"/:8", L"/:9", L"/:#", L"/:%", L"/:&", L"/:+", L"/:-", L"/:=",
        L"/:[", L"/:]", L"/:{", L"/:~", L"/:^", L"/:'", L"/:;", L"/:,", L"/:.", L"/:_",
    };
    return codes;
}

std::vector<CEmotionPiece> SplitEmotionText(const std::wstring& text)
{
    const std::vector<std::wstring>& codes = GetEmotionCodes();
    const std::size_t placeholderLen = std::wcslen(kPicturePlaceholder);
    std::vector<CEmotionPiece> pieces;
    // Start of the plain text not yet put out; scan may run ahead of it.
    std::size_t pending = 0;
    auto flush = [&](std::size_t end) {
        if (end > pending)
            pieces.push_back({CEmotionPiece::Text, text.substr(pending, end - pending), -1});
    };
    std::size_t scan = 0;
    while (true) {
        const std::size_t slash = text.find(L'/', scan);
        if (slash == std::wstring::npos)
            break;
        int found = -1;
        // The codes are distinct and three characters long, so no code can hide another. Near the
        // end of the text compare sees a shorter remainder and simply fails to match.
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (text.compare(slash, codes[i].size(), codes[i]) == 0) {
                found = static_cast<int>(i);
                break;
            }
        if (found >= 0) {
            flush(slash);
            pieces.push_back({CEmotionPiece::Emotion, codes[static_cast<std::size_t>(found)], found});
            scan = pending = slash + codes[static_cast<std::size_t>(found)].size();
        } else if (text.compare(slash, placeholderLen, kPicturePlaceholder) == 0) {
            flush(slash);
            pieces.push_back({CEmotionPiece::Picture, kPicturePlaceholder, -1});
            scan = pending = slash + placeholderLen;
        } else {
            // An ordinary slash stays in the pending run: "a/b" is one text piece, and "//:)"
            // gives the text "/" followed by emotion 0.
            scan = slash + 1;
        }
    }
    // Puts out what follows the last match; an empty text yields no pieces.
    flush(text.size());
    return pieces;
}
