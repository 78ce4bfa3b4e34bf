// corvalen: the reverb on sound files, driven the way a VST 2 host drives it.

#include "cli/Bench.h"
#include "cli/CliError.h"
#include "analysis/DecayAnalysis.h"
#include "cli/DecayCheck.h"
#include "cli/DecayText.h"
#include "cli/Demo.h"
#include "cli/Fit.h"
#include "cli/ImpulseResponse.h"
#include "cli/Info.h"
#include "cli/Interrupt.h"
#include "cli/ParameterArgs.h"
#include "cli/Plot.h"
#include "cli/RenderCommand.h"
#include "cli/Seconds.h"
#include "cli/SoundFile.h"
#include "cli/Text.h"

#include <CLI/CLI.hpp>
#include "core/Identity.h"
#include "core/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <set>

using namespace corvalen::cli;
namespace analysis = corvalen::analysis;

namespace {

constexpr const char* kVersion = "corvalen " CORVALEN_VERSION;
constexpr const char* kExitStatuses =
    "Exit status: 0 done, 2 usage (options, parameter names or values), 3 input file,\n"
    "4 output file, 5 module that does not load or is not a VST 2 effect,\n"
    "128 + the signal when stopped by one (129 HUP, 130 INT, 141 PIPE, 143 TERM).";

std::string ParameterHelp()
{
    std::string text = "Parameters by the module's own names, case and punctuation ignored: --input-bw 1\n"
                       "or --param 'Input BW=1'. A bare number is normalized, 0 to 1, as a host sends it;\n"
                       "for the built-in module a number with its unit is the value shown: --time 2.5s\n"
                       "--size 30m --damp 40% --dry -6dB (-90dB is off), within the ranges below. A name\n"
                       "that is also an option of the command takes --param: --tail is always a length\n"
                       "in seconds, the built-in Tail level is --param tail=-3dB.\n"
                       "The built-in module's:";
    for (int i = 0; i < corvalen::kNumParameters; ++i) {
        const corvalen::ParameterInfo& info = corvalen::Parameter(i);
        char range[64];
        std::snprintf(range, sizeof range, " (%g to %g %s)", info.minShown, info.maxShown, info.unit);
        text += std::string(i % 4 == 0 ? "\n  " : ", ") + info.name + range;
    }
    return text;
}

struct SetupOptions {
    std::optional<std::string> plugin;
    std::optional<int> program;
    std::vector<std::string> params;
    bool smallRooms = false;
    bool smooth = false;
    std::optional<std::string> preset;

    void AddTo(CLI::App& command)
    {
        command.add_option("--plugin", plugin, "VST 2 module file to use instead of the built-in one")->type_name("PATH");
        command.add_option("--program", program, "program to load before the parameters; the one already current is not "
                                                 "sent again (the built-in module's 16 all hold the same values)")
            ->type_name("N");
        command.add_option("--param", params, "set a parameter by name, for any name")->type_name("NAME=VALUE");
        command.add_option("--preset", preset, "start from a factory preset of the built-in module, by name "
                                               "('corvalen info --presets' lists them); parameters change it")
            ->type_name("NAME");
        command.add_flag("--small-rooms", smallRooms, "small rooms: the built-in module's diffusion follows Size, so that "
                                                      "small sizes with short times sound like small rooms (off: as built)");
        command.add_flag("--smooth", smooth, "the built-in module's smooth engine, as the LV2, VST3 and CLAP modules run it "
                                             "(the same bits, since nothing moves in a render)");
    }

    EffectSetup Setup(std::vector<ParameterArg> extracted) const
    {
        EffectSetup setup{plugin, program, {}, smallRooms, smooth, preset};
        for (const std::string& assignment : params)
            setup.parameters.push_back(SplitAssignment(assignment));
        setup.parameters.insert(setup.parameters.end(), extracted.begin(), extracted.end());
        return setup;
    }
};

std::set<std::string> LongNames(const CLI::App& command)
{
    std::set<std::string> names = {"help"};
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames())
            names.insert(name);
    return names;
}

