#include "platform/unfinished_files.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace navdigest {

namespace {

// Every report of many conversions at once, with room to spare.
constexpr size_t ENTRIES = 512;
constexpr size_t PATH_ROOM = 4096;

enum : uint8_t { FREE, BUSY, NOTED };

// The states apart from the paths: a search for a free entry touches one
// small array, and a path's memory only when it is used.
std::atomic<uint8_t> states[ENTRIES];
char paths[ENTRIES][PATH_ROOM];

}  // namespace

int unfinished_file_note(const char* path)
{
    const size_t length = std::strlen(path);
    if (length >= PATH_ROOM) return -1;
    for (size_t i = 0; i < ENTRIES; ++i) {
        uint8_t expected = FREE;
        if (!states[i].compare_exchange_strong(expected, BUSY, std::memory_order_acquire)) continue;
        std::memcpy(paths[i], path, length + 1);
        states[i].store(NOTED, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void unfinished_file_forget(int entry)
{
    if (entry < 0 || static_cast<size_t>(entry) >= ENTRIES) return;
    // Busy first: a handler never reads a path that is being replaced.
    states[entry].store(BUSY, std::memory_order_release);
    states[entry].store(FREE, std::memory_order_release);
}

void unfinished_files_remove()
{
    for (size_t i = 0; i < ENTRIES; ++i) {
        if (states[i].load(std::memory_order_acquire) == NOTED) ::unlink(paths[i]);
    }
}

}  // namespace navdigest
