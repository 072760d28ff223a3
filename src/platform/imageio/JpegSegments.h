#pragma once

#include <cstddef>
#include <optional>

// One marker segment of a JPEG file's headers: its marker (the byte after 0xFF), where it
// starts (at the 0xFF) and where the next one starts.
struct JpegSegment {
    unsigned char marker;
    size_t at;
    size_t end;
};

// Hands visit(segment) each segment that has a length, in order, from the one after the
// start marker up to and including the first scan's (0xDA); fill bytes and the markers
// without a length are passed over. Returns the scan's segment, or nothing when the file is
// not a JPEG, ends or has a segment running past its end before the scan, reaches its end
// marker first, has no marker where one must stand, or visit returns false.
template <typename Visit>
std::optional<JpegSegment> walkJpegHeaders(const unsigned char* d, size_t size, Visit&& visit)
{
    if (d == nullptr || size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return std::nullopt;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (d[pos] != 0xFF)
            return std::nullopt;
        const unsigned char marker = d[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9)
            return std::nullopt;
        const size_t length = (size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return std::nullopt;
        const JpegSegment segment { marker, pos, pos + 2 + length };
        if (!visit(segment))
            return std::nullopt;
        if (marker == 0xDA)
            return segment;
        pos = segment.end;
    }
    return std::nullopt;
}
