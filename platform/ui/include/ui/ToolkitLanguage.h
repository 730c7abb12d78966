#pragma once
// The toolkit's own texts (its stock buttons, the wizard's buttons, its
// dialogs) in the interface language. The settings name the language by its
// language file ("Languages\default-chs.xml"), whose suffix tells which.
//
// Threads: user-interface thread.
#include <string>

#include "ui/KVUiExport.h"

// The toolkit's language (a wxLanguage) of a language file: "-chs"
// simplified Chinese, "-cht" traditional Chinese, "-jp" Japanese, any other
// English.
KVUI_API int ToolkitLanguageOf(const std::wstring& languageFile);

// Has the toolkit translate its texts into the language of languageFile from
// the system's catalogues (Debian's wx3.2-i18n); false when the system holds
// none for it: the texts then stay the toolkit's own English.
KVUI_API bool UseToolkitLanguage(const std::wstring& languageFile);