// Takes the parameter options out of the words after the command, so the
// option parser never mistakes a value for a file name.
std::vector<ParameterArg> ExtractFor(std::vector<std::string>& args, const std::vector<CLI::App*>& takers)
{
    const auto named = std::find_if(args.begin(), args.end(), [](const std::string& a) { return !a.starts_with("-"); });
    if (named == args.end())
        return {};
    for (CLI::App* command : takers) {
        if (command->check_name(*named)) {
            std::vector<std::string> rest(named + 1, args.end());
            std::vector<ParameterArg> found = ExtractParameterArgs(rest, LongNames(*command));
            args.erase(named + 1, args.end());
            args.insert(args.end(), rest.begin(), rest.end());
            return found;
        }
    }
    return {};
}

bool IsPngName(const std::string& path)
{
    return Lower(std::filesystem::path(path).extension().string()) == ".png";
}

// "0.5", "0.5dB" or "-2 dB": a finite number of decibels.
double ParseDecibels(const std::string& option, const std::string& text)
{
    std::string number = text;
    const std::string lower = Lower(text);
    if (lower.size() > 2 && lower.ends_with("db"))
        number = text.substr(0, text.size() - 2);
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (number.empty() || *end != '\0' || !std::isfinite(value))
        throw CliError(ExitStatus::kUsage, option + " takes decibels, as 0.5 or 0.5dB; not '" + text + "'");
    return value;
}

// "40" or "40%".
double ParsePercent(const std::string& option, const std::string& text)
{
    const std::string number = text.ends_with("%") ? text.substr(0, text.size() - 1) : text;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (number.empty() || *end != '\0' || !(value >= 0.0 && value <= 100.0))
        throw CliError(ExitStatus::kUsage, option + " takes a percentage from 0 to 100, as 40 or 40%; not '" + text + "'");
    return value;
}

int Fail(const CliError& error)
{
    std::fprintf(stderr, "corvalen: %s\n", error.what());
    return static_cast<int>(error.Status());
}

} // namespace

