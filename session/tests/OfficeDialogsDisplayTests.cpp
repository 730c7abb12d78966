// The voice-mail recorder and the office-file dialog run modally by the
// session window, driven from inside their modal loops, with the default
// skin; the sends reach the window's office-file sender.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/weakref.h>

#include "DlgAudioRecorder.h"
#include "DlgMsg.h"
#include "DlgOrgFile.h"
#include "FakeMediaFactory.h"
#include "NullDlgMsgNotify.h"
#include "SkinnedGui.h"
#include "TempFolder.h"
#include "base/TextConv.h"
#include "ui/ControlTable.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

// Handed to SkinnedGui below and dereferenced in SetUp, so it has to be filled before the first
// test starts.
std::unique_ptr<CWxThreadLoop> g_loop;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(
    kvtest::SkinnedGui("dlgmsg_office_display_tests", wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring(), g_loop)));

// Names a folder of the test for recordings, where the base host would answer with an empty path.
class Host : public RecordingDlgMsgNotify {
public:
    std::wstring GetRecordFolder() override { return recordFolder; }
    std::wstring recordFolder;
};

// Finds the dialog through the list of top-level windows, because the session window creates it
// and hands out no pointer. A dialog that exists but whose modal loop has not begun is passed
// over, since ending it then would be too early.
template <class Dialog>
Dialog* OpenDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<Dialog*>(w); d && d->IsModalRunning())
            return d;
    return nullptr;
}

// One call of the office-file sender. The importance is widened from a byte to an int, so that a
// failed comparison prints a number and not a character.
struct tagSend {
    std::wstring path, note;
    bool voiceMail;
    int importance;
};

