#pragma once

// A fuzz input read as the arguments of what it asks for: missing bytes
// read as zero, so every input is a valid one. Numbers are little-endian.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvalen::fuzz {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16()
    {
        const std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | u8() << 8);
    }
    std::uint32_t u32()
    {
        const std::uint32_t low = u16();
        return low | static_cast<std::uint32_t>(u16()) << 16;
    }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    float bits()
    {
        const std::uint32_t b = u32();
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }
    // Small indices most of the time (the interesting ones), any int32 else.
    std::int32_t index()
    {
        const std::uint8_t mode = u8();
        return mode < 0xF0 ? static_cast<std::int32_t>(static_cast<std::int8_t>(u8())) : static_cast<std::int32_t>(u32());
    }
    std::size_t remaining() const { return pos_ < size_ ? size_ - pos_ : 0; }
    const std::uint8_t* here() const { return data_ + pos_; }
    void skip(std::size_t n) { pos_ += n < remaining() ? n : remaining(); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace corvalen::fuzz