int main(int argc, char** argv)
{
    CatchSignals();
    CLI::App app{"corvalen: the Corvalen stereo reverb on sound files, through its VST 2 module", "corvalen"};
    app.require_subcommand(1);
    app.set_version_flag("-V,--version", kVersion);
    app.footer(kExitStatuses);

    RenderRequest render;
    SetupOptions renderSetup;
    CLI::App* renderCommand = app.add_subcommand("render", "reverberate a sound file (WAV, FLAC, AIFF, OGG...)");
    renderCommand->add_option("IN", render.input, "input sound file, mono or stereo; - reads standard input")->required();
    renderCommand->add_option("OUT", render.output, "output file; its extension picks the format; - writes standard output")->required();
    renderCommand->add_option("-t,--type", render.type, "output format instead of OUT's extension: wav, flac, aiff, ogg, mp3, caf, w64, au "
                                                        "(for -: default wav)")
        ->type_name("TYPE");
    renderSetup.AddTo(*renderCommand);
    std::optional<std::string> renderTail;
    renderCommand->add_option("--tail", renderTail, "length of the tail to append, 0 to 3600 s, as 2, 2s or 2000ms (0: keep the input length); "
                                                    "default: until the output falls below -90 dBFS, at most 60 s")
        ->type_name("SECONDS");
    std::optional<int> renderBits;
    bool renderFloat = false;
    bool noDither = false;
    CLI::Option* bitsOption = renderCommand->add_option("--bits", renderBits, "integer samples of this size in OUT: 16, 24 or 32 "
                                                                              "(default: as IN, if OUT's format holds it)")
                                  ->type_name("N")
                                  ->check(CLI::IsMember({16, 24, 32}));
    renderCommand->add_flag("--float", renderFloat, "32-bit float samples in OUT")->excludes(bitsOption);
    renderCommand->add_flag("--no-dither", noDither, "round to 16 bits or fewer without TPDF dither");
    renderCommand->add_flag("-q,--quiet", render.quiet, "print nothing but errors and warnings");
    renderCommand->footer(ParameterHelp);

    ImpulseRequest ir;
    SetupOptions irSetup;
    CLI::App* irCommand = app.add_subcommand("ir", "render the impulse response and report its decay");
    irCommand->add_option("OUT", ir.output, "output file; float samples")->required();
    irCommand->add_option("--rate", ir.sampleRate, "sample rate in Hz, 8000 to 384000")->capture_default_str();
    std::optional<std::string> irSeconds;
    std::optional<std::string> irTail;
    irCommand->add_option("--seconds", irSeconds, "whole length; default: until 100 dB below the peak, at most 60 s")->type_name("SECONDS");
    irCommand->add_option("--tail", irTail, "or the length after the impulse, as render's --tail")->type_name("SECONDS");
    irSetup.AddTo(*irCommand);
    irCommand->add_flag("-q,--quiet", ir.quiet, "print nothing but errors and warnings");
    irCommand->footer(ParameterHelp);

    std::string analyzeFile;
    std::string plotFile;
    CLI::App* analyzeCommand = app.add_subcommand("analyze", "decay times (EDT, T20, T30) of an impulse response, by octave band");
    analyzeCommand->add_option("FILE", analyzeFile, "impulse response; - reads standard input")->required();
    analyzeCommand->add_option("--plot", plotFile, "draw the decay curves into this PNG file (.png)")->type_name("PNG");

    std::optional<std::string> infoPlugin;
    CLI::App* infoCommand = app.add_subcommand("info", "what a host sees of the module");
    infoCommand->add_option("--plugin", infoPlugin, "VST 2 module file instead of the built-in one")->type_name("PATH");
    bool infoPresets = false;
    infoCommand->add_flag("--presets", infoPresets, "the factory presets, each with the T30, EDT and C80 it measures")
        ->excludes("--plugin");

    BenchRequest bench;
    CLI::App* benchCommand = app.add_subcommand("bench", "speed at 44.1 kHz, built-in module and others side by side");
    benchCommand->add_option("--plugin", bench.plugins, "also measure this VST 2 module (repeatable)")->type_name("PATH");
    benchCommand->add_option("--seconds", bench.seconds, "audio seconds per measurement (shared among the instances with --instances)")->capture_default_str()->check(CLI::Range(0.1, 600.0));
    benchCommand->add_option("--instances", bench.instances, "cost per instance of this many instances of each module run round-robin, against one (e.g. 8,32,128)")
        ->type_name("N,...")->delimiter(',')->check(CLI::Range(1, 1024));

    std::string fitT30;
    std::optional<std::string> fitEdt;
    std::optional<std::string> fitC80;
    std::optional<double> fitBassRatio;
    std::optional<std::string> fitDamp;
    std::optional<std::string> fitSize;
    std::optional<std::string> fitInputBw;
    CLI::App* fitCommand = app.add_subcommand("fit", "the settings that come closest to a room's acoustics, and what they give");
    fitCommand->add_option("--t30", fitT30, "reverberation time T30, as 2.1, 2.1s or 2100ms")->type_name("SECONDS")->required();
    fitCommand->add_option("--edt", fitEdt, "early decay time")->type_name("SECONDS");
    fitCommand->add_option("--c80", fitC80, "clarity C80, the first 80 ms against the rest, as 0.5 or 0.5dB")->type_name("DB");
    fitCommand->add_option("--bass-ratio", fitBassRatio, "T30 at 125 and 250 Hz over T30 at 500 Hz and 1 kHz, as 1.1")->type_name("RATIO");
    fitCommand->add_option("--size", fitSize, "hold Size at this, as 30 or 30m")->type_name("METRES");
    fitCommand->add_option("--damp", fitDamp, "hold Damp at this, as 40 or 40%")->type_name("PERCENT");
    fitCommand->add_option("--input-bw", fitInputBw, "hold Input BW at this (default 70%)")->type_name("PERCENT");
    fitCommand->footer("Renders Corvalen's wet impulse response at 48 kHz for each candidate and measures it as\n"
                       "'corvalen analyze' does (broadband Schroeder curves). Levels move only for an EDT or C80\n"
                       "target, the damping only for a bass ratio. The settings print as options for\n"
                       "'corvalen render' and 'corvalen ir'; a target out of reach is said so, with the closest.\n"
                       "The figures are those of the early reflections taking this Time, as a preset applies it;\n"
                       "a host (or render) setting Size before Time keeps those of the Time in force before.");

    std::string demoDir = "corvalen-demo";
    CLI::App* demoCommand = app.add_subcommand("demo", "render a built-in dry signal and its impulse response, plot and report");
    demoCommand->add_option("DIR", demoDir, "where the files go")->capture_default_str();

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(app.help().c_str(), stderr);
        return static_cast<int>(ExitStatus::kUsage);
    }
    const auto named = std::find_if(args.begin(), args.end(), [](const std::string& a) { return !a.starts_with("-"); });
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    const bool known = std::any_of(commands.begin(), commands.end(), [&](const CLI::App* c) { return named != args.end() && c->check_name(*named); });
    if (named != args.end() && !known)
        return Fail(CliError(ExitStatus::kUsage, "unknown command '" + *named + "' (render, ir, analyze, info, fit, bench or demo; see --help)"));
    std::vector<ParameterArg> extracted;
    try {
        extracted = ExtractFor(args, {renderCommand, irCommand});
        std::reverse(args.begin(), args.end());
        app.parse(args);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion&) {
        std::puts(kVersion);
        return 0;
    } catch (const CLI::ParseError& error) {
        return Fail(CliError(ExitStatus::kUsage, std::string(error.what()) + " (see --help)"));
    } catch (const CliError& error) {
        return Fail(error);
    }

    try {
        if (*renderCommand) {
            render.setup = renderSetup.Setup(extracted);
            if (renderTail)
                render.tail.seconds = ParseSeconds("--tail", *renderTail, 3600.0);
            if (renderBits)
                render.sampleFormat = *renderBits == 16 ? SF_FORMAT_PCM_16 : *renderBits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_32;
            if (renderFloat)
                render.sampleFormat = SF_FORMAT_FLOAT;
            render.dither = !noDither;
            RenderFile(render);
        } else if (*irCommand) {
            ir.setup = irSetup.Setup(extracted);
            if (irSeconds)
                ir.seconds = ParseSeconds("--seconds", *irSeconds, 3600.0);
            if (irTail)
                ir.tailSeconds = ParseSeconds("--tail", *irTail, 3600.0);
            WriteImpulseResponse(ir);
        } else if (*analyzeCommand) {
            if (!plotFile.empty() && !IsPngName(plotFile))
                throw CliError(ExitStatus::kOutput, plotFile + ": --plot writes PNG only; give the file a .png name");
            const std::string name = InputName(analyzeFile);
            const analysis::Audio audio = ReadAudio(analyzeFile);
            if (audio.channels.size() > 2)
                throw CliError(ExitStatus::kInput, name + ": has " + std::to_string(audio.channels.size()) +
                                                       " channels; only mono and stereo responses can be analysed");
            if (const auto reason = WhyNotADecay(audio))
                throw CliError(ExitStatus::kInput, name + ": not a decaying response (" + *reason + "); nothing to measure");
            const analysis::DecayReport report = analysis::AnalyzeDecay(audio);
            PrintDecayReport(stdout, name, report);
            if (!plotFile.empty()) {
                PlotDecay(plotFile, name, report);
                std::printf("plot: %s\n", plotFile.c_str());
            }
        } else if (*infoCommand) {
            if (infoPresets)
                PrintPresets(stdout);
            else
                PrintInfo(stdout, infoPlugin);
        } else if (*fitCommand) {
            FitTargets targets;
            targets.t30 = ParseSeconds("--t30", fitT30, 120.0);
            if (fitEdt)
                targets.edt = ParseSeconds("--edt", *fitEdt, 120.0);
            if (fitC80)
                targets.c80 = ParseDecibels("--c80", *fitC80);
            targets.bassRatio = fitBassRatio;
            if (fitSize) {
                const std::string metres = fitSize->ends_with("m") ? fitSize->substr(0, fitSize->size() - 1) : *fitSize;
                char* end = nullptr;
                targets.size = std::strtod(metres.c_str(), &end);
                if (metres.empty() || *end != '\0')
                    throw CliError(ExitStatus::kUsage, "--size takes metres, as 30 or 30m; not '" + *fitSize + "'");
            }
            if (fitDamp)
                targets.damp = ParsePercent("--damp", *fitDamp);
            if (fitInputBw)
                targets.inputBw = ParsePercent("--input-bw", *fitInputBw);
            PrintFit(stdout, targets, FitRoom(targets));
        } else if (*benchCommand) {
            RunBench(bench);
        } else if (*demoCommand) {
            RunDemo(demoDir);
        }
    } catch (const CliError& error) {
        return Fail(error);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvalen: %s\n", error.what());
        return 1;
    }
    return 0;
}