// A session window whose dialogs run modally, which blocks the test inside RecordVoiceMail or
// SendOrgFile. Each test therefore first posts its steps with Inside and then makes the blocking
// call; the results gather in sends and boxes and are compared after it.
class OfficeDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the path is set here; the folder itself is not made, so that the first test can see
        // the recorder make it.
        host.recordFolder = UTF82WCS(folder / "recordings");
        window = new CDlgMsg(host, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"爱丽丝", 1),
                             UTF82WCS(folder.Path() + "/"), *g_loop);
        // The fake media and the sender are in place before the window is created, so no real
        // microphone is opened and nothing is sent out.
        window->SetMediaFactory(media);
        window->SetOfficeFileSender([this](const std::wstring& p, const std::wstring& n, bool v, std::uint8_t i) {
            sends.push_back({p, n, v, i});
        });
        window->Create();
        window->ShowSession(false);
        ASSERT_TRUE(WaitUntil([&] { return window->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The weak reference turns null when the window is really destroyed, which may come some
        // turns of the loop after Release. The raw pointer must not be used from then on.
        wxWeakRef<wxWindow> ref(window);
        window->Release();
        EXPECT_TRUE(WaitUntil([&] { return !ref; }));
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    // Runs act inside the next modal loop of that dialog (looked for on
    // each turn of the loop, so that no wait sits under the modal loop);
    // act ends it.
    template <class Dialog>
    void Inside(std::function<void(Dialog&)> act, int turns = 500)
    {
        // Posts itself again with one turn less until the dialog is there. After 500 turns it
        // reports a failure instead of going on for ever. The posted call holds its own copy of
        // act, as this function has long returned when it runs.
        g_loop->Post([this, act, turns] {
            Dialog* dialog = OpenDialog<Dialog>();
            if (!dialog) {
                if (turns > 0)
                    Inside<Dialog>(act, turns - 1);
                else
                    ADD_FAILURE() << "no dialog";
                return;
            }
            // Replaces the message boxes before act starts: a real one would open a further modal
            // loop and wait for a click that never comes.
            dialog->SetMessageBox([this](const std::wstring& text, const std::wstring&) { boxes.push_back(text); });
            act(*dialog);
        });
    }
    static bool Enabled(wxWindow* dialog, UINT id)
    {
        // The controls are children of the client panel, not of the dialog. A control that is
        // missing counts as disabled, so a wrong number cannot pass for an enabled button.
        auto* client = static_cast<CSkinDialog*>(dialog)->GetClientPanel();
        wxWindow* w = GetDlgItem(client, id);
        return w && w->IsEnabled();
    }
    static wxTextCtrl* Note(CSkinDialog& dialog, UINT id)
    {
        return static_cast<wxTextCtrl*>(GetDlgItem(dialog.GetClientPanel(), id));
    }

    CTempFolder folder;
    Host host;
    calltest::CMediaWithWriter media;
    CDlgMsg* window = nullptr;
    std::vector<tagSend> sends;
    std::vector<std::wstring> boxes;
};

}  // namespace

TEST_F(OfficeDialogs, VoiceMailRecordsThenSendsWithItsNote)
{
    using D = CDlgAudioRecorder;
    std::wstring recorded;
    // The lambda uses the test's locals by reference; that holds because RecordVoiceMail blocks
    // below until the dialog has ended.
    Inside<D>([&](D& d) {
        // Idle, nothing recorded: only the start; send asks for a recording.
        EXPECT_TRUE(Enabled(&d, D::IDC_START));
        for (UINT id : {D::IDC_STOP, D::IDC_MONITOR, D::IDC_METER, D::IDC_PREVIEW, D::IDC_SEND})
            EXPECT_FALSE(Enabled(&d, id)) << id;
        // Called directly, past the disabled button, to reach the check in the handler itself; it
        // gives the first of the two boxes.
        d.OnSendVoiceMail();
        d.OnStartRecord();
        EXPECT_FALSE(Enabled(&d, D::IDC_START));
        EXPECT_TRUE(Enabled(&d, D::IDC_STOP) && Enabled(&d, D::IDC_MONITOR) && Enabled(&d, D::IDC_METER));
        d.OnMonitor();
        EXPECT_TRUE(d.Recorder().IsMonitoring());
        // Goes in through the fake microphone's callback, the way captured sound would, so that
        // the recording is not empty when it stops.
        const char packet[10] = {0, 1, 0, 0, 0, 0, 1, 'v', 'v', static_cast<char>(0xF0)};
        media.microphones.back()->notify->OnAudioCapData(packet, sizeof packet);
        d.OnStopRecord();
        EXPECT_FALSE(d.Recorder().IsMonitoring());
        // The player is not installed: no preview; sending is open.
        EXPECT_FALSE(Enabled(&d, D::IDC_PREVIEW));
        EXPECT_TRUE(Enabled(&d, D::IDC_SEND));
        // The temporary stream is closed at the end of the statement, so the file exists when
        // UpdateButtons looks again. Its presence is enough for the preview; it is not run.
        std::ofstream(folder / "KVAVPlayer") << "#!/bin/sh\n";
        d.UpdateButtons();
        EXPECT_TRUE(Enabled(&d, D::IDC_PREVIEW));
        // Read now, because the last send below ends the dialog.
        recorded = d.GetRecordingPath();
        // Blanks alone count as no note: this send gives the second box and leaves the dialog
        // open. The next note keeps its text but loses the blanks around it.
        Note(d, D::IDC_NOTE)->SetValue(L"   ");
        d.OnSendVoiceMail();
        Note(d, D::IDC_NOTE)->SetValue(L"  听一下  ");
        d.OnSendVoiceMail();
    });
    window->RecordVoiceMail();
    EXPECT_TRUE(WaitUntil([&] { return !sends.empty() && !window->IsVoiceMailOpen(); }));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"请录制语音邮件。", L"语音邮件附言不能为空。"}));
    // Three calls of the send handler, two of them refused, leave one send.
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].path, recorded);
    EXPECT_EQ(sends[0].note, L"听一下");
    EXPECT_TRUE(sends[0].voiceMail);
    EXPECT_EQ(sends[0].importance, 0);
    // The recording folder was made; the name is the own user's.
    EXPECT_EQ(std::filesystem::path(WCS2FSPath(recorded)).parent_path().string(), folder / "recordings");
    // Position 0 makes this a test of the beginning of the path; what follows the dash is left
    // open.
    EXPECT_EQ(recorded.find(host.recordFolder + L"/爱丽丝-"), 0u);
}

