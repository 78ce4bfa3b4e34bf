#include "formats/dpf/StateText.h"

#include "core/FactoryPresets.h"
#include "core/Parameters.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace corvalen::dpf {
namespace {

int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// A whole string as a number, in the C locale whatever the host's: the
// form DPF writes ("%.12g" for a value, "%u" for the program).
template <class Number>
bool ParseWhole(std::string_view text, Number& number)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, number);
    return result.ec == std::errc() && result.ptr == end;
}

// A parameter's text as DPF writes it from the value the blob puts in force
// ("%.12g", in the C locale; a switch as a whole number), so that DPF's
// setParameterValue after the blob changes nothing. Another spelling is no
// text this plug-in wrote.
bool AgreesWithBlob(int index, std::string_view text, const Settings& live)
{
    const float shown = static_cast<float>(HostValue(index, live.values[index]));
    char written[32];
    const std::to_chars_result result = Parameter(index).isSwitch
        ? std::to_chars(written, written + sizeof written, static_cast<int>(std::lround(shown)))
        : std::to_chars(written, written + sizeof written, static_cast<double>(shown), std::chars_format::general, 12);
    return result.ec == std::errc() && text == std::string_view(written, static_cast<std::size_t>(result.ptr - written));
}

// The host's bypass, which DPF lists among the parameters under the symbol
// its bypass designation gives (ParameterIndex.h): the host's own switch,
// taken as DPF writes a switch.
constexpr std::string_view kBypassSymbol = "dpf_bypass";

bool IsSwitchText(std::string_view text)
{
    return text == "0" || text == "1";
}

int ParameterOf(std::string_view symbol)
{
    for (int i = 0; i < kNumSettings; ++i)
        if (symbol == Parameter(i).symbol)
            return i;
    return -1;
}

// DPF's text as its readers cut it: strings, each ended by a zero byte,
// until a string begins with the end mark.
class Strings {
public:
    Strings(const char* text, std::size_t size) : text_(text), size_(size) {}
    bool AtEnd() const { return at_ < size_ && text_[at_] == '\xfe'; }
    std::size_t EndLength() const { return at_ + 1; }
    // The next string; false when the text stops before its zero byte.
    bool Next(std::string_view& string)
    {
        if (at_ >= size_ || AtEnd())
            return false;
        const void* zero = std::memchr(text_ + at_, '\0', size_ - at_);
        if (!zero)
            return false;
        const std::size_t length = static_cast<const char*>(zero) - (text_ + at_);
        string = std::string_view(text_ + at_, length);
        at_ += length + 1;
        return true;
    }

private:
    const char* text_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

bool DecodeStateValue(const char* value, std::size_t length, std::uint8_t blob[kMaxStateSize], std::size_t& size)
{
    if (!value || length > kMaxStateText)
        return false;
    size = 0;
    std::uint32_t bits = 0;
    int pending = 0;
    std::size_t i = 0;
    for (; i < length && value[i] != '='; ++i) {
        if (value[i] == ' ' || value[i] == '\n')
            continue;
        const int digit = Base64Digit(value[i]);
        if (digit < 0)
            return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        pending += 6;
        if (pending >= 8) {
            if (size == kMaxStateSize)
                return false;
            pending -= 8;
            blob[size++] = static_cast<std::uint8_t>(bits >> pending);
        }
    }
    // Padding, and nothing after it.
    for (; i < length; ++i)
        if (value[i] != '=' && value[i] != ' ' && value[i] != '\n')
            return false;
    // A lone digit after the last whole byte carries none.
    return pending < 6;
}

bool CheckStateValue(const char* value, std::size_t length, Settings& live)
{
    std::uint8_t blob[kMaxStateSize];
    std::size_t size = 0;
    StateImage image;
    if (!DecodeStateValue(value, length, blob, size) || !DecodeState(blob, size, image))
        return false;
    live = image.live;
    return true;
}

std::size_t CheckStateText(const char* text, std::size_t size)
{
    if (!text || size > kMaxStateText)
        return 0;
    Strings strings(text, size);
    std::string_view key, value;

    // DPF writes the program first, as a number it then loads.
    unsigned program = 0;
    if (!strings.Next(key) || key != "__dpf_program__" || !strings.Next(value) || !ParseWhole(value, program) ||
        program >= static_cast<unsigned>(kNumFactoryPresets) || (value.size() > 1 && value[0] == '0'))
        return 0;

    if (!strings.Next(key) || key != "__dpf_state_begin__")
        return 0;
    bool haveBlob = false, havePreset = false, haveKeepMix = false;
    Settings live;
    while (strings.Next(key) && key != "__dpf_state_end__") {
        if (!strings.Next(value))
            return 0;
        if (key == kStateKey) {
            if (haveBlob || !CheckStateValue(value.data(), value.size(), live))
                return 0;
            haveBlob = true;
        } else if (key == kPresetKey) {
            if (havePreset || !value.empty())
                return 0;
            havePreset = true;
        } else if (key == kKeepMixKey) {
            bool on = false;
            if (haveKeepMix || !ReadKeepMix(value.data(), value.size(), on))
                return 0;
            haveKeepMix = true;
        } else {
            return 0;
        }
    }
    if (key != "__dpf_state_end__" || !haveBlob)
        return 0;

    // The parameters as DPF wrote them from the values the blob holds.
    if (!strings.Next(key) || key != "__dpf_parameters_begin__")
        return 0;
    bool listed[kNumSettings] = {};
    bool bypassListed = false;
    while (strings.Next(key) && key != "__dpf_parameters_end__") {
        if (key == kBypassSymbol) {
            if (bypassListed || !strings.Next(value) || !IsSwitchText(value))
                return 0;
            bypassListed = true;
            continue;
        }
        const int index = ParameterOf(key);
        if (index < 0 || listed[index] || !strings.Next(value) || !AgreesWithBlob(index, value, live))
            return 0;
        listed[index] = true;
    }
    if (key != "__dpf_parameters_end__" || !strings.AtEnd())
        return 0;
    return strings.EndLength();
}

} // namespace corvalen::dpf
