// Up to 256 colours numbered in the order they first come, each a 32-bit
// value packed by the caller (RGB, or RGBA), found again in a small
// open-addressed table, the colour found last tried first: the palette of a
// picture that has few enough colours for one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace clip {

class ColourTable {
public:
    static constexpr std::size_t Most = 256;

    // The colour's index, given one when it is new; nullopt when it is new
    // and Most colours are there already.
    std::optional<std::uint8_t> IndexOf(std::uint32_t colour)
    {
        if (colour == lastColour_ && !colours_.empty())
            return lastIndex_;
        std::size_t slot = (colour * 0x9E3779B1u) >> (32 - SlotBits);
        while (slots_[slot].taken && slots_[slot].colour != colour)
            slot = (slot + 1) & (Slots - 1);
        if (!slots_[slot].taken) {
            if (colours_.size() == Most)
                return std::nullopt;
            slots_[slot] = {colour, std::uint8_t(colours_.size()), true};
            colours_.push_back(colour);
        }
        lastColour_ = colour;
        lastIndex_ = slots_[slot].index;
        return lastIndex_;
    }

    // The colours by index.
    const std::vector<std::uint32_t>& Colours() const { return colours_; }

private:
    static constexpr int SlotBits = 10;  // a power of two, well above Most
    static constexpr std::size_t Slots = std::size_t(1) << SlotBits;

    struct Slot {
        std::uint32_t colour = 0;
        std::uint8_t index = 0;
        bool taken = false;
    };
    std::array<Slot, Slots> slots_{};
    std::vector<std::uint32_t> colours_;
    std::uint32_t lastColour_ = 0;
    std::uint8_t lastIndex_ = 0;
};

}  // namespace clip
