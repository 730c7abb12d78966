#pragma once
// The emoticons of chat texts: 60 codes, each "/" and two characters, in the
// order of the emoticon images (code i is image i of the strip), and the
// split of a text into plain pieces, emoticons and picture placeholders.
//
// The codes are prefix-free among themselves and against the picture
// placeholder "/:<bo>", so a text splits one way only; none holds ">" or
// "}", which the command packet escapes. No window, no state; any thread.
#include <string>
#include <vector>

#include "uibase/KVUIBaseExport.h"

// The placeholder of a picture inside a rich message's text.
inline constexpr wchar_t kPicturePlaceholder[] = L"/:<bo>";
// The user value of a picture object in a rich-edit control; an emoticon's
// is its index.
inline constexpr int kPictureUserValue = 1000;
inline constexpr int kEmotionCount = 60;
// The strip of emoticon images: 20 x 20 cells on the mask colour.
inline constexpr int kEmotionSize = 20;

KVUIBASE_API const std::vector<std::wstring>& GetEmotionCodes();

struct CEmotionPiece {
    enum Kind { Text, Emotion, Picture };
    Kind kind = Text;
    std::wstring text;  // Text: the characters; otherwise the code as written
    int index = -1;     // Emotion: its index
};

// The text in pieces, in order: at each "/" the codes are tried in table
// order (the text must not end inside the code), then the placeholder; a "/"
// that starts neither is ordinary text. Neighbouring plain characters form
// one piece.
KVUIBASE_API std::vector<CEmotionPiece> SplitEmotionText(const std::wstring& text);
