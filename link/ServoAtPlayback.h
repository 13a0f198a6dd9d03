// The servo position the module outputs while it plays a byte of slot A1:
// the entry the download put at the start of that byte's page, or of the
// last page before it that carries one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kx {

// image is A1's stored image and curve the servo curve the download sends
// with it. nullopt when no page up to offset carries a servo byte (its
// first byte is a mark) or offset lies outside the image.
std::optional<std::uint8_t> ServoByteAtOffset(std::span<const std::uint8_t> image, bool threePhases,
                                              std::span<const std::uint8_t> curve, std::int64_t offset);

}  // namespace kx
