/*
 * Bytes that overflow the fixed storage go to a spool, opened at the first such write. The spool
 * thus holds the older bytes and the storage the newest. Handing on replays them in that order and
 * then drops both, after a failure too.
 */
#include "output/HeldReport.h"

#include <cerrno>

#include "d88/TemporaryFile.h"

namespace output {

int HeldReport::Spool::write(const char* bytes, std::size_t count) {
    if (file == nullptr) {
        int error = 0;
        file = d88::openSpool(error);
        if (file == nullptr) return error;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, file) != count) return errno != 0 ? errno : EIO;
    return 0;
}

int HeldReport::handTo(Output& to) {
    int error = 0;
    if (spool_.file != nullptr) {
        errno = 0;
        if (std::fflush(spool_.file) != 0 || std::fseek(spool_.file, 0, SEEK_SET) != 0) {
            error = errno != 0 ? errno : EIO;
        }
        char chunk[16 * 1024];
        while (error == 0) {
            const std::size_t got = std::fread(chunk, 1, sizeof chunk, spool_.file);
            to.bytes(chunk, got);
            // A chunk short of 16384 bytes means the end or a failed read, and only ferror tells
            // them apart; what was read is already handed on.
            if (got < sizeof chunk) {
                if (std::ferror(spool_.file)) error = errno != 0 ? errno : EIO;
                break;
            }
        }
    }
    if (error == 0) {
        std::size_t count = 0;
        const char* held = buffered(count);
        to.bytes(held, count);
    }
    drop();
    return error;
}

void HeldReport::drop() {
    reset();
    if (spool_.file != nullptr) std::fclose(spool_.file);
    spool_.file = nullptr;
}

}  // namespace output
