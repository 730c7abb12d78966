#pragma once
// The export of the history window: the loaded rows as a text file, each
// row two lines ("发信人：" sender, tab, "收信人：" receiver, tab, "时间："
// time; then the text as it stands), every line ending in CR LF. The bytes
// are the rows' narrow ANSI (GBK) strings as loaded; nothing is converted.
//
// Threads: any; no state.
#include <string>
#include <vector>

#include "im/MsgHisListModel.h"

std::string MsgHisExportText(const std::vector<MsgHisRow>& rows);

// Creates or empties the file and writes the bytes; true only when every
// byte was written and the file closed. reason gets why not.
bool WriteMsgHisExport(const std::wstring& path, const std::string& bytes, std::wstring& reason);
