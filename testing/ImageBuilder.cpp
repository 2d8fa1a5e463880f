/*
 * Turns descriptions of disks into D88 bytes, and makes both the ready-made descriptions and the
 * sector contents that tests compare with. A Disk passes through buildDisk, which appends each
 * track from buildTrack and then fills in the header fields that depend on where the tracks
 * landed; buildImage joins the results. Sector contents come from patternByte for the generated
 * tracks and for expectedRun alike, so a change there moves both together. writeInterleaved
 * bypasses Disk and computes its image block by block for a sink. Nothing is kept between calls:
 * the same arguments give the same bytes.
 */
#include "testing/ImageBuilder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace d88test {

namespace {

// The overrides change only what a record says, never how much is written: a sector of 256 data
// bytes whose dataSize is 128 still takes 16 + 256 bytes, and the next record follows those.
Bytes buildTrack(const Track& track) {
    Bytes bytes;
    for (const Sector& sector : track.sectors) {
        d88::SectorRecord record = {};
        record.setId(sector.id);
        record.setSectorCount(sector.sectorCount.value_or(static_cast<int>(track.sectors.size())));
        record.setDataSize(sector.dataSize.value_or(static_cast<int>(sector.data.size())));
        record.bytes[d88::kDensityOffset] = sector.density;
        record.bytes[d88::kDeletedMarkOffset] = sector.deletedMark;
        record.bytes[d88::kStatusOffset] = sector.status;
        bytes.insert(bytes.end(), record.bytes, record.bytes + d88::kSectorRecordSize);
        bytes.insert(bytes.end(), sector.data.begin(), sector.data.end());
    }
    return bytes;
}

Bytes buildDisk(const Disk& disk) {
    Bytes bytes(disk.shortTrackTable ? d88::kShortTableEnd : d88::kDiskHeaderSize, 0);
    for (std::size_t i = 0; i < disk.name.size() && i < d88::kDiskNameSize; ++i) {
        bytes[i] = static_cast<unsigned char>(disk.name[i]);
    }
    bytes[d88::kWriteProtectOffset] = disk.writeProtect;
    bytes[d88::kMediaTypeOffset] = disk.mediaType;
    // With the short table, entries 160 to 163 are the first track's first bytes: the entries
    // are written once all tracks are in place.
    std::map<int, std::int32_t> entries;
    // Offsets count from this disk's own first byte, because `bytes` holds one disk only, so
    // images can be joined without adjusting them. An absent track takes no space and its entry
    // stays 0.
    for (const auto& [index, track] : disk.tracks) {
        entries[index] = static_cast<std::int32_t>(bytes.size());
        const Bytes trackBytes = buildTrack(track);
        bytes.insert(bytes.end(), trackBytes.begin(), trackBytes.end());
    }
    // Applied after the real offsets, so an override wins over a track's own entry, or gives an
    // entry to an index that has no track.
    for (const auto& [index, entry] : disk.trackEntryOverrides) entries[index] = entry;
    if (!entries.empty()) {
        // A short-table disk with little or no track data can end before an overridden entry.
        // Index 163 needs 0x20 + 4 * 164 = 0x2B0 bytes, but the short header ends at 0x2A0.
        const std::size_t tableEnd = d88::kTrackTableOffset + 4 * (entries.rbegin()->first + 1);
        if (bytes.size() < tableEnd) bytes.resize(tableEnd, 0);
    }
    for (const auto& [index, entry] : entries) {
        d88::putLe32(&bytes[d88::kTrackTableOffset + 4 * index], entry);
    }
    // Taken before the trailing bytes are appended, which keeps them outside the recorded size.
    d88::putLe32(&bytes[d88::kDiskSizeOffset],
            disk.diskSize.value_or(static_cast<std::int32_t>(bytes.size())));
    bytes.insert(bytes.end(), disk.trailingBytes.begin(), disk.trailingBytes.end());
    return bytes;
}

// xorshift32: the same scrambles on every platform and standard library.
std::uint32_t nextRandom(std::uint32_t& state) {
    // The state must not be 0, since shifts and XORs of 0 give 0 for ever. From 1 the first result
    // is 0x42021.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

Bytes buildImage(const std::vector<Disk>& disks) {
    Bytes image;
    for (const Disk& disk : disks) {
        const Bytes bytes = buildDisk(disk);
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    return image;
}

Bytes buildImage(const Disk& disk) { return buildDisk(disk); }

Track trackOf(const std::vector<IdNumbers>& ids, int dataSize) {
    Track track;
    for (const IdNumbers& id : ids) {
        Sector sector;
        // The size code goes into the ID unchecked against dataSize, so the two may disagree.
        sector.id = d88::SectorId{
            static_cast<unsigned char>(id.c), static_cast<unsigned char>(id.h),
            static_cast<unsigned char>(id.r), static_cast<unsigned char>(id.n)};
        sector.data = sectorData(0, id.c, id.r, dataSize);
        track.sectors.push_back(std::move(sector));
    }
    return track;
}

Track trackOf(int track, const std::vector<int>& numbers, int sizeCode, int dataSize) {
    std::vector<IdNumbers> ids;
    // Track 5 becomes cylinder 2, head 1. The contents are derived from the cylinder, so both
    // heads of a cylinder hold equal bytes under equal sector numbers.
    for (int r : numbers) ids.push_back(IdNumbers{track >> 1, track & 1, r, sizeCode});
    return trackOf(ids, dataSize);
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `size` counts the record header too and must be at least that long: 4096 gives 16 + 4080 bytes.
// Both fields are set to 0 explicitly, as the defaults would be 1 and the data's length.
Track unformattedTrack(int size) {
    Sector zeros;
    zeros.id = d88::SectorId{0, 0, 0, 0};
    zeros.data = Bytes(static_cast<std::size_t>(size - d88::kSectorRecordSize), 0);
    zeros.sectorCount = 0;
    zeros.dataSize = 0;
    Track track;
    track.sectors.push_back(zeros);
    return track;
}

unsigned char patternByte(int disk, int track, int sector, int offset) {
    switch (offset) {
        case 0: return static_cast<unsigned char>(disk);
        case 1: return static_cast<unsigned char>(track);
        case 2: return static_cast<unsigned char>(sector);
        default: break;
    }
    // Adding 1 keeps an argument of 0 from cancelling its multiplier. The arithmetic is unsigned,
    // so overflow wraps the same way everywhere.
    std::uint32_t x = 0x9E3779B9u * static_cast<std::uint32_t>(disk + 1) ^
                      0x85EBCA77u * static_cast<std::uint32_t>(track + 1) ^
                      0xC2B2AE3Du * static_cast<std::uint32_t>(sector + 1) ^
                      0x27D4EB2Fu * static_cast<std::uint32_t>(offset + 1);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return static_cast<unsigned char>(x >> 24);
}

Bytes sectorData(int disk, int track, int sector, int size) {
    Bytes data(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) data[i] = patternByte(disk, track, sector, i);
    return data;
}

Disk standardDisk(int trackCount, int sectorsPerTrack, int sizeCode, std::uint32_t shuffleSeed,
                  int disk) {
    Disk result;
    result.name = "DISK" + std::to_string(disk);
    const int size = 128 << sizeCode;
    std::uint32_t state = shuffleSeed;
    for (int t = 0; t < trackCount; ++t) {
        Track track;
        for (int r = 1; r <= sectorsPerTrack; ++r) {
            Sector sector;
            sector.id = d88::SectorId{static_cast<unsigned char>(t >> 1),
                                      static_cast<unsigned char>(t & 1),
                                      static_cast<unsigned char>(r),
                                      static_cast<unsigned char>(sizeCode)};
            sector.data = sectorData(disk, t, r, size);
            track.sectors.push_back(std::move(sector));
        }
        // Seed 0 means stored in number order. Otherwise the state runs on from track to track,
        // which is what makes their orders differ.
        if (shuffleSeed != 0) {
            // Fisher-Yates from the end: with 16 sectors, slot 15 first swaps with one of slots 0
            // to 15, then slot 14 with one of 0 to 14. Contents were fixed by number beforehand,
            // so only the order changes.
            for (std::size_t i = track.sectors.size(); i > 1; --i) {
                std::swap(track.sectors[i - 1], track.sectors[nextRandom(state) % i]);
            }
        }
        result.tracks[t] = std::move(track);
    }
    return result;
}

Disk damagedDisk() {
    // The marks below go by stored position, so this seed decides which sector numbers they fall
    // on.
    Disk disk = standardDisk(60, 16, 1, 0x1234u);
    disk.name = "DAMAGED";
    disk.tracks.erase(36);
    disk.tracks.erase(20);
    auto& track4 = disk.tracks[4].sectors;
    track4[0].status = 0xB0;  // data CRC error
    track4[1].status = 0xA0;  // ID CRC error
    track4[2].status = 0xE0;  // no address mark
    track4[3].status = 0xF0;  // no data mark
    track4[4].status = 0x30;  // unknown
    track4[5].deletedMark = 0x10;
    track4[6].density = 0x40;
    // The data-size field follows the shortened data and says 200, while the ID's size code still
    // means 256.
    disk.tracks[10].sectors[0].data.resize(200);  // size mismatch
    auto& track5 = disk.tracks[5].sectors;
    for (std::size_t i = 0; i < track5.size(); ++i) {
        if (track5[i].id.r == 3) track5.erase(track5.begin() + long(i));
    }
    return disk;
}

Disk twoDDump(int dump) {
    constexpr int k2DTracks = 80;
    constexpr int kSectorsPerTrack = 16;
    Disk disk = standardDisk(k2DTracks, kSectorsPerTrack, 1, 0x2D2D2D2Du);
    if (dump == 0) return disk;
    int n = 0;
    for (auto& [index, track] : disk.tracks) {
        for (Sector& sector : track.sectors) {
            // The count runs on across tracks: dump 1 marks stored sectors 1, 8, 15, then 22,
            // which is position 6 of track 1. Dumps share one shuffle seed and differ in
            // remainder, so a sector is marked in at most one of them and absent from at most one,
            // leaving a good copy in a third.
            if (n++ % 7 != dump) continue;
            sector.status = 0xB0;
            // Flipping every bit guarantees a difference, and offset 9 leaves the bytes that name
            // the sector intact.
            sector.data[9] ^= 0xFF;
        }
    }
    disk.tracks[10 * dump].sectors.pop_back();
    disk.tracks[10 * dump + 1].sectors.resize(kSectorsPerTrack / 2);
    return disk;
}

// Appends whole sectors, then trims. From track 3 with 16 sectors of 256 bytes, a length of 5000
// takes 4096 bytes there and four sectors of track 4, 5120 in all, cut to 5000. The sector size
// must be above 0 or the run never grows.
Bytes expectedRun(int disk, int track, int sectorsPerTrack, int sectorSize, int length) {
    Bytes run;
    for (int r = 1; static_cast<int>(run.size()) < length; ++r) {
        if (r > sectorsPerTrack) {
            r = 1;
            ++track;
        }
        const Bytes data = sectorData(disk, track, r, sectorSize);
        run.insert(run.end(), data.begin(), data.end());
    }
    run.resize(static_cast<std::size_t>(length));
    return run;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // An empty vector's data() may be null, which fwrite must not be given even for 0 bytes.
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the test so that it happens even after a failed write, and a failure
    // while flushing counts too.
    return std::fclose(file) == 0 && written;
}

bool writeInterleaved(const InterleavedForm& form,
                      const std::function<bool(const unsigned char*, std::size_t)>& sink) {
    const std::int64_t span = d88::kSectorRecordSize + form.dataSize;
    const std::int64_t heads = std::int64_t(form.spacing) * (form.chains - 1);
    const std::int64_t diskSize = d88::kDiskHeaderSize + heads + span * form.records;
    const auto headOf = [&](int chain) {
        return d88::kDiskHeaderSize + std::int64_t(form.spacing) * chain;
    };
    d88::DiskHeader header = {};
    const char name[] = "INTERLEAVED";
    std::copy(name, name + sizeof name - 1, header.bytes);
    header.setDiskSize(std::int32_t(diskSize));
    for (int t = 0; t < form.chains && t < d88::kTrackCount; ++t) {
        std::int64_t entry = headOf(t);
        // With sharedFrom 5, track 3 points at record 5 of chain 2. Chain 3's own records are
        // still written below.
        if (form.sharedFrom >= 0 && t % 2 == 1) entry = headOf(t - 1) + span * form.sharedFrom;
        header.setTrackOffset(t, std::int32_t(entry));
    }
    d88::SectorRecord record = {};
    record.setId(d88::SectorId{0xFF, 0xFF, 0xFF, 0xFF});
    record.setSectorCount(form.sectorCount);
    record.setDataSize(form.dataSize);
    // The disk in blocks: zeros, with the records of every chain that fall in the block.
    constexpr std::int64_t kBlock = 1 << 20;
    Bytes block;
    for (int disk = 0; disk < form.disks; ++disk) {
        if (!sink(header.bytes, sizeof header.bytes)) return false;
        for (std::int64_t from = d88::kDiskHeaderSize; from < diskSize; from += kBlock) {
            const std::int64_t to = from + kBlock < diskSize ? from + kBlock : diskSize;
            block.assign(std::size_t(to - from), 0);
            for (int t = 0; t < form.chains; ++t) {
                const std::int64_t head = headOf(t);
                // Starts at the record whose span contains the block's first byte: 10000 bytes
                // past the head with a span of 4113 gives record 2, which began at 8226. A header
                // may straddle two blocks, so each byte is tested and each block writes its own
                // part.
                std::int64_t i = from > head ? (from - head) / span : 0;
                for (; i < form.records && head + span * i < to; ++i) {
                    const std::int64_t at = head + span * i;
                    for (int b = 0; b < d88::kSectorRecordSize; ++b) {
                        if (at + b >= from && at + b < to) {
                            block[std::size_t(at + b - from)] = record.bytes[b];
                        }
                    }
                }
            }
            // The block is reused for the next piece, so a sink must copy whatever it wants to
            // keep.
            if (!sink(block.data(), block.size())) return false;
        }
    }
    return true;
}

Bytes interleavedImage(const InterleavedForm& form) {
    Bytes bytes;
    writeInterleaved(form, [&bytes](const unsigned char* piece, std::size_t size) {
        bytes.insert(bytes.end(), piece, piece + size);
        return true;
    });
    return bytes;
}

}  // namespace d88test