TEST_F(OfficeDialogs, VoiceMailFileFullStopsWithTheMessageAndClosingSendsNothing)
{
    using D = CDlgAudioRecorder;
    Inside<D>([&](D& d) {
        d.OnStartRecord();
        ASSERT_TRUE(d.Recorder().IsCapturing());
        // The full file is reported from a second thread. This one is stuck in join meanwhile, so
        // the report must not wait for the dialog's thread or neither would go on.
        std::thread writer([&d] { d.Recorder().OnRecordFileFull(); });
        writer.join();
        // The wait runs inside the modal loop and lets the message come over to this thread; only
        // then has the capture been stopped.
        EXPECT_TRUE(WaitUntil([&] { return !boxes.empty(); }));
        EXPECT_FALSE(d.Recorder().IsCapturing());
        EXPECT_TRUE(Enabled(&d, D::IDC_START) && Enabled(&d, D::IDC_SEND));
        // "关闭".
        d.EndDialog(IDCANCEL);
    });
    window->RecordVoiceMail();
    EXPECT_TRUE(WaitUntil([&] { return !boxes.empty() && !window->IsVoiceMailOpen(); }));
    // Exactly one box: the stop that follows a full file adds no message of its own.
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"语音邮件已达到最大长度，停止留言"}));
    EXPECT_TRUE(sends.empty());
}

TEST_F(OfficeDialogs, OfficeFilesListedAndSentWithTheirImportance)
{
    using D = CDlgOrgFile;
    const std::string doc = folder / "Plan.doc", docx = folder / "Notes.docx", big = folder / "big.iso";
    std::ofstream(doc) << "doc";
    std::ofstream(docx) << "docx";
    std::ofstream(big).close();
    // 4ull << 30 is 4294967296 bytes; a plain int would overflow. The size is set without writing
    // the contents, which a usual Linux file system keeps as a hole.
    std::filesystem::resize_file(big, 4ull << 30);
    // On a file system that tells case apart this is a second file beside Plan.doc, with other
    // contents.
    std::ofstream(folder / "PLAN.DOC") << "DOC";
    Inside<D>([&](D& d) {
        // The path handed in is listed; the seal tool is absent.
        ASSERT_EQ(d.List().Rows().size(), 1u);
        EXPECT_FALSE(Enabled(&d, D::IDC_SEAL));
        std::ofstream(folder / "Docshot") << "#!/bin/sh\n";
        d.AddFile(UTF82WCS(folder / "PLAN.DOC"));
        // Still one row: paths that differ only in case are taken as the same entry. The seal
        // button turned on with this call, as the tool's file exists by now.
        EXPECT_EQ(d.List().Rows().size(), 1u);
        EXPECT_TRUE(Enabled(&d, D::IDC_SEAL));
        d.AddFile(UTF82WCS(big));
        d.AddFile(UTF82WCS(docx));
        // Plan.doc and Notes.docx. The big file was refused with a box, so a size of exactly 4 GB
        // is already too much.
        EXPECT_EQ(d.List().Rows().size(), 2u);
        d.CheckRadio(D::IDC_VERY_IMPORTANT);
        // Sent without a note first: it gives the second box and must leave the list and the
        // chosen importance as they are for the send that follows.
        d.OnSend();
        Note(d, D::IDC_NOTE)->SetValue(L"请盖章");
        d.OnSend();
    });
    window->SendOrgFile(UTF82WCS(doc));
    EXPECT_TRUE(WaitUntil([&] { return !sends.empty(); }));
    EXPECT_EQ(boxes,
              (std::vector<std::wstring>{L"文件\"" + UTF82WCS(big) + L"\"大于4GB，无法发送。", L"附言不能为空。"}));
    // One call of the sender for each listed file, in the order of the list, all with the same
    // note and importance.
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].path, UTF82WCS(doc));
    EXPECT_EQ(sends[1].path, UTF82WCS(docx));
    for (const tagSend& s : sends) {
        EXPECT_EQ(s.note, L"请盖章");
        EXPECT_FALSE(s.voiceMail);
        // The value for the very important choice; the voice mail of the first test went out with
        // 0.
        EXPECT_EQ(s.importance, 2);
    }
}

TEST_F(OfficeDialogs, OfficeDialogEmptyListAndClose)
{
    using D = CDlgOrgFile;
    Inside<D>([&](D& d) {
        EXPECT_TRUE(d.List().Empty());
        EXPECT_FALSE(Enabled(&d, D::IDC_SEAL));
        // With a note filled in, the empty list is the only thing left for the send to refuse.
        Note(d, D::IDC_NOTE)->SetValue(L"note");
        d.OnSend();
        d.EndDialog(IDCANCEL);
    });
    // An empty path opens the dialog with no row, unlike the path of a document, which is listed
    // at once.
    window->SendOrgFile(L"");
    EXPECT_TRUE(WaitUntil([&] { return !boxes.empty() && !window->IsOrgFileOpen(); }));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"请选择要发送的办公文件。"}));
    EXPECT_TRUE(sends.empty());
}
