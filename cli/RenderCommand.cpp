/*
 * Carries the render command from its options to the finished file. Render binds the options to a
 * RenderRequest and converts the textual ones in Run; RenderFile then opens the reader, refuses
 * input it cannot handle, settles the format and starts the effect before it opens the writer.
 * RenderThrough does the audio work, and the output is committed only once frames are known to
 * have been read. Messages move to standard error when standard output carries the sound.
 */
#include "cli/RenderCommand.h"

#include "cli/CliError.h"
#include "cli/Command.h"
#include "engine/Corvalen.h"
#include "cli/Progress.h"
#include "cli/SampleFormat.h"
#include "cli/Seconds.h"
#include "cli/SetupOptions.h"
#include "cli/SoundFile.h"
#include "cli/SoundStreams.h"
#include "cli/Units.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace corvalen::cli {

namespace {

// Tells Warn which formats get no clipping warning. Vorbis and Opus count as float here along with
// the two true float encodings.
bool IsFloatFormat(int format)
{
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE || sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS;
}

void PrintSummary(std::FILE* out, const RenderRequest& request, const RenderStats& stats, double rate, int format, bool dither, bool monoToStereo)
{
    // The lower bound on the peak keeps the logarithm finite: a silent render prints -200.0 dBFS,
    // and a peak of 0.5 prints -6.0.
    const double seconds = static_cast<double>(stats.inputFrames + stats.tailFrames) / rate;
    std::fprintf(out, "wrote %s (%s%s): %s, %s input + %s tail, peak %.1f dBFS%s\n",
                 OutputName(request.output).c_str(), DescribeFormat(format).c_str(),
                 dither ? ", TPDF dither" : "", ShowSeconds(seconds).c_str(), ShowSeconds(static_cast<double>(stats.inputFrames) / rate).c_str(),
                 ShowSeconds(static_cast<double>(stats.tailFrames) / rate).c_str(), 20.0 * std::log10(std::max(stats.peak, 1e-10f)),
                 monoToStereo ? "; the mono input was rendered to stereo" : "");
}

// Warnings go to standard error, quiet or not: they say the output is not
// what was asked for, and a redirected standard output must not hide that.
void Warn(const RenderRequest& request, const RenderStats& stats, int format)
{
    if (stats.capped)
        std::fprintf(stderr, "corvalen: warning: the tail was still above -90 dBFS after %.0f s and is cut there; --tail SECONDS sets its length\n",
                     request.tail.capSeconds);
    // The peak is taken from the effect's float output, before any conversion to integers, so it
    // can exceed 1.0.
    if (stats.peak > 1.0f && !IsFloatFormat(format))
        std::fprintf(stderr, "corvalen: warning: the output goes above full scale and is clipped in this integer format\n");
}

} // namespace

void RefuseOverwritingInput(const std::string& input, const std::string& output)
{
    // The sound goes to a stream here, so there is no output path to compare.
    if (output == kStandardStream)
        return;
    // With "-" as input there is no path to resolve, so only the identity of the file behind
    // standard input can be compared.
    if (input == kStandardStream) {
        if (SameFile(input, output))
            throw CliError(ExitStatus::kUsage, "OUT is the file on standard input; choose another name for the output");
        return;
    }
    namespace fs = std::filesystem;
    // Resolving both paths makes ./in.wav and in.wav equal, and the weak form accepts an OUT that
    // does not exist yet. SameFile covers one file under two names, which differing paths do not
    // reveal.
    std::error_code error;
    const bool samePath = fs::weakly_canonical(input, error) == fs::weakly_canonical(output, error) && !error;
    if (samePath || SameFile(input, output))
        throw CliError(ExitStatus::kUsage, "OUT is the input file " + input + "; choose another name for the output");
}

