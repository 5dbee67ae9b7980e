#pragma once

#include <cstddef>

namespace qb::packed {

/// One Brotli-compressed file of the packaged client, generated at build time.
struct Entry
{
    const char *path;
    const unsigned char *data;
    std::size_t size;
    std::size_t rawSize;
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;

} // namespace qb::packed
