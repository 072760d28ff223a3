#pragma once

#include <optional>
#include <string>

// Some image editors write XMP packets that give one property twice within a
// node; the XMP parser then refuses the whole packet. This makes a copy without
// the repetitions (the first occurrence of each property is kept) so that the
// rest can be read.
namespace XmpPacketRepair {

struct Result {
    std::string packet;
    int removed = 0; // the repetitions left out
};

// Absent when the packet is not well-formed XML.
std::optional<Result> withoutRepeatedProperties(const std::string& packet);

} // namespace XmpPacketRepair
