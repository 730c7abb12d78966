// The session window's screenshot tool: one for the window's life, made at
// the first capture; its picture goes into the input at the caret.
#include "DlgMsg.h"
#include "DlgMsgEdit.h"
#include "DlgSrcSel.h"
#include "MsgRichEdit.h"

void CDlgMsg::StartScreenCapture()
{
    if (m_released)
        return;
    if (!m_srcSel)
        m_srcSel = new CDlgSrcSel([this](bool cancelled) { OnCaptureDone(cancelled); });
    m_srcSel->BeginSelect();
}

void CDlgMsg::OnCaptureDone(bool cancelled)
{
    m_srcSel->Hide();
    CDlgMsgEdit* pane = GetInputPane();
    if (cancelled || m_released || !pane)
        return;
    Raise();
    CMsgRichEdit* input = pane->GetInput();
    if (m_srcSel->GetCaptured().IsOk())
        input->InsertPicture(m_srcSel->GetCaptured());
    input->SetFocus();
}

void CDlgMsg::EndScreenCapture()
{
    if (!m_srcSel)
        return;
    CDlgSrcSel* tool = m_srcSel;
    m_srcSel = nullptr;
    tool->Destroy();
}
