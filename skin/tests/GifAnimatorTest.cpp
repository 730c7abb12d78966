// Animated pictures on a driven clock: frame order and per-frame delays, a
// one-frame GIF that is not animated, pause and resume, loading anew.
#include <gtest/gtest.h>

#include <wx/anidecod.h>
#include <wx/gifdecod.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/mstream.h>
#include <wx/palette.h>
#include <wx/quantize.h>
#include <wx/wfstream.h>

#include "SkinTestEnv.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "skin/GifAnimator.h"
#include "skin/ImageStatic.h"
#include "ui/Gdi.h"

namespace {

class AnimatorTest : public ::testing::Test {
protected:
    // Advances the clock and runs what became due.
    void Advance(std::uint32_t ms)
    {
        // The clock has to move first, because the loop runs only what is due at the time it then
        // finds.
        clock.Advance(ms);
        loop.RunPending();
    }
    CTestClock clock{1000};
    CHeadlessLoop loop;
    std::vector<int> shown;
};

TEST_F(AnimatorTest, FramesInOrderEachForItsOwnDelay)
{
    CGifAnimator anim(loop, [this](int f) { shown.push_back(f); });
    ASSERT_TRUE(anim.Start({100, 50, 200}));
    // Frame 0 is shown by Start itself, before any time has passed.
    EXPECT_EQ(shown, std::vector<int>({0}));
    // Each delay is tested from both sides: 99 ms shows nothing new and 1 more shows frame 1, then
    // 49 + 1 and 199 + 1 do the same for the others, and the last one wraps to frame 0. The lists
    // are cumulative, since shown is never cleared.
    struct Step {
        std::uint32_t advance;
        std::vector<int> shown;
    } const steps[] = {
        {99, {0}}, {1, {0, 1}}, {49, {0, 1}}, {1, {0, 1, 2}}, {199, {0, 1, 2}}, {1, {0, 1, 2, 0}}, {100, {0, 1, 2, 0, 1}},
    };
    for (const Step& s : steps) {
        Advance(s.advance);
        EXPECT_EQ(shown, s.shown) << "after " << s.advance;
    }
}

TEST_F(AnimatorTest, OneFrameIsNotAnimatedAndZeroCyclesAreSlowed)
{
    CGifAnimator anim(loop, [this](int f) { shown.push_back(f); });
    // A single frame is refused: Start returns false and the callback isn't called, so showing the
    // picture is left to the caller.
    EXPECT_FALSE(anim.Start({100}));
    EXPECT_FALSE(anim.IsRunning());
    EXPECT_TRUE(shown.empty());
    // Delays that add up to zero would make a cycle that takes no time, so each frame gets
    // kZeroCycleDelayMs instead. A lone zero, as in the second part, is kept.
    ASSERT_TRUE(anim.Start({0, 0}));
    EXPECT_EQ(anim.DelayOf(0), CGifAnimator::kZeroCycleDelayMs);
    Advance(CGifAnimator::kZeroCycleDelayMs);
    EXPECT_EQ(shown, std::vector<int>({0, 1}));
    // One zero delay among others shows the next frame at once.
    shown.clear();
    ASSERT_TRUE(anim.Start({0, 100}));
    Advance(1);
    EXPECT_EQ(shown, std::vector<int>({0, 1}));
}

TEST_F(AnimatorTest, PauseHoldsTheNextFrameAndResumeShowsAnOverdueOneAtOnce)
{
    CGifAnimator anim(loop, [this](int f) { shown.push_back(f); });
    ASSERT_TRUE(anim.Start({100, 100}));
    Advance(50);
    anim.SetPause(true);
    EXPECT_TRUE(anim.IsPaused());
    Advance(500);
    EXPECT_EQ(shown, std::vector<int>({0}));
    anim.SetPause(false);
    // Frame 1 fell due at 100 ms, during the pause, so SetPause shows it directly without the
    // clock moving. Its own delay counts from the resume, hence 99 + 1 until frame 0.
    EXPECT_EQ(shown, std::vector<int>({0, 1}));
    Advance(99);
    EXPECT_EQ(shown, std::vector<int>({0, 1}));
    Advance(1);
    EXPECT_EQ(shown, std::vector<int>({0, 1, 0}));
    // A pause and resume within the delay changes nothing.
    anim.SetPause(true);
    // Paused time counts towards the delay: 30 paused and 70 running make up the 100.
    Advance(30);
    anim.SetPause(false);
    Advance(70);
    EXPECT_EQ(shown, std::vector<int>({0, 1, 0, 1}));
    anim.Stop();
    Advance(1000);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_EQ(loop.PendingCount(), 0u);
}

// Writes an animated GIF whose frames have these delays (in hundredths of
// a second, as the file keeps them) and colours.
void WriteGif(const std::wstring& path, const std::vector<int>& delaysCs, const std::vector<COLORREF>& colours)
{
    EnsureImageHandlers();
    wxImageArray frames;
    for (COLORREF c : colours) {
        wxImage img(8, 6);
        img.SetRGB(wxRect(0, 0, 8, 6), static_cast<unsigned char>(GetRValue(c)), static_cast<unsigned char>(GetGValue(c)),
                   static_cast<unsigned char>(GetBValue(c)));
        // Animations are saved from palette images.
        wxImage quantized;
        wxPalette* palette = nullptr;
        // Quantize allocates the palette and leaves it to the caller. The image keeps its own
        // reference to the shared data, so deleting it after SetPalette is fine.
        ASSERT_TRUE(wxQuantize::Quantize(img, quantized, &palette, 16, nullptr,
                                         wxQUANTIZE_INCLUDE_WINDOWS_COLOURS | wxQUANTIZE_FILL_DESTINATION_IMAGE));
        quantized.SetPalette(*palette);
        delete palette;
        frames.Add(quantized);
    }
    wxMemoryOutputStream out;
    wxGIFHandler handler;
    if (frames.size() == 1)
        ASSERT_TRUE(handler.SaveFile(&frames[0], out, false));
    else
        ASSERT_TRUE(handler.SaveAnimation(frames, &out, false, 10));
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    // Each frame's graphic control extension: 21 F9 04 flags delay(2) index 00.
    size_t frame = 0;
    // The bound keeps the whole 8-byte block inside the buffer, so the two delay bytes can be
    // written without a further check. SaveAnimation takes one delay for all frames, so the
    // individual ones are patched in here, low byte first: 30 becomes 1E 00.
    for (size_t i = 0; i + 7 < bytes.size() && frame < delaysCs.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0x21 && static_cast<unsigned char>(bytes[i + 1]) == 0xF9 && bytes[i + 2] == 4) {
            bytes[i + 4] = static_cast<char>(delaysCs[frame] & 0xFF);
            bytes[i + 5] = static_cast<char>(delaysCs[frame] >> 8);
            ++frame;
        }
    }
    wxFileOutputStream file{wxString(path)};
    file.Write(bytes.data(), bytes.size());
}

