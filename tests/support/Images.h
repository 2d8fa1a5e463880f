// Image files for the reader's tests: bytes written to a scratch folder, opened, a disk
// selected.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "d88/D88Image.h"
#include "d88/RunReader.h"
#include "testing/ImageBuilder.h"
#include "tests/support/Run.h"

namespace testsupport {

// `bytes` as a file in a scratch folder of its own, removed with it.
class ImageFile {
public:
    explicit ImageFile(const d88test::Bytes& bytes) : path_(dir_.file("image.d88")) {
        EXPECT_TRUE(d88test::writeFile(path_, bytes));
    }
    const char* path() const { return path_.c_str(); }

private:
    ScratchDir dir_;
    std::string path_;
};

// An image file opened by a reader of its own, with disk `disk` selected unless it is
// negative, and a run reader of it.
struct OpenedImage {
    explicit OpenedImage(const d88test::Bytes& bytes, int disk = -1) : file(bytes) {
        EXPECT_TRUE(image.open(file.path()));
        if (disk >= 0) {
            EXPECT_TRUE(image.selectDisk(disk));
        }
    }
    ImageFile file;
    d88::D88Image image;
    d88::RunReader reader{image};
};

}  // namespace testsupport
