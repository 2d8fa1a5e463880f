// The reader's large objects made once on the heap, for a caller that cannot give them static
// storage. They hold all their storage inside (D88Image about 135 KB, RunReader about 100 KB,
// DiskReport about 3 MB, SectorSearch several MB), which a thread's stack cannot hold: 1 MiB on Windows, 8 MiB on
// Linux. As a local variable such an object overflows the stack.
#pragma once

#include <cstring>
#include <memory>
#include <new>

namespace d88 {

// A new T, its storage all zero first (as static storage is) and then constructed from
// `arguments` (a RunReader from its D88Image), or null when the memory cannot be had. The one
// allocation of the object's life; the unique_ptr frees it.
template <class T, class... Arguments>
std::unique_ptr<T> allocate(Arguments&... arguments) {
    void* storage = ::operator new(sizeof(T), std::nothrow);
    if (storage == nullptr) return nullptr;
    std::memset(storage, 0, sizeof(T));
    return std::unique_ptr<T>(new (storage) T(arguments...));
}

}  // namespace d88
