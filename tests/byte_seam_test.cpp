// Bytes in and out: the reader over a file and over memory, reads that fail, and the writer
// into a file and into memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/ByteSink.h"
#include "d88/ByteSource.h"
#include "d88/D88Image.h"
#include "d88/D88Writer.h"
#include "d88/RunReader.h"
#include "testing/ImageBuilder.h"
#include "tests/support/FailingSource.h"
#include "tests/support/Images.h"
#include "tests/support/Run.h"

namespace {

using d88::D88Image;
using d88test::Bytes;
using d88test::Disk;
using testsupport::FailingSource;

// Size code 1, which is 128 << 1. The tests pass it to expectedRun and sectorData, so it must
// agree with the size code given to standardDisk.
constexpr int kSectorSize = 256;

// Two 2D disks, each larger than the reader's window.
Bytes twoDisks() {
    // Each disk takes 688 + 80 * 16 * 272 = 348848 bytes. The last argument is the disk's number,
    // which goes into its sector data, so a read that lands on the wrong disk shows as wrong
    // bytes.
    return d88test::buildImage({d88test::standardDisk(80, 16, 1, 0x1234u, 0),
                                d88test::standardDisk(80, 16, 1, 0x5678u, 1)});
}

// The file offset of the data of sector `r` of `track` of the selected disk.
std::int64_t dataOffsetOf(D88Image& image, int track, int r) {
    // Compares R alone and takes the first match, which is enough where a track holds each R once,
    // as on the standard disks used here. A disk must be selected before the call.
    d88::SectorDetails records[64];
    d88::TrackWalk walk;
    const int count = image.walkTrackRecords(track, records, 64, walk);
    for (int i = 0; i < count; ++i) {
        if (records[i].id().r == r) return records[i].dataOffset;
    }
    // A function that returns a value cannot use the ASSERT macros, which return nothing. This
    // records the failure, and the caller goes on with an offset that lies in no file.
    ADD_FAILURE() << "no sector " << r << " on track " << track;
    return -1;
}

// Puts one set of calls through both sources, so that a difference can come from the source alone.
// Only the file identity may differ, since memory has no file behind it.
TEST(ByteSources, AFileAndTheSameBytesInMemoryReadAlike) {
    const Bytes bytes = twoDisks();
    testsupport::ImageFile file(bytes);
    d88::FileSource fileSource;
    ASSERT_EQ(fileSource.open(file.path()), 0);
    d88::MemorySource memorySource(bytes.data(), std::int64_t(bytes.size()));
    struct Form {
        const char* what;
        d88::ByteSource& source;
        int identityError;
    };
    // The rows hold references, so both sources must outlive the table. The first pass must leave
    // fileSource open, which the last check of the test relies on.
    const Form forms[] = {{"a file", fileSource, 0}, {"memory", memorySource, EBADF}};
    std::int64_t bytesRead[2] = {};
    for (int f = 0; f < 2; ++f) {
        const Form& form = forms[f];
        SCOPED_TRACE(form.what);
        D88Image image;
        d88::RunReader reader(image);
        ASSERT_TRUE(image.open(form.source));
        EXPECT_EQ(image.fileSize(), std::int64_t(bytes.size()));
        ASSERT_EQ(image.diskCount(), 2);
        ASSERT_TRUE(image.selectDisk(1));
        Bytes run(8192);
        // Track 40 is cylinder 20, head 0. 8192 bytes are 32 sectors of 256, so the run reads the
        // 16 sectors of track 40 and must go on into track 41.
        EXPECT_EQ(reader.readRun({40, 20, 0, 1, 1, 8192, {1, 16}}, run.data()), 8192);
        EXPECT_EQ(run, d88test::expectedRun(1, 40, 16, kSectorSize, 8192));
        d88::FileIdentity identity;
        EXPECT_EQ(image.fileIdentity(identity), form.identityError);
        // Taken before close(), so that it covers the open, the disk selection and the run, the
        // same work in both passes.
        bytesRead[f] = image.bytesRead();
        // The reader lets go of the source, which stays the caller's.
        image.close();
        // With the source let go there is nothing to identify, so the file form must now give
        // EBADF too, although the file itself is still open.
        EXPECT_EQ(image.fileIdentity(identity), EBADF);
    }
    EXPECT_EQ(bytesRead[0], bytesRead[1]) << "one window over both forms";
    EXPECT_TRUE(fileSource.isOpen());
}

TEST(ByteSources, AMemorySourceDeliversOnlyWhatItHolds) {
    const unsigned char held[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    d88::MemorySource source(held, 10);
    struct Case {
        std::int64_t offset;
        int count;
        int got;
    };
    // A read past the end is cut to what is there: 4 bytes from offset 7 of 10 give 10 - 7 = 3. An
    // offset at the end, beyond it or below zero gives 0 bytes.
    const Case cases[] = {{0, 4, 4}, {6, 4, 4}, {7, 4, 3}, {9, 1, 1}, {10, 1, 0}, {12, 4, 0},
                          {-1, 4, 0}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // 0xEE is none of the held values, so a byte the source wrote can be told from one it left
        // alone.
        unsigned char dest[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        int error = 0;
        ASSERT_EQ(source.readAt(c.offset, dest, c.count, error), c.got);
        // A short or empty read is not a failure: the caller learns of it from the count, and the
        // error number stays 0.
        EXPECT_EQ(error, 0);
        for (int i = 0; i < 4; ++i) {
            // held is indexed only for bytes that were delivered, so the rows with offsets -1 and
            // 12 never reach outside the array.
            EXPECT_EQ(dest[i], i < c.got ? held[c.offset + i] : 0xEE) << i;
        }
    }
    std::int64_t size = -1;
    EXPECT_EQ(source.size(size), 0);
    EXPECT_EQ(size, 10);
}

// Each failure with an error number of its own: a reader that tells another, or none, fails.
TEST(ReadErrors, EveryReadThatFailsIsToldWithItsOwnErrorNumber) {
    const Bytes one = d88test::buildImage(d88test::standardDisk(80, 16, 1, 0x99u));
    const Bytes three = d88test::buildImage({d88test::standardDisk(80, 16, 1, 0, 0),
                                             d88test::standardDisk(80, 16, 1, 0, 1),
                                             d88test::standardDisk(80, 16, 1, 0, 2)});
    // An image over a source that does not fail, used only to find where sector 1 of track 39 lies
    // in the same bytes.
    D88Image clean;
    d88::MemorySource cleanSource(one.data(), std::int64_t(one.size()));
    ASSERT_TRUE(clean.open(cleanSource) && clean.selectDisk(0));
    const std::int64_t track39 = dataOffsetOf(clean, 39, 1);
    // The three disks have the same layout and so the same size. The third header therefore starts
    // at two thirds of the file, 2 * 348848 = 697696.
    const std::int64_t thirdHeader = 2 * std::int64_t(three.size() / 3);

    {
        SCOPED_TRACE("the first read, at the open");
        FailingSource source(one);
        // Byte 100 lies inside the first disk's 688-byte header, which the open cannot do without.
        source.failAt(100, ENXIO);
        D88Image image;
        EXPECT_FALSE(image.open(source));
        EXPECT_EQ(image.openError(), ENXIO);
        EXPECT_EQ(image.readError(), ENXIO);
    }
    {
        SCOPED_TRACE("a later disk's header, in the scan");
        FailingSource source(three);
        // The scan needs each disk's size to find the next header. If it took this failure for the
        // end of the file, the open would succeed and report two disks instead of three.
        source.failAt(thirdHeader + d88::kDiskSizeOffset, EROFS);
        D88Image image;
        EXPECT_FALSE(image.open(source)) << "the disks after it would go unseen";
        EXPECT_EQ(image.openError(), EROFS);
        EXPECT_EQ(source.failed(), 1);
    }
    {
        SCOPED_TRACE("a sector's data, in a run");
        FailingSource source(one);
        // The run covers tracks 38 and 39, and this byte is in the data of sector 1 of track 39,
        // so the run must fail on the way and not at its start position.
        source.failAt(track39 + 10, ENOLINK);
        D88Image image;
        d88::RunReader reader(image);
        ASSERT_TRUE(image.open(source) && image.selectDisk(0));
        Bytes run(8192);
        d88::RunAccount account;
        // Only bounded, not fixed: the reader fetches whole windows, so it may meet the failing
        // byte before it reaches the sector that holds it.
        EXPECT_LT(reader.readRun({38, 19, 0, 1, 1, 8192, {1, 16}}, run.data(), account), 8192);
        EXPECT_EQ(account.stop, d88::RunStop::kReadError);
        EXPECT_EQ(account.readError, ENOLINK);
        EXPECT_EQ(image.readError(), ENOLINK);
        // Cleared, the same run reads again and delivers what the image holds.
        image.clearReadError();
        EXPECT_EQ(reader.readRun({38, 19, 0, 1, 1, 8192, {1, 16}}, run.data(), account), 8192);
        EXPECT_EQ(account.stop, d88::RunStop::kComplete);
        EXPECT_EQ(run, d88test::expectedRun(0, 38, 16, kSectorSize, 8192));
    }
    {
        SCOPED_TRACE("a track's records, in a walk");
        FailingSource source(one);
        // A sector's record stands right before its data, so this is the first byte of the record
        // of sector 1.
        source.failAt(track39 - d88::kSectorRecordSize, EDOM);
        D88Image image;
        ASSERT_TRUE(image.open(source) && image.selectDisk(0));
        d88::SectorDetails records[16];
        d88::TrackWalk walk;
        image.walkTrackRecords(39, records, 16, walk);
        // The walk ends as it would at the end of the file. Only readError() tells the two apart,
        // so a caller has to look at it before taking the records for the whole track.
        EXPECT_EQ(walk.end, d88::WalkEnd::kFileEnd);
        EXPECT_EQ(image.readError(), EDOM);
    }
}

// A track that begins with long records of another size code than the one sought: the search
// for size code 1 meets a read error before it meets any record that could end it. The reader
// keeps where searches of a track can begin, and must not keep "no such record" from a walk
// that a read error stopped: once the error is cleared, the sector is found.
TEST(ReadErrors, ASearchThatAReadErrorStoppedIsMadeAgain) {
    Disk disk;
    for (int i = 0; i < 3; ++i) {
        d88test::Sector filler;
        // Size code 0 stands for 128 bytes, yet 60000 are stored. The walk has to go by the stored
        // length to step from one record to the next.
        filler.id = {0, 0, static_cast<unsigned char>(100 + i), 0};
        filler.data = Bytes(60000, static_cast<unsigned char>(i));
        disk.tracks[0].sectors.push_back(filler);
    }
    d88test::Sector sought;
    sought.id = {0, 0, 1, 1};
    sought.data = d88test::sectorData(0, 0, 1, kSectorSize);
    disk.tracks[0].sectors.push_back(sought);
    const Bytes bytes = d88test::buildImage(disk);
    // 688 + 3 * (16 + 60000) = 180736. If this were within the first window, the open itself would
    // meet the error and the search would never be tested.
    const std::int64_t soughtRecord =
        d88::kDiskHeaderSize + 3 * (d88::kSectorRecordSize + 60000);
    ASSERT_GT(soughtRecord, d88::ImageStream::kWindowSize) << "beyond the open's first read";

    // With two failures the repeated search is stopped as well, so a reader that is right only
    // after a single failure does not pass.
    for (const int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        FailingSource source(bytes);
        source.failAt(soughtRecord + 2, EXDEV, 1, failures);
        D88Image image;
        d88::RunReader reader(image);
        ASSERT_TRUE(image.open(source) && image.selectDisk(0));
        unsigned char sector[kSectorSize];
        for (int attempt = 1; attempt <= failures; ++attempt) {
            // The result is 0, the same as for a sector that does not exist. Each attempt uses up
            // one of the source's failures, and the error is cleared before the next.
            EXPECT_EQ(reader.readSector(0, 0, 0, 1, 1, sector, kSectorSize), 0) << attempt;
            EXPECT_EQ(image.readError(), EXDEV);
            image.clearReadError();
        }
        ASSERT_EQ(reader.readSector(0, 0, 0, 1, 1, sector, kSectorSize), kSectorSize);
        EXPECT_EQ(Bytes(sector, sector + kSectorSize), sought.data);
        EXPECT_EQ(image.readError(), 0);
    }
}

TEST(ByteSinks, TheWriterWritesIntoMemoryWhatItWritesIntoAFile) {
    const Bytes bytes = d88test::buildImage({d88test::damagedDisk(),
                                             d88test::standardDisk(5, 16, 1, 7, 1)});
    d88::MemorySource source(bytes.data(), std::int64_t(bytes.size()));
    D88Image image;
    ASSERT_TRUE(image.open(source));
    // Copies the disks in file order and hands back finish()'s error number. Each copy must report
    // kCopied even into a sink that is too small: the failed write is told only by finish().
    const auto copyInto = [&image](d88::D88Writer& writer) {
        for (int k = 0; k < image.diskCount(); ++k) {
            EXPECT_EQ(d88::copyDisk(image, k, writer), d88::CopyResult::kCopied);
        }
        return writer.finish();
    };

    testsupport::ScratchDir dir;
    d88::D88Writer fileWriter;
    ASSERT_EQ(fileWriter.begin(dir.file("out.d88").c_str(), nullptr, 0), 0);
    ASSERT_EQ(copyInto(fileWriter), 0);
    const std::string written = testsupport::readFile(dir.file("out.d88"));
    // Once the file is shown to equal the source image, its content serves as the reference for
    // the memory sink.
    ASSERT_EQ(written, std::string(bytes.begin(), bytes.end()));

    // One byte more than the image, for the case with room to spare. The sink is told its capacity
    // separately, so the one buffer serves all three cases.
    std::vector<unsigned char> storage(bytes.size() + 1, 0xEE);
    struct Case {
        const char* what;
        std::int64_t capacity;
        int error;
    };
    const Case cases[] = {
        {"room for all of it", std::int64_t(bytes.size()), 0},
        {"room to spare", std::int64_t(bytes.size()) + 1, 0},
        {"one byte short", std::int64_t(bytes.size()) - 1, ENOSPC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d88::MemorySink sink(storage.data(), c.capacity);
        d88::D88Writer writer;
        writer.begin(sink);
        EXPECT_EQ(copyInto(writer), c.error);
        EXPECT_EQ(sink.finished(), c.error == 0);
        if (c.error == 0) {
            ASSERT_EQ(sink.size(), std::int64_t(bytes.size()));
            EXPECT_EQ(std::string(sink.bytes(), sink.bytes() + sink.size()), written);
        }
    }
}

TEST(ByteSinks, AMemorySinkRefusesAGapAndKeepsItsFirstFailure) {
    unsigned char storage[8] = {};
    d88::MemorySink sink(storage, 8);
    const unsigned char bytes[] = {1, 2, 3, 4};
    sink.writeAt(0, bytes, 4);
    // Going back over written bytes is allowed and does not move the end: 1 2 3 4 becomes 1 1 2 4,
    // and the size stays 4.
    sink.writeAt(1, bytes, 2);  // over bytes written before
    EXPECT_EQ(sink.size(), 4);
    EXPECT_EQ(Bytes(storage, storage + 4), (Bytes{1, 1, 2, 4}));
    sink.writeAt(4, bytes, 4);  // on from the end, up to the capacity
    EXPECT_EQ(sink.size(), 8);
    // The end is at 8, so a write at 9 would leave byte 8 undefined. The next write joins the end
    // but exceeds the capacity; finish() must still give EINVAL, from the first of the two
    // failures.
    sink.writeAt(9, bytes, 1);  // past the end: a gap of bytes never written
    sink.writeAt(8, bytes, 1);  // past the capacity
    EXPECT_EQ(sink.size(), 8);
    EXPECT_EQ(sink.finish(), EINVAL);
    EXPECT_FALSE(sink.finished());
    // A reset also drops the kept failure, so the same sink can be used again, and finishing it
    // while empty succeeds.
    sink.reset(storage, 8);
    EXPECT_EQ(sink.size(), 0);
    EXPECT_EQ(sink.finish(), 0);
    EXPECT_TRUE(sink.finished());
}

}  // namespace
