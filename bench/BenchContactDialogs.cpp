// The contact dialogs on an X server (run it under Xvfb), with alice's
// session manager signed in to the stand-in servers in this process, which
// hold the demo organisation and 10,000 more accounts:
//  1. "下一页" in the search wizard's result page, from the press until the
//     next ten rows are in the list and drawn, page after page, against a
//     bare server client's SEARCH_FRIEND of the same page until its tenth
//     answer, in the same run: the ratio, and at most 100 ms at p95;
//  2. ShowUserInfo of bob, whose 176 x 144 picture is in alice's picture
//     cache, until the dialog's picture pane is painted: p95 over 20
//     openings after a warm-up, each closed again (at most 150 ms).
// Prints the figures and PASS or FAIL per limit; exits 1 on a failure.
//
// bench_contact_dialogs [presses]   (30 by default)
#include <wx/app.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "ImUser.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "im/DlgUserInfo.h"
#include "im/SearchWizard.h"
#include "im/UserPictureCache.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "shell/DlgImage.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

constexpr int kAccounts = 10000;
// The ids run from 20000 to 29999. A user's name carries its id, which lets main work out which
// name a result page must start with.
constexpr std::uint32_t kFirstAccount = 20000;
const std::wstring kBinFolder = UTF82WCS(KV_BIN_DIR "/");

// The demo organisation and the 10,000 accounts "user20000" and on.
std::string WriteSeed(const std::filesystem::path& dir)
{
    // The demo seed is copied in front unchanged, so alice, bob and their organisation stay as
    // they are and the new accounts only follow.
    std::ifstream in(KV_STANDIN_SEED);
    std::stringstream text;
    text << in.rdbuf();
    for (int i = 0; i < kAccounts; ++i) {
        const std::uint32_t id = kFirstAccount + static_cast<std::uint32_t>(i);
        // The leading line break closes the demo file's last line in case it has none of its own.
        text << "\n[User " << id << "]\nUserName = user" << id << "\nPassword = user-bench\nNickName = 用户" << id
             << "\nDepart = 3\n";
    }
    const std::filesystem::path path = dir / "contact-seed.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed out.
    std::ofstream(path) << text.str();
    return path.string();
}

// Alice's main program less its windows, handing the search answers to the
// open wizard as the main window does.
class CSearchingUser : public CImUser {
public:
    using CImUser::CImUser;
    // Answers that come while no wizard is set are dropped, as after the first measurement.
    void OnSearchFriend(tagUserInfo& info) override
    {
        if (wizard)
            wizard->AddSearchResult(info);
    }
    // Not owned. Main sets it once the wizard exists and clears it before destroying the wizard.
    CSearchWizard* wizard = nullptr;
};

// A bare server client: its SEARCH_FRIEND answers are counted.
class BareNotify : public CKVMTC2SNotifyBase {
public:
    void OnConnected() override { connected = true; }
    void OnLogin(std::uint16_t ret, std::uint32_t) override { signedIn = ret == 0; }
    // Counting is all that happens here, so the bare time holds no list or drawing work to set
    // against the wizard's.
    void OnSearchFriend(tagUserInfo&) override { ++answers; }
    bool connected = false;
    bool signedIn = false;
    int answers = 0;
};

// A 176 x 144 picture as a BMP file's bytes.
std::string PictureBytes()
{
    // Red follows x, green follows y and blue is their mean. The largest values are 175, 143 and
    // 159, so each fits a byte without wrapping.
    wxImage image(176, 144);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 176; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                         static_cast<unsigned char>((x + y) / 2));
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_BMP);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The list's rows are drawn by a child window of the list.
void NotePaints(wxWindow* window, bool& painted)
{
    // Skip() passes the event on to the window's own paint handling; without it the window would
    // not draw itself. The flag is held by reference and must outlive the window.
    window->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& ev) {
        painted = true;
        ev.Skip();
    });
    // Only children that exist at the time of the call are reached, so this has to run after the
    // window has been built.
    for (wxWindow* child : window->GetChildren())
        NotePaints(child, painted);
}

}  // namespace

