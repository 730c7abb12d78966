#pragma once
// The picture size a file's video is sent at. The play manager of every
// receiver drops key frames of an odd size, of more than 1920 x 1088, or
// whose RGB24 picture would not fit its renderer's 4 MiB buffer: a file
// beyond that is scaled down to the largest even size within it, keeping
// its aspect, so that it reaches its peers.
namespace mediafile {

struct PlaySize {
    int width = 0;
    int height = 0;
};

// The size for a video of width x height; 0 x 0 when it would come out
// smaller than the 16 x 16 a receiver takes.
PlaySize FitPlaySize(int width, int height);

}  // namespace mediafile
