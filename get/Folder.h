// Making the folders that a disk's subdirectories become. One form per platform
// (Folder_posix.cpp, Folder_windows.cpp).
#pragma once

namespace d88get {

// Makes the folder `path` (UTF-8). 0 when it is made or a folder stands there already, else
// the errno value of the failure (EEXIST: something else stands there).
int makeFolder(const char* path);

}  // namespace d88get
