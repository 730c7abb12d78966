// FFmpeg comes in with the first table asked for, and the device table
// reaches the camera input the video library reads.
#include <gtest/gtest.h>

#include "MappedFiles.h"
#include "avcommon/AVLibrary.h"

namespace {

TEST(AVLibrary, NothingIsMappedUntilATableIsAskedForThenEveryFunctionIsThere)
{
    const std::initializer_list<std::string_view> ffmpeg = {"libavutil",   "libavcodec",  "libswscale",
                                                            "libpostproc", "libavformat", "libavdevice"};
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(), ffmpeg), "");

    const AVLibrary* av = LoadAVLibrary();
    ASSERT_NE(av, nullptr) << AVLibraryError();
    EXPECT_TRUE(AVLibraryError().empty());
    EXPECT_EQ(LoadAVLibrary(), av);
    EXPECT_NE(kvtest::MappedLibraries(kvtest::MappedFiles(), {"libavcodec"}), "");
    // The coding table does not bring the device libraries along.
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(), {"libavdevice", "libavformat"}), "");
    // A call through the table: a coder of the suite is found.
    EXPECT_NE(av->avcodec_find_encoder(AV_CODEC_ID_MJPEG), nullptr);
    SwsContext* sws =
        av->sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    EXPECT_NE(sws, nullptr);
    av->sws_freeContext(sws);

    const AVDeviceLibrary* avd = LoadAVDeviceLibrary();
    ASSERT_NE(avd, nullptr) << AVDeviceLibraryError();
    avd->avdevice_register_all();
    EXPECT_NE(avd->av_find_input_format("video4linux2"), nullptr);
}

}  // namespace
