#include "cli/SoundFile.h"

#include "cli/CliError.h"
#include "cli/SampleFormat.h"
#include "cli/StreamingWav.h"
#include "cli/Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvalen::cli {

namespace {

constexpr sf_count_t kChunkFrames = 65536;

struct Container {
    int major;
    int natural; // the sample format when the preferred one does not fit
};

const std::map<std::string, Container>& Containers()
{
    static const std::map<std::string, Container> containers = {
        {".wav", {SF_FORMAT_WAV, SF_FORMAT_FLOAT}},
        {".wave", {SF_FORMAT_WAV, SF_FORMAT_FLOAT}},
        {".w64", {SF_FORMAT_W64, SF_FORMAT_FLOAT}},
        {".flac", {SF_FORMAT_FLAC, SF_FORMAT_PCM_24}},
        {".aiff", {SF_FORMAT_AIFF, SF_FORMAT_FLOAT}},
        {".aif", {SF_FORMAT_AIFF, SF_FORMAT_FLOAT}},
        {".aifc", {SF_FORMAT_AIFF, SF_FORMAT_FLOAT}},
        {".caf", {SF_FORMAT_CAF, SF_FORMAT_FLOAT}},
        {".au", {SF_FORMAT_AU, SF_FORMAT_FLOAT}},
        {".ogg", {SF_FORMAT_OGG, SF_FORMAT_VORBIS}},
        {".oga", {SF_FORMAT_OGG, SF_FORMAT_VORBIS}},
        {".mp3", {SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III}},
    };
    return containers;
}

bool Valid(int format, int channels)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = 44100;
    return sf_format_check(&info) != 0;
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

// A file cut short (a download or a recording that stopped) keeps the sizes
// its header was written with. libsndfile reads what is there and notes the
// difference in its log as "data : 176400 (should be 4000)"; that note is the
// only trace of it. Sizes of 0 and 0xFFFFFFFF are what streaming writers put
// there on purpose and mean nothing. RF64 keeps its sizes in its ds64 chunk,
// which the log lists ("Data size : 8589934592") without comparing them:
// there the frames libsndfile found in the file tell what it holds.
bool CutShort(SNDFILE* file, const SF_INFO& info, long long& declared, long long& held)
{
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log - 1);
    long long ds64Data = 0;
    long long blockAlign = 0;
    for (const char* line = log; *line;) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? end : line + std::strlen(line));
        if ((text.rfind("data", 0) == 0 || text.rfind("SSND", 0) == 0) &&
            std::sscanf(text.c_str(), "%*4s : %lld (should be %lld)", &declared, &held) == 2 &&
            declared > held && declared != 0 && declared != 0xFFFFFFFFLL)
            return true;
        std::sscanf(text.c_str(), " Data size : %lld", &ds64Data);
        std::sscanf(text.c_str(), " Block Align : %lld", &blockAlign);
        if (!end)
            break;
        line = end + 1;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RF64 || !info.seekable || blockAlign <= 0 || info.frames < 0)
        return false;
    declared = ds64Data;
    held = info.frames * blockAlign;
    return declared > held;
}

} // namespace

SoundReader::SoundReader(const std::string& path)
    : path_(InputName(path))
{
    if (path == kStandardStream) {
        file_ = sf_open_fd(STDIN_FILENO, SFM_READ, &info_, SF_FALSE);
    } else {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            throw CliError(ExitStatus::kInput, path + ": " + SystemError(errno));
        if (S_ISDIR(st.st_mode))
            throw CliError(ExitStatus::kInput, path + ": is a directory");
        if (access(path.c_str(), R_OK) != 0)
            throw CliError(ExitStatus::kInput, path + ": " + SystemError(errno));
        file_ = sf_open(path.c_str(), SFM_READ, &info_);
    }
    if (!file_)
        throw CliError(ExitStatus::kInput, path_ + ": not a sound file that can be read (" + sf_strerror(nullptr) + ")");
    long long declared = 0, held = 0;
    if (CutShort(file_, info_, declared, held)) {
        sf_close(file_);
        file_ = nullptr;
        throw CliError(ExitStatus::kInput, path_ + ": truncated: its header declares " + std::to_string(declared) +
                                               " bytes of audio, the file holds " + std::to_string(held));
    }
}

SoundReader::~SoundReader()
{
    sf_close(file_);
}

sf_count_t SoundReader::Read(float* interleaved, sf_count_t frames)
{
    const sf_count_t got = sf_readf_float(file_, interleaved, frames);
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
        throw CliError(ExitStatus::kInput, path_ + ": read failed (" + sf_strerror(file_) + ")");
    RefuseNonFinite(interleaved, got);
    position_ += got;
    return got;
}

// A float file can hold NaN and infinity. Passed on, they reach the output
// through the dry path and poison every level the tool reports, so such a
// file is refused where the first one sits.
void SoundReader::RefuseNonFinite(const float* interleaved, sf_count_t frames) const
{
    const int channels = info_.channels;
    const float* end = interleaved + frames * channels;
    const float* bad = std::find_if(interleaved, end, [](float x) { return !std::isfinite(x); });
    if (bad == end)
        return;
    const auto index = bad - interleaved;
    const std::string value = std::isnan(*bad) ? "NaN" : (*bad > 0.0f ? "+infinity" : "-infinity");
    throw CliError(ExitStatus::kInput, path_ + ": holds " + value + " at frame " + std::to_string(position_ + index / channels) +
                                           " (counting from 0), channel " + std::to_string(index % channels + 1) +
                                           "; only finite samples can be processed");
}

