#include "core/StateBlob.h"

#include "core/FactoryPresets.h"
#include "core/Parameters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace corvalen {
namespace {

constexpr std::uint8_t kMagic[4] = {'C', 'R', 'V', 'L'};
constexpr std::size_t kLengthOffset = 8;
constexpr std::size_t kCrcOffset = 16;
constexpr std::uint32_t kDecayAsBuilt = 0;
constexpr std::uint32_t kDecayFromTime = 1;

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class Writer {
public:
    explicit Writer(std::uint8_t* out) : out_(out) {}
    void Word(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void Float(float value) { Word(std::bit_cast<std::uint32_t>(value)); }
    void Bytes(const void* data, std::size_t size)
    {
        std::memcpy(out_ + at_, data, size);
        at_ += size;
    }
    std::size_t Size() const { return at_; }

private:
    std::uint8_t* out_;
    std::size_t at_ = 0;
};

// Reads within a blob whose size has been checked against its layout.
class Reader {
public:
    explicit Reader(const std::uint8_t* data) : data_(data) {}
    std::uint32_t Word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(data_[at_++]) << (8 * i);
        return value;
    }
    float Float() { return std::bit_cast<float>(Word()); }
    const std::uint8_t* Bytes(std::size_t size)
    {
        const std::uint8_t* bytes = data_ + at_;
        at_ += size;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t at_ = 0;
};

void WriteName(Writer& writer, const ProgramEntry& entry) { writer.Bytes(entry.name, kNameBytes); }

// A name is its bytes up to the first zero, and zeros after it.
bool ReadName(Reader& reader, ProgramEntry& entry)
{
    const std::uint8_t* bytes = reader.Bytes(kNameBytes);
    const std::size_t length = strnlen(reinterpret_cast<const char*>(bytes), kNameBytes);
    for (std::size_t i = length; i < kNameBytes; ++i)
        if (bytes[i] != 0)
            return false;
    entry.Rename(reinterpret_cast<const char*>(bytes));
    return true;
}

// The first `count` values from the blob; those it does not hold are at
// their defaults: small rooms off, the mix controls neutral.
bool ReadValues(Reader& reader, float values[kNumSettings], int count)
{
    bool valid = true;
    for (int i = 0; i < kNumSettings; ++i) {
        values[i] = i < count ? reader.Float() : Parameter(i).defaultValue;
        valid = valid && CanHold(i, values[i]);
    }
    return valid;
}

void WriteValues(Writer& writer, const float values[kNumSettings], int count)
{
    for (int i = 0; i < count; ++i)
        writer.Float(values[i]);
}

// How many values a state holds: every one only where something uses the
// dense voice's settings; the eight, small rooms and the mix controls
// where something uses a mix control; the eight and small rooms where
// something uses small rooms; otherwise the eight.
int CountFor(const float values[kNumSettings])
{
    if (DenseInUse(values))
        return kNumSettings;
    if (MixInUse(values))
        return kMixValues;
    return values[kSmallRooms] != 0.0f ? kSmallRoomsValues : kNumParameters;
}

int ValueCount(const StateImage& image)
{
    int count = CountFor(image.live.values);
    if (image.scope == StateScope::kBank)
        for (const ProgramEntry& entry : image.programs)
            count = std::max(count, CountFor(entry.values));
    return count;
}

// The versions by the values they hold, the factory's apart; 0 for a count
// no version holds.
struct VersionValues {
    std::uint32_t version;
    std::uint32_t factoryVersion;
    int count;
};
constexpr VersionValues kVersions[] = {
    {1, 0, kNumParameters},
    {2, kFactoryStateVersion, kSmallRoomsValues},
    {kMixStateVersion, kMixFactoryStateVersion, kMixValues},
    {kStateVersion, kDenseFactoryStateVersion, kNumSettings},
};

std::uint32_t VersionOf(int count, bool factory)
{
    for (const VersionValues& v : kVersions)
        if (v.count == count)
            return factory ? v.factoryVersion : v.version;
    return 0;
}

// The values a version holds, 0 for none this build reads.
int CountOf(std::uint32_t version, bool factory)
{
    for (const VersionValues& v : kVersions)
        if (version != 0 && version == (factory ? v.factoryVersion : v.version))
            return v.count;
    return 0;
}

bool ReadLive(Reader& reader, Settings& live, int count)
{
    const bool values = ReadValues(reader, live.values, count);
    const std::uint32_t how = reader.Word();
    const float time = reader.Float();
    if (how == kDecayAsBuilt && std::bit_cast<std::uint32_t>(time) == 0)
        live.tapDecayTime = Settings::kBuiltDecay;
    else if (how == kDecayFromTime && CanHold(kReverbTime, time))
        live.tapDecayTime = time;
    else
        return false;
    return values;
}

void WriteLive(Writer& writer, const Settings& live, int count)
{
    WriteValues(writer, live.values, count);
    const bool asBuilt = std::isnan(live.tapDecayTime);
    writer.Word(asBuilt ? kDecayAsBuilt : kDecayFromTime);
    writer.Float(asBuilt ? 0.0f : live.tapDecayTime);
}

void WriteHeader(Writer& writer, std::uint32_t version, std::size_t size, StateScope scope)
{
    writer.Bytes(kMagic, sizeof kMagic);
    writer.Word(version);
    writer.Word(static_cast<std::uint32_t>(size));
    writer.Word(static_cast<std::uint32_t>(scope));
    writer.Word(0); // the CRC, once the rest is written (SealState)
}

std::size_t EncodeFactoryState(const StateImage& image, std::uint8_t* out)
{
    // Small rooms is always there, as in the first factory state.
    const int count = std::max(CountFor(image.live.values), kSmallRoomsValues);
    const std::size_t size = FactoryStateSize(count);
    Writer writer(out);
    WriteHeader(writer, VersionOf(count, true), size, StateScope::kFactory);
    writer.Word(static_cast<std::uint32_t>(kNumFactoryPresets));
    writer.Word(static_cast<std::uint32_t>(image.currentProgram));
    WriteLive(writer, image.live, count);
    SealState(out, size);
    return writer.Size();
}

// After the header: how many presets the build that wrote it had, one of
// them current, and the settings. New presets come after the old ones, so
// the state of a build with fewer names the same preset here; one of a build
// with more is refused, as it may name a preset this one lacks.
bool DecodeFactoryState(Reader& reader, StateImage& image, int count)
{
    const std::uint32_t presets = reader.Word();
    const std::uint32_t current = reader.Word();
    const bool valid = presets <= static_cast<std::uint32_t>(kNumFactoryPresets) && current < presets;
    image.scope = StateScope::kFactory;
    image.currentProgram = valid ? static_cast<int>(current) : 0;
    return ReadLive(reader, image.live, count) && valid;
}

} // namespace

std::uint32_t StateChecksum(const std::uint8_t* blob, std::size_t size)
{
    const std::uint32_t head = Crc32(0, blob, kCrcOffset);
    return Crc32(head, blob + kCrcOffset + 4, size - kCrcOffset - 4);
}

void SealState(std::uint8_t* blob, std::size_t size)
{
    Writer(blob + kLengthOffset).Word(static_cast<std::uint32_t>(size));
    Writer(blob + kCrcOffset).Word(StateChecksum(blob, size));
}

std::size_t EncodeState(const StateImage& image, std::uint8_t* out)
{
    if (image.scope == StateScope::kFactory)
        return EncodeFactoryState(image, out);
    const bool bank = image.scope == StateScope::kBank;
    const int count = ValueCount(image);
    const std::size_t size = bank ? BankStateSize(count) : ProgramStateSize(count);
    Writer writer(out);
    WriteHeader(writer, VersionOf(count, false), size, image.scope);
    if (bank) {
        writer.Word(static_cast<std::uint32_t>(image.currentProgram));
        for (const ProgramEntry& entry : image.programs) {
            WriteValues(writer, entry.values, count);
            WriteName(writer, entry);
        }
    } else {
        WriteName(writer, image.programs[0]);
    }
    WriteLive(writer, image.live, count);

    SealState(out, size);
    return writer.Size();
}

bool DecodeState(const std::uint8_t* data, std::size_t size, StateImage& image)
{
    if (!data || size < kStateHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return false;
    Reader reader(data + sizeof kMagic);
    const std::uint32_t version = reader.Word();
    const std::uint32_t length = reader.Word();
    const std::uint32_t scope = reader.Word();
    const std::uint32_t crc = reader.Word();
    if (length != size)
        return false;
    if (const int count = CountOf(version, true); count != 0) {
        if (scope != static_cast<std::uint32_t>(StateScope::kFactory) || size != FactoryStateSize(count) ||
            crc != StateChecksum(data, size))
            return false;
        return DecodeFactoryState(reader, image, count);
    }
    const int count = CountOf(version, false);
    if (count == 0)
        return false;
    if (scope == static_cast<std::uint32_t>(StateScope::kBank) && size == BankStateSize(count))
        image.scope = StateScope::kBank;
    else if (scope == static_cast<std::uint32_t>(StateScope::kProgram) && size == ProgramStateSize(count))
        image.scope = StateScope::kProgram;
    else
        return false;
    if (crc != StateChecksum(data, size))
        return false;

    bool valid = true;
    if (image.scope == StateScope::kBank) {
        const std::uint32_t current = reader.Word();
        valid = current < static_cast<std::uint32_t>(kNumPrograms);
        image.currentProgram = valid ? static_cast<int>(current) : 0;
        for (ProgramEntry& entry : image.programs) {
            valid = ReadValues(reader, entry.values, count) && valid;
            valid = ReadName(reader, entry) && valid;
        }
    } else {
        valid = ReadName(reader, image.programs[0]);
    }
    return ReadLive(reader, image.live, count) && valid;
}

} // namespace corvalen