void RenderFile(const RenderRequest& request)
{
    // Opened first because the checks below and the choice of output format all need the header's
    // figures.
    SoundReader reader(request.input);
    const std::string& name = reader.Name();
    // Buffers::Spread knows only mono and stereo layouts, so more channels have to be refused
    // here.
    if (reader.Channels() > 2)
        throw CliError(ExitStatus::kInput, name + ": has " + std::to_string(reader.Channels()) +
                                               " channels; only mono and stereo files can be rendered");
    // The module is built for 8000 to 384000 Hz, as the ir command offers; a
    // header's 0 Hz or billions of Hz would also make the tail's length absurd.
    if (reader.SampleRate() < Corvalen::kMinSampleRate || reader.SampleRate() > Corvalen::kMaxSampleRate)
        throw CliError(ExitStatus::kInput, name + ": sample rate " + std::to_string(reader.SampleRate()) +
                                               " Hz is outside 8000 to 384000 Hz");
    // A stream of unknown length passes this check and is caught after the render, when its frames
    // have been counted.
    if (reader.LengthKnown() && reader.Frames() <= 0)
        throw CliError(ExitStatus::kInput, name + ": has no audio frames to render");
    // Has to come before the writer is constructed on OUT.
    RefuseOverwritingInput(request.input, request.output);
    const int format = OutputFormat(request.output, request.type, reader.Format(), request.sampleFormat);
    // Dither where its noise lies below what a listener could hear anyway:
    // at 24 bits and more the rounding error is far under any playback.
    const bool dither = request.dither && IntegerBits(format) > 0 && IntegerBits(format) <= 16;
    const double rate = reader.SampleRate();
    // 0 tells Progress that the length is unknown, and it then shows elapsed seconds without a
    // percentage.
    const double inputSeconds = reader.LengthKnown() ? static_cast<double>(reader.Frames()) / rate : 0.0;
    auto effect = StartEffect(request.setup, rate);

    // Standard output carrying the sound carries nothing else.
    std::FILE* messages = request.output == kStandardStream ? stderr : stdout;
    if (!request.quiet) {
        std::fprintf(messages, "%s: %s, %d ch, %.0f Hz, %s\n", name.c_str(), DescribeFormat(reader.Format()).c_str(), reader.Channels(),
                     rate, reader.LengthKnown() ? ShowSeconds(inputSeconds).c_str() : "a stream of unknown length");
        std::fprintf(messages, "%s, parameters as the host shows them:\n", effect->effectName().c_str());
        PrintParameters(messages, *effect);
        // Pushes these lines out before progress starts on standard error; a redirected standard
        // output could otherwise hold them in its buffer.
        std::fflush(messages);
    }

    // The channel count comes from the effect, not from IN: a mono file through a module with two
    // outputs gives a stereo file.
    SoundWriter writer(request.output, format, OutputChannels(*effect), static_cast<int>(rate), dither);
    FileSource source(reader);
    FileSink sink(writer);
    Progress progress(!request.quiet, inputSeconds);
    const RenderStats stats = RenderThrough(*effect, source, sink, request.tail, progress);
    // Catches the empty stream that the check on the header could not. Throwing here skips Commit.
    if (stats.inputFrames == 0)
        throw CliError(ExitStatus::kInput, name + ": has no audio frames to render");
    // Reached only when the whole render went through, since an exception from any step above
    // leaves the function first.
    writer.Commit();
    // VST 2 expects processing to be stopped before the effect is suspended.
    effect->dispatch(vst2::effStopProcess);
    effect->suspend();
    if (!request.quiet)
        PrintSummary(messages, request, stats, rate, format, dither, reader.Channels() == 1 && OutputChannels(*effect) == 2);
    Warn(request, stats, format);
}

namespace {

// The options write straight into this object's members when the command line is parsed, so the
// object has to stay alive and in place from construction until Run.
class Render final : public Command {
public:
    explicit Render(CLI::App& tool) : Command(tool, "render", "reverberate a sound file (WAV, FLAC, AIFF, OGG...)")
    {
        CLI::App& options = Parser();
        options.add_option("IN", request_.input, "input sound file, mono or stereo; - reads standard input")->required();
        options.add_option("OUT", request_.output, "output file; its extension picks the format; - writes standard output")->required();
        options.add_option("-t,--type", request_.type, "output format instead of OUT's extension: wav, flac, aiff, ogg, mp3, caf, w64, au "
                                                       "(for -: default wav)")
            ->type_name("TYPE");
        setup_.AddTo(options);
        // Kept as optional text, so that --tail 0 differs from no --tail at all and the unit can
        // be read later by ParseQuantity.
        options.add_option("--tail", tail_, "length of the tail to append, 0 to 3600 s, as 2, 2s or 2000ms (0: keep the input length); "
                                            "default: until the output falls below -90 dBFS, at most 60 s")
            ->type_name("SECONDS");
        CLI::Option* bits = options.add_option("--bits", bits_, "integer samples of this size in OUT: 16, 24 or 32 "
                                                                "(default: as IN, if OUT's format holds it)")
                                ->type_name("N")
                                ->check(CLI::IsMember({16, 24, 32}));
        // The exclusion makes the parser reject --float together with --bits, so Run never has to
        // choose between them.
        options.add_flag("--float", float_, "32-bit float samples in OUT")->excludes(bits);
        options.add_flag("--no-dither", noDither_, "round to 16 bits or fewer without TPDF dither");
        options.add_flag("-q,--quiet", request_.quiet, "print nothing but errors and warnings");
    }

    void TakeWords(std::vector<std::string>& words) override { setup_.TakeParameters(words, Parser()); }

    void Run() override
    {
        request_.setup = setup_.Setup();
        // Left empty without --tail, which makes RenderThrough follow the level rule instead of a
        // length.
        if (tail_)
            request_.tail.seconds = ParseQuantity("--tail", *tail_, "s", QuantityRange{0.0, kLongestSeconds});
        // IsMember has let through only 16, 24 and 32, so the last branch means 32. With neither
        // --bits nor --float, sampleFormat stays empty and the format follows IN where OUT can
        // hold it.
        if (bits_)
            request_.sampleFormat = *bits_ == 16 ? SF_FORMAT_PCM_16 : *bits_ == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_32;
        if (float_)
            request_.sampleFormat = SF_FORMAT_FLOAT;
        request_.dither = !noDither_;
        RenderFile(request_);
    }

private:
    RenderRequest request_;
    SetupOptions setup_;
    std::optional<std::string> tail_;
    std::optional<int> bits_;
    bool float_ = false;
    bool noDither_ = false;
};

} // namespace

std::unique_ptr<Command> MakeRenderCommand(CLI::App& tool)
{
    return std::make_unique<Render>(tool);
}

} // namespace corvalen::cli
