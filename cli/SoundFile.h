#pragma once

// Sound files through libsndfile. Reading streams blocks or loads a whole
// file; writing goes to a temporary file beside the target that only a
// successful Commit renames into place, so no half-written file is ever left
// under the target's name (a FIFO or a device is written in place,
// PartialFile.h). "-" is standard input or output, streamed.

#include "analysis/Audio.h"
#include "cli/PartialFile.h"
#include "cli/Quantizer.h"

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::cli {

// As IN, standard input; as OUT, standard output.
inline constexpr const char* kStandardStream = "-";

// What messages call an input or an output: its path, or the stream.
inline std::string InputName(const std::string& path)
{
    return path == kStandardStream ? "standard input" : path;
}
inline std::string OutputName(const std::string& path)
{
    return path == kStandardStream ? "standard output" : path;
}

class SoundReader {
public:
    explicit SoundReader(const std::string& path);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    int Channels() const { return info_.channels; }
    int SampleRate() const { return info_.samplerate; }
    sf_count_t Frames() const { return info_.frames; }
    // A pipe's header may say anything about the length (streaming
    // writers put 0xFFFFFFFF bytes there); only a file's can be trusted.
    bool LengthKnown() const { return info_.seekable != 0; }
    // The file's name, or "standard input".
    const std::string& Name() const { return path_; }
    int Format() const { return info_.format; }

    // Interleaved frames; returns how many were read, 0 at the end. Throws
    // an input error at a sample that is NaN or infinite.
    sf_count_t Read(float* interleaved, sf_count_t frames);

private:
    void RefuseNonFinite(const float* interleaved, sf_count_t frames) const;

    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    std::string path_;
    sf_count_t position_ = 0; // frames read so far
};

class SoundWriter {
public:
    // Integer sample formats are rounded here, not by libsndfile (see
    // Quantizer); `dither` adds TPDF dither to them.
    SoundWriter(const std::string& path, int format, int channels, int sampleRate, bool dither = false);
    ~SoundWriter();
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    void Write(const float* interleaved, sf_count_t frames);
    void Commit();

private:
    std::string path_;
    std::optional<PartialFile> partial_;
    SNDFILE* file_ = nullptr;
    int channels_;
    std::optional<Quantizer> quantizer_;
    std::vector<std::int32_t> steps_; // one chunk of quantized samples
};

analysis::Audio ReadAudio(const std::string& path);
void WriteAudio(const std::string& path, const analysis::Audio& audio, int format);

// The output's format: the container from `type` ("flac", ".flac"), else
// from the file name's extension, else WAV for standard output; the
// sample format asked for (SF_FORMAT_PCM_16...), which the container must
// hold (else a usage error), or else the input's when it is plain PCM or
// float and the container holds it, or else the container's natural one.
int OutputFormat(const std::string& path, const std::optional<std::string>& type, int inputFormat,
                 std::optional<int> sampleFormat = std::nullopt);

// True when writing `output` would write the file `input` reads (links and
// relative names included), "-" as the input being the file redirected to
// standard input; false when either is no file.
bool SameFile(const std::string& input, const std::string& output);

} // namespace corvalen::cli
