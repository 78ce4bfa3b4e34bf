/*
 * Writes a 44-byte WAV header straight to a descriptor, with both size fields marked unknown, so
 * that nothing has to be filled in afterwards. The caller then opens the same descriptor with the
 * returned raw format, so the header must be written completely before the first sample.
 */
#include "cli/StreamingWav.h"

#include "cli/CliError.h"
#include "cli/SampleFormat.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace corvalen::cli {

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kIeeeFloat = 3;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

// Appends the lowest bytes of the value, least significant first, as RIFF wants: 44100 in 4 bytes
// becomes 44 AC 00 00 in hex.
void Put(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void Put(std::vector<unsigned char>& out, const char* fourChars)
{
    out.insert(out.end(), fourChars, fourChars + 4);
}

} // namespace

int StartStreamingWav(int fd, const std::string& name, int format, int channels, int sampleRate)
{
    const int sub = format & SF_FORMAT_SUBMASK;
    const bool isFloat = sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
    const int bits = isFloat ? (sub == SF_FORMAT_FLOAT ? 32 : 64) : IntegerBits(sub);
    if (bits == 0)
        throw CliError(ExitStatus::kOutput, name + ": WAV with " + DescribeFormat(format) + " cannot be streamed");
    // Bytes per frame over all channels: 24-bit stereo gives 2 * 24 / 8 = 6.
    const auto blockAlign = static_cast<std::uint32_t>(channels * bits / 8);
    std::vector<unsigned char> header;
    Put(header, "RIFF");
    Put(header, kUnknownSize, 4);
    Put(header, "WAVE");
    Put(header, "fmt ");
    // The size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    Put(header, 16, 4);
    Put(header, isFloat ? kIeeeFloat : kPcm, 2);
    Put(header, static_cast<std::uint32_t>(channels), 2);
    Put(header, static_cast<std::uint32_t>(sampleRate), 4);
    Put(header, static_cast<std::uint32_t>(sampleRate) * blockAlign, 4);
    Put(header, blockAlign, 2);
    Put(header, static_cast<std::uint32_t>(bits), 2);
    Put(header, "data");
    Put(header, kUnknownSize, 4);
    // A pipe may take only part of the header, so the loop goes on from the first unwritten byte
    // and retries when a signal interrupts the call.
    for (std::size_t done = 0; done < header.size();) {
        const ssize_t written = write(fd, header.data() + done, header.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw CliError(ExitStatus::kOutput, name + ": write failed (" + std::strerror(errno) + ")");
        done += static_cast<std::size_t>(written);
    }
    // 8-bit WAV samples are unsigned; every other size is signed.
    return SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (bits == 8 ? SF_FORMAT_PCM_U8 : sub);
}

} // namespace corvalen::cli