class ImageStaticTest : public AnimatorTest {
protected:
    ScratchFolder dir;
};

TEST_F(ImageStaticTest, AnimatedGifPlaysOnTheGivenLoop)
{
    const std::wstring path = dir.Path() + L"anim.gif";
    WriteGif(path, {10, 30, 5}, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    const CPictureFrames decoded = DecodePicture(path);
    ASSERT_EQ(decoded.frames.size(), 3u);
    // Hundredths of a second come back as milliseconds: 10, 30 and 5 become 100, 300 and 50.
    EXPECT_EQ(decoded.delays, std::vector<std::uint32_t>({100, 300, 50}));
    EXPECT_GT(decoded.frames[1].GetGreen(3, 3), 240);  // the quantizer may round
    EXPECT_LT(decoded.frames[1].GetRed(3, 3), 16);

    CImageStatic pic;
    // Set before Load, which starts the animation, so that its timers run on the driven loop.
    pic.SetTimerLoop(&loop);
    ASSERT_TRUE(pic.Load(path));
    EXPECT_TRUE(pic.IsAnimatedGIF());
    EXPECT_EQ(pic.GetCurrentFrame(), 0);
    Advance(100);
    EXPECT_EQ(pic.GetCurrentFrame(), 1);
    pic.SetPause(true);
    // Far longer than frame 1's 300 ms, so frame 2 is overdue and appears at the moment of the
    // resume.
    Advance(1000);
    EXPECT_EQ(pic.GetCurrentFrame(), 1);
    EXPECT_TRUE(pic.IsPaused());
    pic.SetPause(false);
    EXPECT_EQ(pic.GetCurrentFrame(), 2);
    Advance(50);
    EXPECT_EQ(pic.GetCurrentFrame(), 0);

    // Loading again stops the old animation first.
    const std::wstring still = dir.Path() + L"one.gif";
    WriteGif(still, {10}, {RGB(9, 9, 9)});
    ASSERT_TRUE(pic.Load(still));
    EXPECT_FALSE(pic.IsAnimatedGIF());
    // No timer of the old animation may be left, or it would go on changing frames on the new
    // picture.
    EXPECT_EQ(loop.PendingCount(), 0u);
    // Pausing has no effect on a still picture, so IsPaused stays false.
    pic.SetPause(true);
    EXPECT_FALSE(pic.IsPaused());
    Advance(1000);
    EXPECT_EQ(pic.GetCurrentFrame(), 0);

    pic.Destroy();
    EXPECT_FALSE(pic.IsLoaded());
}

TEST_F(ImageStaticTest, BadFilesLoadNothing)
{
    CImageStatic pic;
    pic.SetTimerLoop(&loop);
    EXPECT_FALSE(pic.Load(L""));
    EXPECT_FALSE(pic.Load(dir.Path() + L"missing.gif"));
    dir.Write("broken.gif", "GIF89a not really");
    EXPECT_FALSE(pic.Load(dir.Path() + L"broken.gif"));
    EXPECT_FALSE(pic.IsLoaded());
    dir.WritePicture("still.bmp", 5, 5);
    // The same object loads a good file after three failures, so a failed Load leaves nothing
    // behind that blocks the next.
    EXPECT_TRUE(pic.Load(dir.Path() + L"still.bmp"));
    EXPECT_FALSE(pic.IsAnimatedGIF());
    EXPECT_EQ(pic.GetFrameCount(), 1);
}

}  // namespace