SoundWriter::SoundWriter(const std::string& path, int format, int channels, int sampleRate, bool dither)
    : path_(OutputName(path)), channels_(channels)
{
    if (const int bits = IntegerBits(format)) {
        quantizer_.emplace(bits, dither);
        steps_.resize(static_cast<std::size_t>(kChunkFrames) * channels);
    }
    int fd = STDOUT_FILENO;
    if (path != kStandardStream) {
        partial_.emplace(path);
        // Handed over first: whether a failed open closes it is libsndfile's
        // business, and a leaked descriptor is better than one closed twice.
        fd = partial_->Descriptor();
        partial_->Release();
    }
    // A file or a device takes any format; a pipe or a FIFO cannot be
    // sought back on to fill in a WAV header's sizes.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && lseek(fd, 0, SEEK_CUR) < 0)
        format = StartStreamingWav(fd, path_, format, channels, sampleRate);
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, partial_ ? SF_TRUE : SF_FALSE);
    if (!file_)
        throw CliError(ExitStatus::kOutput, "cannot write " + path_ + ": " + sf_strerror(nullptr));
    // For the encodings left to libsndfile, which wraps integer overshoots
    // around unless told to clip.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundWriter::~SoundWriter()
{
    sf_close(file_);
}

void SoundWriter::Write(const float* interleaved, sf_count_t frames)
{
    if (!quantizer_) {
        if (sf_writef_float(file_, interleaved, frames) != frames)
            throw CliError(ExitStatus::kOutput, path_ + ": write failed (" + sf_strerror(file_) + ")");
        return;
    }
    for (sf_count_t done = 0; done < frames;) {
        const sf_count_t count = std::min(kChunkFrames, frames - done);
        quantizer_->Convert(interleaved + done * channels_, steps_.data(), static_cast<std::size_t>(count * channels_));
        if (sf_writef_int(file_, steps_.data(), count) != count)
            throw CliError(ExitStatus::kOutput, path_ + ": write failed (" + sf_strerror(file_) + ")");
        done += count;
    }
}

void SoundWriter::Commit()
{
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0)
        throw CliError(ExitStatus::kOutput, path_ + ": write failed (" + sf_error_number(closed) + ")");
    if (partial_)
        partial_->Commit();
}

analysis::Audio ReadAudio(const std::string& path)
{
    SoundReader reader(path);
    analysis::Audio audio;
    audio.sampleRate = reader.SampleRate();
    const int channels = reader.Channels();
    audio.channels.assign(channels, {});
    if (reader.LengthKnown())
        for (auto& channel : audio.channels)
            channel.reserve(static_cast<std::size_t>(std::max<sf_count_t>(reader.Frames(), 0)));
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * channels));
    while (const sf_count_t got = reader.Read(chunk.data(), kChunkFrames))
        for (sf_count_t n = 0; n < got; ++n)
            for (int c = 0; c < channels; ++c)
                audio.channels[c].push_back(chunk[n * channels + c]);
    return audio;
}

void WriteAudio(const std::string& path, const analysis::Audio& audio, int format)
{
    const int channels = static_cast<int>(audio.channels.size());
    SoundWriter writer(path, format, channels, static_cast<int>(audio.sampleRate));
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * channels));
    const std::size_t frames = audio.Frames();
    for (std::size_t start = 0; start < frames; start += kChunkFrames) {
        const std::size_t count = std::min<std::size_t>(kChunkFrames, frames - start);
        for (std::size_t n = 0; n < count; ++n)
            for (int c = 0; c < channels; ++c)
                chunk[n * channels + c] = audio.channels[c][start + n];
        writer.Write(chunk.data(), static_cast<sf_count_t>(count));
    }
    writer.Commit();
}

int OutputFormat(const std::string& path, const std::optional<std::string>& type, int inputFormat, std::optional<int> sampleFormat)
{
    std::string extension = Lower(std::filesystem::path(path).extension().string());
    if (type) {
        extension = Lower(*type);
        if (!extension.starts_with("."))
            extension.insert(extension.begin(), '.');
    }
    else if (path == kStandardStream)
        extension = ".wav";
    const auto found = Containers().find(extension);
    if (found == Containers().end())
        throw CliError(type ? ExitStatus::kUsage : ExitStatus::kOutput,
                       (type ? "--type " + *type : path) + ": unknown output format '" + extension +
                           "' (use .wav, .flac, .aiff, .ogg, .mp3, .caf, .w64 or .au)");
    const Container container = found->second;
    const std::string name = OutputName(path);
    if (sampleFormat) {
        if (!Valid(container.major | *sampleFormat, 2)) {
            const int bits = IntegerBits(*sampleFormat);
            throw CliError(ExitStatus::kUsage, name + ": " + extension.substr(1) + " files cannot hold " +
                                                   (bits ? std::to_string(bits) + "-bit" : std::string("float")) + " samples");
        }
        return container.major | *sampleFormat;
    }
    // Only plain samples carry over: a lossy or compressed encoding (MP3,
    // Vorbis, ADPCM...) belongs to its container, and libsndfile may accept
    // it in another one's header yet fail to encode it (MP3 in WAV).
    const int input = inputFormat & SF_FORMAT_SUBMASK;
    if ((IntegerBits(input) > 0 || input == SF_FORMAT_FLOAT || input == SF_FORMAT_DOUBLE) && Valid(container.major | input, 2))
        return container.major | input;
    return container.major | container.natural;
}

bool SameFile(const std::string& input, const std::string& output)
{
    struct stat in {};
    struct stat out {};
    // A pipe on standard input holds what was written into it already; only
    // a file behind it can be overwritten while it is read.
    const bool inputFound = input == kStandardStream ? fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode) : stat(input.c_str(), &in) == 0;
    if (!inputFound || stat(output.c_str(), &out) != 0)
        return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

} // namespace corvalen::cli