int main(int argc, char** argv)
{
    // At least five presses are made: an argument of 3, or one that is not a number and so reads
    // as 0, gives 5.
    const int presses = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    wxInitAllImageHandlers();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kv-bench-contacts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        CHeadlessLoop loop;
        SetCurrentThreadLoop(&loop);
        CStandinSettings settings = CStandinHarness::TestSettings();
        settings.seedPath = WriteSeed(dir);
        CStandinHarness harness(settings);
        // Runs the thread's loop and the wx events in turn, as no main loop does it here. Returns
        // whether the condition held, with a last test after the time is up.
        auto pump = [&](const std::function<bool()>& until, int ms = 10000) {
            const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
            while (!until() && Clock::now() < end) {
                loop.RunPending();
                wxTheApp->Yield(true);
            }
            return until();
        };
        // The seed is already written at this point, so the printed time covers the start of the
        // servers alone.
        const Clock::time_point s0 = Clock::now();
        bool ok = harness.Start();
        std::printf("the stand-in with %d more accounts started in %.0f ms\n", kAccounts, Ms(Clock::now() - s0));
        auto alice = std::make_unique<CSearchingUser>(loop);
        BareNotify bareNotify;
        IKVMTC2S* bare = CreateKVClient(bareNotify);
        // Each step runs only if the ones before it succeeded. The bare client signs in as bob,
        // since alice's account is in use by the session manager. The last wait is for the friend
        // list, because the wizard is given alice's friend tree below.
        ok = ok &&
             SignInClient(
                 *alice->client, harness, "alice", pump, [&] { return alice->connected; },
                 [&] { return alice->signedIn; }) &&
             SignInClient(
                 *bare, harness, "bob", pump, [&] { return bareNotify.connected; },
                 [&] { return bareNotify.signedIn; }) &&
             pump([&] { return alice->imc.IsFriendListComplete(); });
        if (!ok) {
            std::printf("the stand-in or a sign-in failed: %s\n", harness.LastError().c_str());
            ++bench::Failures();
        }

        // 1. The result page's "下一页" against the bare search.
        if (ok) {
            std::printf("1. \"下一页\" over %d accounts\n", kAccounts);
            // Holds the wizard's latest request. It tells which row the page was asked from, and
            // it is sent again through the bare client so that both times are for the same page.
            CCmdPacket lastSearch;
            CSearchWizardServices s;
            s.ownUserId = alice->Uid();
            s.appFolder = kBinFolder;
            s.tree = &alice->imc.GetFriendTree();
            s.search = [&](CCmdPacket& p) {
                // Copied before it is passed on, as SearchFriend takes the packet by non-const
                // reference.
                lastSearch = p;
                alice->imc.SearchFriend(p);
            };
            // Printed instead of shown in a window, so a notice cannot hold up an unattended run.
            s.inform = [](const std::wstring& text) { std::printf("  the wizard says: %s\n", WCS2UTF8(text).c_str()); };
            // The search word is the beginning of every generated name, so there are enough
            // matches for page after page of ten.
            auto* wizard = new CSearchWizard(nullptr, s, L"user", SEARCH_ADD_FRIEND);
            alice->wizard = wizard;
            wizard->ShowPage(wizard->FirstPage());
            // Shown without a modal loop, so that the pump keeps control and can time each press.
            wizard->Show();
            wxListCtrl* list = wizard->ResultPage()->List();
            bool painted = false;
            NotePaints(list, painted);
            // An empty list gives an empty string, so the row can be asked for while a page is
            // being replaced.
            const auto firstRow = [&] { return list->GetItemCount() > 0 ? list->GetItemText(0).ToStdString() : ""; };
            if (!pump([&] { return list->GetItemCount() == 10 && wizard->IsShownOnScreen(); })) {
                std::printf("  the first page did not come\n");
                ++bench::Failures();
            }
            std::vector<double> pressMs, bareMs;
            bool pagesRight = true;
            // Also stops when the list does not hold a full page, for example when the first page
            // never came. Too few times are then recorded, which the check after the loop reports.
            for (int i = 0; i < presses && list->GetItemCount() == 10; ++i) {
                const std::string before = firstRow();
                const std::uint32_t startBefore = lastSearch.GetAttribUL("startrow");
                // Cleared just before the press, so a paint of the previous page does not count
                // for the new one.
                painted = false;
                const Clock::time_point p0 = Clock::now();
                wizard->ResultPage()->OnNextPage();
                // Ten rows alone would also fit the old page still standing, so the first row must
                // have changed too, and a paint must have come since the press.
                const bool shown = pump([&] { return list->GetItemCount() == 10 && firstRow() != before && painted; });
                pressMs.push_back(Ms(Clock::now() - p0));
                const std::uint32_t start = lastSearch.GetAttribUL("startrow");
                // The request has to move on by exactly ten rows and the list has to match it: a
                // page asked for from row 10 must begin with user20010. A page that is quick but
                // wrong ends the run.
                if (!shown || start != startBefore + 10 ||
                    firstRow() != "user" + std::to_string(kFirstAccount + start)) {
                    std::printf("  press %d: the page from row %u shows %s\n", i, start, firstRow().c_str());
                    pagesRight = false;
                    break;
                }
                // The same page asked for by the bare client.
                CCmdPacket same = lastSearch;
                // Reset before the request goes out, because the wait below is for exactly ten
                // answers to this one search.
                bareNotify.answers = 0;
                const Clock::time_point b0 = Clock::now();
                bare->SearchFriend(same);
                if (!pump([&] { return bareNotify.answers == 10; })) {
                    std::printf("  the bare search from row %u got %d answers\n", start, bareNotify.answers);
                    pagesRight = false;
                    break;
                }
                bareMs.push_back(Ms(Clock::now() - b0));
            }
            const double p50 = Percentile(pressMs, 0.5), p95 = Percentile(pressMs, 0.95);
            const double b50 = Percentile(bareMs, 0.5), b95 = Percentile(bareMs, 0.95);
            std::printf("  %zu presses until ten rows drawn: p50 %.1f ms, p95 %.1f ms, max %.1f ms\n", pressMs.size(),
                        p50, p95, Percentile(pressMs, 1.0));
            std::printf("  the bare SEARCH_FRIEND round trip: p50 %.1f ms, p95 %.1f ms (ratio at p50 %.1f)\n", b50, b95,
                        b50 > 0 ? p50 / b50 : 0.0);
            // Comparing the number of times with the number of presses also catches a loop that
            // ended early without an error of its own.
            Check(pagesRight && static_cast<int>(pressMs.size()) == presses, "every press showed the next ten rows");
            // Without the test for an empty list, a run with no times at all could pass on a
            // percentile of nothing.
            Check(!pressMs.empty() && p95 <= 100.0, "\"下一页\" within 100 ms at p95");
            // Cleared before the wizard goes, so that a late answer is not handed to a window
            // being destroyed.
            alice->wizard = nullptr;
            wizard->Destroy();
            // The condition never holds, so this simply runs events for 100 ms. The wizard's
            // deferred deletion gets its turn while the painted flag and the packet its handlers
            // refer to still exist.
            pump([] { return false; }, 100);
        }

        // 2. ShowUserInfo with a cached picture.
        if (ok) {
            std::printf("2. ShowUserInfo with a cached 176 x 144 picture\n");
            const std::uint32_t bobId = CStandinHarness::Demo("bob").uid;
            // The picture is handed to OnPicture as if it were the answer to a picture request, so
            // the cache is filled without asking the server.
            const std::string block = CUserPictureCache::BuildBlock("BMP", PictureBytes());
            CCmdPacket picture("VUD_IM", "GET_PICTURE", alice->Uid(), alice->Uid());
            picture.PutAttribUL("userid", bobId);
            picture.PutAttribDT(block.data(), static_cast<std::uint32_t>(block.size()));
            alice->imc.OnPicture(bobId, picture);
            const std::wstring cached = alice->imc.GetUserImage(bobId);
            wxImage check;
            // The file is loaded again and measured, so the openings below start from a picture
            // known to be readable. Its path is what each dialog's own path is compared with
            // later.
            Check(!cached.empty() && check.LoadFile(cached) && check.GetWidth() == 176 && check.GetHeight() == 144,
                  "bob's picture is in the cache");

            CDlgUserInfo* dlg = nullptr;
            bool painted = false;
            bool gone = false;
            // The ordinary factory, with services that take pictures from alice's session. It is
            // wrapped below, so that the bench gets hold of each dialog it makes.
            UserInfoViewFactory made = MakeUserInfoViewFactory(nullptr, alice->imc, [&] {
                CUserInfoServices services;
                services.pictures.appFolder = kBinFolder;
                services.pictures.request = [&](std::uint32_t uid) { return alice->imc.RequestUserImage(uid); };
                services.pictures.cached = [&](std::uint32_t uid) { return alice->imc.GetUserImage(uid); };
                services.ownUserId = alice->Uid();
                services.inform = [](const std::wstring&) {};
                return services;
            });
            alice->imc.SetUserInfoViewFactory([&](std::function<void()> closed) -> IUserInfoView* {
                IUserInfoView* view = made(std::move(closed));
                // If the view is of another type, dlg stays null and the opening is reported as
                // not painted once the wait runs out.
                dlg = dynamic_cast<CDlgUserInfo*>(view);
                if (dlg) {
                    // Only the picture pane is watched. A paint elsewhere in the dialog would say
                    // nothing about the picture.
                    if (wxWindow* pane = dlg->BasePage()->FindWindow(CDlgImage::IDD))
                        NotePaints(pane, painted);
                    // Destroy events of child windows travel up to the dialog too, hence the
                    // comparison with the dialog itself. The pointer is captured by value because
                    // dlg is set anew for every opening.
                    dlg->Bind(wxEVT_DESTROY, [&gone, d = dlg](wxWindowDestroyEvent& ev) {
                        if (ev.GetEventObject() == d)
                            gone = true;
                        ev.Skip();
                    });
                }
                return view;
            });
            tagUserInfo bob;
            bob.userid = bobId;
            bob.username = "bob";
            bob.nickname = PW2A(L"鲍勃");
            bob.email = "bob@demo.invalid";
            bob.showemail = 1;
            bob.onlinetoday = 125;
            // Of the 23 openings the first three, 0 to 2, are checked like the others but their
            // times are not kept.
            constexpr int kWarmUp = 3, kOpenings = 20;
            std::vector<double> openMs;
            bool right = true;
            for (int i = 0; i < kWarmUp + kOpenings; ++i) {
                // All three are reset before the clock starts, so nothing left over from the
                // previous dialog can end the wait early.
                painted = false;
                gone = false;
                dlg = nullptr;
                const Clock::time_point o0 = Clock::now();
                alice->imc.ShowUserInfo(bob);
                // The pointer is tested first, as it is null until the factory has run.
                const bool shown = pump([&] { return dlg && painted && dlg->IsShownOnScreen(); });
                const double ms = Ms(Clock::now() - o0);
                // A dialog that was not shown may have left dlg null, so that case has to be
                // settled before the path is read. Comparing paths makes sure that the cached
                // picture was the one on show.
                if (!shown || dlg->BasePage()->PicturePath() != cached) {
                    std::printf("  opening %d: the dialog %s\n", i, shown ? "shows another picture" : "did not paint");
                    right = false;
                    break;
                }
                if (i >= kWarmUp)
                    openMs.push_back(ms);
                // The next opening waits until this dialog is really destroyed, so that each time
                // is for a new dialog. From then on dlg points to nothing valid until the next
                // round clears it.
                dlg->Close();
                if (!pump([&] { return gone; })) {
                    std::printf("  opening %d: the dialog did not close\n", i);
                    right = false;
                    break;
                }
            }
            const double p95 = Percentile(openMs, 0.95);
            std::printf("  %zu openings until painted: p50 %.1f ms, p95 %.1f ms, max %.1f ms\n", openMs.size(),
                        Percentile(openMs, 0.5), p95, Percentile(openMs, 1.0));
            Check(right && openMs.size() == static_cast<std::size_t>(kOpenings), "every opening showed the picture");
            Check(!openMs.empty() && p95 <= 150.0, "ShowUserInfo within 150 ms at p95");
            // The wrapper refers to locals of this block, such as dlg, painted and made, so it is
            // taken out before they go.
            alice->imc.SetUserInfoViewFactory(nullptr);
        }

        // The session manager and the bare client go first, while the servers still run and the
        // loop is still current. Work they leave queued is then run before the loop is taken away
        // and the servers stop.
        alice.reset();
        bare->Release();
        loop.RunPending();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
    }
    std::filesystem::remove_all(dir);
    wxEntryCleanup();
    return bench::Failures() ? 1 : 0;
}
