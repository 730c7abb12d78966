/*
 * Checks how the picture page applies a chosen file: the size limit, the file lookup, a refusal by
 * the manager and a page left unchanged. Where a test needs files, it puts them into the pics
 * folder of a fake owner, then sets a name on the model and calls Apply. The fake records the
 * paths and messages it receives, and the tests read the outcome from there and from IsModified,
 * which stays true after a failed Apply.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FakeOwner.h"
#include "shell/PictureSettings.h"

namespace {

class PicturePage : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(owner.folder.Path() / "pics"); }
    void Picture(const std::string& name, std::size_t bytes)
    {
        owner.folder.Write("pics/" + name, std::string(bytes, 'p'));
    }
    FakeOwner owner;
};

struct SizeCase {
    const char* name;
    std::size_t bytes;
    bool accepted;
};

// PicturePage already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PictureSizes : public PicturePage, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PictureSizes, LimitIsOneMebibyteLessOne)
{
    Picture("me.png", GetParam().bytes);
    CPictureSettings model(owner);
    model.SetPictureName(L"me.png");
    EXPECT_EQ(model.Apply(), GetParam().accepted);
    if (GetParam().accepted) {
        ASSERT_EQ(owner.pictures.size(), 1u);
        EXPECT_EQ(owner.pictures[0], owner.folder.Wide() + L"pics/me.png");
        EXPECT_TRUE(owner.messages.empty());
    } else {
        EXPECT_TRUE(owner.pictures.empty());
        EXPECT_EQ(owner.LastMessage(), L"个人图片大小不能超过1M。");
        EXPECT_EQ(owner.messages.back().caption, L"提示");
        // Still modified: applying again checks again.
        EXPECT_TRUE(model.IsModified());
    }
}

// 1024 * 1024 = 1048576, so 1048575 bytes is the largest size that passes. The names become part
// of the test names and must be unique.
const SizeCase kSizes[] = {
    {"Small", 2048, true},
    {"Limit", 1048575, true},
    {"OneOver", 1048576, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PictureSizes, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

TEST_F(PicturePage, NoSelectionClearsTheOwnPicture)
{
    CPictureSettings model(owner);
    model.SetPictureName(L"");
    EXPECT_TRUE(model.Apply());
    EXPECT_EQ(owner.pictures, std::vector<std::wstring>{L""});
}

TEST_F(PicturePage, NameIsTheExactFileNotAPattern)
{
    // A small file whose name would match the large one as a pattern.
    Picture("big.png", 2000000);
    Picture("b*g.png", 10);
    CPictureSettings model(owner);
    model.SetPictureName(L"b*g.png");
    // Passes on the 10 bytes of the exact file; if the star were expanded, the 2000000 bytes of
    // big.png could be measured instead and refused.
    EXPECT_TRUE(model.Apply());
    EXPECT_EQ(owner.pictures.size(), 1u);
}

TEST_F(PicturePage, APictureTheManagerRefusesIsToldAndStaysChosen)
{
    Picture("me.png", 2048);
    owner.pictureTaken = false;
    CPictureSettings model(owner);
    model.SetPictureName(L"me.png");
    EXPECT_FALSE(model.Apply());
    // The fake records the path even when it refuses the picture.
    EXPECT_EQ(owner.pictures, std::vector<std::wstring>{owner.folder.Wide() + L"pics/me.png"});
    EXPECT_EQ(owner.LastMessage(), CPictureSettings::kRefusedPicture);
    EXPECT_EQ(owner.messages.back().caption, L"提示");
    EXPECT_TRUE(model.IsModified());
    EXPECT_EQ(model.PictureName(), L"me.png");
    EXPECT_EQ(owner.folder.Read("pics/me.png").size(), 2048u);

    // Another choice the manager takes applies.
    owner.pictureTaken = true;
    Picture("me.bmp", 2048);
    model.SetPictureName(L"me.bmp");
    EXPECT_TRUE(model.Apply());
    EXPECT_FALSE(model.IsModified());
    // Still only the message from the refusal: a successful Apply adds none.
    EXPECT_EQ(owner.messages.size(), 1u);
}

TEST_F(PicturePage, UnmodifiedDoesNothing)
{
    CPictureSettings model(owner);
    EXPECT_TRUE(model.Apply());
    EXPECT_TRUE(owner.pictures.empty());
}

}  // namespace
