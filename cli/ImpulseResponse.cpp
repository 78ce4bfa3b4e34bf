/*
 * Renders the effect's answer to an impulse into a sound file and measures the decay on those same
 * samples. The request is checked before an effect is started or an output opened; then its length
 * becomes a tail policy for the renderer. The rendered sound goes through a tee to the file and to
 * memory, and once the file is committed the copy in memory is analysed.
 */
#include "cli/ImpulseResponse.h"

#include "cli/CliError.h"
#include "analysis/DecayAnalysis.h"
#include "cli/DecayText.h"
#include "cli/Progress.h"
#include "cli/Render.h"
#include "cli/SampleFormat.h"
#include "cli/Seconds.h"
#include "cli/SoundFile.h"
#include "cli/SoundStreams.h"

#include <cmath>
#include <cstdio>

namespace corvalen::cli {

namespace {

// Throws a usage error for the first rule broken; lengths not given pass.
void CheckRequest(const ImpulseRequest& request)
{
    // The range is tested in the negated form so that NaN, which fails every comparison, is
    // refused too. A fraction such as 44100.5 is refused because the writer takes the rate as an
    // int.
    if (!(request.sampleRate >= kMinRate && request.sampleRate <= kMaxRate) || request.sampleRate != std::floor(request.sampleRate))
        throw CliError(ExitStatus::kUsage, "--rate must be a whole number of Hz from 8000 to 384000");
    if (request.seconds && !(*request.seconds > 0.0 && *request.seconds <= 3600.0))
        throw CliError(ExitStatus::kUsage, "--seconds must lie above 0 and at most 3600");
    if (request.seconds && request.tailSeconds)
        throw CliError(ExitStatus::kUsage, "--seconds and --tail both set the length; give one");
}

} // namespace

void WriteImpulseResponse(const ImpulseRequest& request)
{
    CheckRequest(request);
    const int format = OutputFormat(request.output, std::nullopt, SF_FORMAT_FLOAT);
    auto effect = StartEffect(request.setup, request.sampleRate);
    // Standard output carrying the sound carries nothing else.
    std::FILE* messages = request.output == kStandardStream ? stderr : stdout;
    // Flushed so that the parameters appear before a long render rather than after it.
    if (!request.quiet) {
        std::fprintf(messages, "%s at %.0f Hz, parameters as the host shows them:\n", effect->effectName().c_str(), request.sampleRate);
        PrintParameters(messages, *effect);
        std::fflush(messages);
    }

    TailPolicy tail{response::ImpulseTail(), std::nullopt};
    // The seconds asked include the impulse's own frame, the tail does not: 1 s at 48000 Hz leaves
    // a tail of 47999 frames. A length under one frame would go negative and is held at 0.
    if (request.seconds)
        tail.seconds = std::max(0.0, *request.seconds - 1.0 / request.sampleRate);
    // CheckRequest has refused both lengths together, so this never overrides the one above.
    if (request.tailSeconds)
        tail.seconds = *request.tailSeconds;
    // The decay is measured on the response as rendered, which standard
    // output cannot give back.
    analysis::Audio response;
    response.sampleRate = request.sampleRate;
    // An upper estimate in seconds, for sizing the copy in memory: a tail of 2 s gives 3 s, at
    // 48000 Hz 144000 frames, to which one block is added below.
    const double longest = 1.0 + (tail.seconds ? *tail.seconds : tail.capSeconds + response::kTailHoldSeconds);
    {
        const int channels = OutputChannels(*effect);
        SoundWriter writer(request.output, format, channels, static_cast<int>(request.sampleRate));
        ImpulseSource source(request.sampleRate);
        FileSink file(writer);
        AudioSink memory(response, request.quiet ? 0 : channels, static_cast<sf_count_t>(std::ceil(longest * request.sampleRate)) + kBlockFrames);
        TeeSink sink(file, memory);
        Progress progress(!request.quiet, 0.0);
        const RenderStats stats = RenderThrough(*effect, source, sink, tail, progress);
        // Reached only when the render has returned; an exception from it skips the commit.
        writer.Commit();
        if (!request.quiet)
            std::fprintf(messages, "wrote %s (%s): %s\n", OutputName(request.output).c_str(),
                         DescribeFormat(format).c_str(),
                         ShowSeconds(static_cast<double>(stats.inputFrames + stats.tailFrames) / request.sampleRate).c_str());
        // Given on standard error even when quiet, as the file ends before the decay does.
        if (stats.capped)
            std::fprintf(stderr, "corvalen: warning: the response is still less than %.0f dB below its peak at the %.0f s cap; --tail or --seconds sets the length\n",
                         response::kImpulseRangeDb, tail.capSeconds);
    }
    if (!request.quiet)
        PrintDecaySummary(messages, analysis::AnalyzeDecay(response), ReadParameters(*effect));
}

} // namespace corvalen::cli
