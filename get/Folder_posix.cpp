/*
 * Makes one folder with mkdir, letting EEXIST pass only when stat finds a folder there.
 */
#include "get/Folder.h"

#include <sys/stat.h>

#include <cerrno>

namespace d88get {

int makeFolder(const char* path) {
    if (mkdir(path, 0777) == 0) return 0;
    const int error = errno;
    struct stat st;
    if (error == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return error;
}

}  // namespace d88get
