/*
 * Runs the whole tool once on a signal made in code and leaves four files in a directory: the dry
 * phrase, its render, an impulse response and a plot of the decay. The phrase is held in memory
 * and fed straight to the render, while the impulse response is written first and then read back
 * for analysis. The plot, the printed table and the comparison with the displayed reverb time all
 * come from that one analysis. The render starts an effect of its own, apart from the one whose
 * parameters are listed.
 */
#include "cli/Demo.h"

#include "cli/CliError.h"
#include "analysis/DecayAnalysis.h"
#include "cli/DecayText.h"
#include "cli/DrySignal.h"
#include "cli/EffectHost.h"
#include "cli/ImpulseResponse.h"
#include "cli/Plot.h"
#include "cli/Progress.h"
#include "cli/Render.h"
#include "cli/SoundFile.h"
#include "cli/SoundStreams.h"

#include <cstdio>
#include <filesystem>

namespace corvalen::cli {

namespace {

constexpr double kRate = 44100.0;
constexpr int kAudioFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
// A fresh instance is at program 0; selecting it again would re-apply it,
// which is not the same state (tap gains keep the decay factor in force at
// the last room-size change).
const EffectSetup kProgramZero{};

std::string Join(const std::filesystem::path& directory, const char* name)
{
    return (directory / name).string();
}

// Starts its own effect, so the render carries nothing over from an earlier use. The effect must
// come before the writer, which needs its output channel count.
RenderStats RenderWet(const std::string& path, const analysis::Audio& dry)
{
    auto effect = StartEffect(kProgramZero, dry.sampleRate);
    SoundWriter writer(path, kAudioFormat, OutputChannels(*effect), static_cast<int>(dry.sampleRate));
    AudioSource source(dry);
    FileSink sink(writer);
    Progress progress(false, 0.0);
    const RenderStats stats = RenderThrough(*effect, source, sink, {}, progress);
    // Reached only once the render has returned, so a render that throws leaves the file
    // uncommitted.
    writer.Commit();
    return stats;
}

// The figures are taken from the file as stored, so they describe what is on disk. The file stays
// behind; a caller that does not want it must remove it.
analysis::DecayReport ImpulseResponseAt(const std::string& path, double rate)
{
    ImpulseRequest request;
    request.output = path;
    request.setup = kProgramZero;
    request.sampleRate = rate;
    request.quiet = true;
    WriteImpulseResponse(request);
    return analysis::AnalyzeDecay(ReadAudio(path));
}

// The same program at other rates: the decay must not move with the rate.
void PrintOtherRates(const std::filesystem::path& directory)
{
    // Both rates share this one file, which works because each response is analysed before the
    // next is written.
    const std::string scratch = Join(directory, ".rate-check.wav");
    // The scratch file goes whether the check ends or fails.
    const struct Remove {
        // A reference is enough because scratch is declared first and so is destroyed after this
        // object.
        const std::string& path;
        ~Remove()
        {
            // With an error code the removal does not throw on a file system error, such as a
            // failed delete. An exception leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remove{scratch};
    for (const double rate : {48000.0, 96000.0}) {
        const analysis::DecayReport report = ImpulseResponseAt(scratch, rate);
        // A rate without a T30 prints no line; a missing EDT is shown as 0.00.
        if (report.broadband.t30)
            std::printf("  %6.0f Hz: broadband T30 %.2f s, EDT %.2f s\n", rate, *report.broadband.t30, report.broadband.edt.value_or(0.0));
    }
}

} // namespace

void RunDemo(const std::string& directoryName)
{
    const std::filesystem::path directory(directoryName);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // A directory that already exists is not an error, so the demo can be run again into the same
    // place.
    if (error)
        throw CliError(ExitStatus::kOutput, "cannot make " + directoryName + ": " + error.message());

    // Used only to show names and parameters; it stays open because its parameters are read again
    // for the reverb time check below.
    auto effect = StartEffect(kProgramZero, kRate);
    std::printf("%s, program 0 \"%s\", as a host shows it:\n", effect->effectName().c_str(), effect->programName().c_str());
    PrintParameters(stdout, *effect);
    std::printf("\n");

    const analysis::Audio dry = SynthesizeDrySignal(kRate);
    WriteAudio(Join(directory, "dry.wav"), dry, kAudioFormat);
    const RenderStats wet = RenderWet(Join(directory, "wet.wav"), dry);
    const analysis::DecayReport report = ImpulseResponseAt(Join(directory, "ir.wav"), kRate);
    PlotDecay(Join(directory, "ir.png"), "Corvalen, program 0, 44.1 kHz", report);

    PrintDecayReport(stdout, Join(directory, "ir.wav"), report);
    // The check alone, not PrintDecaySummary, which would print the report's notes a second time.
    PrintReverbTimeCheck(stdout, report, ReadParameters(*effect));
    std::printf("\nthe same program at other sample rates:\n");
    PrintOtherRates(directory);

    std::printf("\nfiles in %s:\n", directoryName.c_str());
    std::printf("  dry.wav  the dry phrase, %.1f s\n", dry.Seconds());
    // The length counts the tail rendered after the input ended: 176400 input frames and 88200
    // tail frames would show as 6.0 s.
    std::printf("  wet.wav  through the reverb, %.1f s with its tail\n", static_cast<double>(wet.inputFrames + wet.tailFrames) / kRate);
    std::printf("  ir.wav   the impulse response, %.1f s\n", report.seconds);
    std::printf("  ir.png   its energy decay curves\n");
}

} // namespace corvalen::cli
