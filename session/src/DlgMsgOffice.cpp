// The session window's office files: the voice-mail recorder, the
// office-file dialog and the send of each file to the peer's office-file
// cabinet.
#include "AVMediaFactory.h"
#include "DlgAudioRecorder.h"
#include "DlgMsg.h"
#include "DlgOrgFile.h"
#include "base/TextConv.h"
#include "ui/ControlTable.h"

void CDlgMsg::RecordVoiceMail()
{
    // As the input pane's command 7014: the recorder runs from the loop,
    // not inside the caller.
    m_posts.Post([this] { RunVoiceMail(); });
}

void CDlgMsg::RunVoiceMail()
{
    if (m_voiceMailOpen || m_released)
        return;
    m_voiceMailOpen = true;
    const tagUserInfo& self = m_peer.Self();
    CDlgAudioRecorder dialog(this, {m_media ? *m_media : AVMediaFactory(), m_loop, m_notify.GetRecordFolder(),
                                    self.nickname, self.depart, m_programFolder});
    const int code = RunModal(dialog);
    m_voiceMailOpen = false;
    if (code == IDOK && !m_released)
        SendOfficeNote(dialog.GetRecordingPath(), dialog.GetNote(), true, 0);
}

void CDlgMsg::ShowOrgFileDialog(const std::wstring& path)
{
    // One at a time: a request meanwhile is dropped.
    if (m_orgFileOpen || m_released)
        return;
    m_orgFileOpen = true;
    CDlgOrgFile::tagSetup setup;
    setup.initialPath = path;
    setup.programFolder = m_programFolder;
    setup.icons = m_notify.GetFileIconList();
    setup.iconIndex = [this](const std::wstring& extension) { return m_notify.GetFileIconIndex(extension, true); };
    CDlgOrgFile dialog(this, std::move(setup));
    const int code = RunModal(dialog);
    m_orgFileOpen = false;
    if (code != IDOK || m_released)
        return;
    for (const std::wstring& file : dialog.GetPaths())
        SendOfficeNote(file, dialog.GetNote(), false, dialog.GetImportance());
}

void CDlgMsg::SendOfficeNote(const std::wstring& path, const std::wstring& note, bool voiceMail,
                             std::uint8_t importance)
{
    if (m_released)
        return;
    if (m_officeSender) {
        m_officeSender(path, note, voiceMail, importance);
        return;
    }
    // The offline upload carries the note in the ANSI code page.
    SendOfficeFile(path, PW2A(note), voiceMail, importance);
}
