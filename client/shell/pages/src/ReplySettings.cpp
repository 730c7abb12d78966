/*
 * Loads, edits and saves the two reply lists and the automatic reply switch. Each list has its own
 * file in the application folder, while the switch belongs to the login settings. Edits change
 * only the copies held here and set a modified flag, without which Save does nothing.
 */
#include "shell/ReplySettings.h"

#include "ini/ReplyFiles.h"

namespace {

// The same names are used for reading and writing; changing a spelling would keep existing files
// from being read as before.
const wchar_t* ElementOf(REPLY_KIND kind)
{
    return kind == REPLY_KIND::QUICK ? L"QuikReply" : L"AutoReply";
}

}  // namespace

std::wstring CReplySettings::FilePath(REPLY_KIND kind) const
{
    return m_owner.Settings().AppFolder() + (kind == REPLY_KIND::QUICK ? kQuickReplyFile : kAutoReplyFile);
}

void CReplySettings::Load()
{
    for (REPLY_KIND kind : {REPLY_KIND::QUICK, REPLY_KIND::AUTO}) {
        CReplyList& list = List(kind);
        list = CReplyList(ReadReplyFile(FilePath(kind), ElementOf(kind)));
        list.Select(0);
    }
    m_autoOn = m_owner.Settings().enableAutoReply;
    m_modified = false;
}

bool CReplySettings::Add(REPLY_KIND kind, const std::wstring& text)
{
    if (text.empty()) {
        if (kind == REPLY_KIND::QUICK)
            m_owner.ShowMessage(L"快捷回复内容不能为空", L"提示", PAGE_ICON::INFORMATION);
        else
            m_owner.ShowMessage(L"自动回复内容不能为空！", m_owner.AppTitle(), PAGE_ICON::WARNING);
        return false;
    }
    List(kind).Add(text);
    m_modified = true;
    return true;
}

bool CReplySettings::Delete(REPLY_KIND kind)
{
    if (!List(kind).DeleteSelected())
        return false;
    m_modified = true;
    return true;
}

void CReplySettings::SetAutoReply(bool on)
{
    m_autoOn = on;
    m_modified = true;
}

bool CReplySettings::Save()
{
    if (!m_modified)
        return true;
    m_modified = false;
    // A failure here does not stop the switch and the other list from being saved; the failed
    // paths are gathered for one message.
    bool written = WriteReplyFile(FilePath(REPLY_KIND::QUICK), ElementOf(REPLY_KIND::QUICK), m_quick.Texts());
    std::wstring failed = written ? std::wstring() : FilePath(REPLY_KIND::QUICK);
    m_owner.Settings().enableAutoReply = m_autoOn;
    m_owner.SaveLoginSettings();
    if (!WriteReplyFile(FilePath(REPLY_KIND::AUTO), ElementOf(REPLY_KIND::AUTO), m_auto.Texts())) {
        written = false;
        failed += (failed.empty() ? L"" : L"\n") + FilePath(REPLY_KIND::AUTO);
    }
    if (!written) {
        // Marked again so that the next Save repeats the whole write, including the file that
        // succeeded.
        m_modified = true;
        m_owner.ShowMessage(L"回复设置无法保存到文件：\n" + failed, L"提示", PAGE_ICON::WARNING);
    }
    return written;
}
