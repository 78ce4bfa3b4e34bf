#include "cli/Fit.h"

#include "cli/CliError.h"
#include "cli/Text.h"
#include "cli/Workers.h"

#include "analysis/FigureText.h"

#include "core/Parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvalen::cli {

namespace {

// How far each figure may miss before it counts as one unit of cost. T30
// weighs most, as a room is known by it first; then EDT, then C80, which
// Corvalen's diffusion ties to the other two.
constexpr double kT30Tolerance = 0.01;
constexpr double kEdtTolerance = 0.03;
constexpr double kC80Tolerance = 1.0;
constexpr double kBassTolerance = 0.03;
// The search renders each candidate until it has fallen this far, enough
// for a T30 (which ends 35 dB down) and quicker than the 100 dB the figures
// it prints are measured on.
constexpr double kSearchRangeDb = 75.0;
// Misses beyond these are reported as out of reach.
constexpr double kT30Reach = 0.05;
constexpr double kEdtReach = 0.10;
constexpr double kC80Reach = 1.5;
constexpr double kBassReach = 0.08;

// The search moves these, each on the scale it is heard on: sizes, times
// and the dense voice's bass decay in ratios, damping in %, levels in dB;
// small rooms off (0) or on (1).
enum Axis { kSize, kTime, kDamp, kEarlyDb, kTailDb, kBass, kSmall, kAxes };

struct Bounds {
    double low, high;
};
constexpr std::array<Bounds, kAxes> kBounds = {{{std::log(1.0), std::log(300.0)},
                                                {std::log(0.1), std::log(60.0)},
                                                {0.0, 90.0},
                                                {-60.0, 0.0},
                                                {-30.0, 0.0},
                                                {std::log(double{kMinBassDecay}), std::log(double{kMaxBassDecay})},
                                                {0.0, 1.0}}};
// A step of the search below which an axis is fine enough: a ratio within
// half a percent, damping and levels within a few tenths.
constexpr std::array<double, kSmall> kFineSteps = {0.005, 0.005, 0.3, 0.3, 0.3, 0.005};

using Point = std::array<double, kAxes>;

double RoundTo(double value, double step)
{
    return std::round(value / step) * step;
}

// Three significant digits for sizes and times, whole percent, tenths of dB.
double Significant(double value)
{
    const double step = std::pow(10.0, std::floor(std::log10(value)) - 2.0);
    return RoundTo(value, step);
}

// A point of the search, with what it holds (Input BW, the mix controls) from
// `held`; the bass decay from the point where the search moves it.
RoomSetting ToSetting(const Point& x, const RoomSetting& held)
{
    RoomSetting s;
    s.mix = held.mix;
    s.fitsBassDecay = held.fitsBassDecay;
    if (s.fitsBassDecay) {
        const double ratio = std::clamp(RoundTo(std::exp(x[kBass]), 0.01), double{kMinBassDecay}, double{kMaxBassDecay});
        std::erase_if(s.mix, [](const auto& m) { return m.first == kBassDecay; });
        s.mix.emplace_back(kBassDecay, NormalizedValue(kBassDecay, ratio));
    }
    const double inputBw = held.inputBw;
    s.size = std::clamp(Significant(std::exp(x[kSize])), 1.0, 300.0);
    s.time = std::clamp(Significant(std::exp(x[kTime])), 0.1, 60.0);
    s.damp = std::clamp(RoundTo(x[kDamp], 1.0), 0.0, 100.0);
    s.inputBw = inputBw;
    s.early = RoundTo(x[kEarlyDb], 0.1);
    s.tail = RoundTo(x[kTailDb], 0.1);
    s.smallRooms = x[kSmall] > 0.5;
    return s;
}

double LogMiss(const std::optional<double>& got, double want, double tolerance)
{
    if (!got)
        return 1e6;
    const double miss = std::log(*got / want) / tolerance;
    return miss * miss;
}

double Cost(const FitTargets& targets, const RoomFigures& f)
{
    double cost = LogMiss(f.t30, targets.t30, kT30Tolerance);
    if (targets.edt)
        cost += LogMiss(f.edt, *targets.edt, kEdtTolerance);
    if (targets.c80) {
        const double miss = f.c80 ? (*f.c80 - *targets.c80) / kC80Tolerance : 1e3;
        cost += miss * miss;
    }
    if (targets.bassRatio)
        cost += LogMiss(f.bassRatio, *targets.bassRatio, kBassTolerance);
    return cost;
}

struct Trial {
    Point x;
    RoomSetting setting;
    RoomFigures figures;
    double cost = std::numeric_limits<double>::infinity();
};

// Every candidate takes an engine and a response of a few MB and frees
// them again; the C library would hand such blocks back to the kernel at
// once, and every next candidate would fault them in afresh, page by page,
// which took a third of the search's time. Kept, they are reused.
void KeepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

// Measures the candidates side by side on the workers.
void Measure(std::vector<Trial>& trials, const FitTargets& targets, Workers& workers)
{
    const bool bands = targets.bassRatio.has_value();
    workers.Run(trials.size(), [&](std::size_t i) {
        Trial& trial = trials[i];
        trial.figures = MeasureRoom(trial.setting.ToSettings(), bands, kSearchRangeDb);
        trial.cost = Cost(targets, trial.figures);
    });
}

Trial Best(const std::vector<Trial>& trials)
{
    return *std::min_element(trials.begin(), trials.end(), [](const Trial& a, const Trial& b) { return a.cost < b.cost; });
}

// A pattern search from a trial: each axis a step either way, the steps
// halved whenever no move helps.
Trial Refine(Trial best, const FitTargets& targets, const std::array<bool, kAxes>& moves, Workers& workers)
{
    const Trial from = best;
    Point step = {0.4, 0.2, 10.0, 8.0, 4.0, 0.1, 1.0};
    for (int round = 0; round < 60; ++round) {
        std::vector<Trial> around;
        for (int axis = 0; axis < kAxes; ++axis) {
            if (!moves[axis])
                continue;
            for (const double sign : {-1.0, 1.0}) {
                Trial trial;
                trial.x = best.x;
                if (axis == kSmall)
                    trial.x[axis] = sign > 0.0 ? 1.0 - best.x[axis] : best.x[axis];
                else
                    trial.x[axis] = std::clamp(best.x[axis] + sign * step[axis], kBounds[axis].low, kBounds[axis].high);
                if (trial.x == best.x)
                    continue;
                trial.setting = ToSetting(trial.x, from.setting);
                around.push_back(trial);
            }
        }
        Measure(around, targets, workers);
        const Trial better = Best(around);
        if (better.cost < best.cost) {
            best = better;
            continue;
        }
        bool fine = true;
        for (int axis = 0; axis < kSmall; ++axis) {
            step[axis] *= 0.5;
            fine = fine && step[axis] < kFineSteps[axis];
        }
        if (fine || best.cost < 0.01)
            break;
    }
    return best;
}

void CheckTargets(const FitTargets& t)
{
    if (!(t.t30 >= 0.05 && t.t30 <= 120.0))
        throw CliError(ExitStatus::kUsage, "--t30 must lie from 0.05 to 120 s");
    if (t.edt && !(*t.edt >= 0.05 && *t.edt <= 120.0))
        throw CliError(ExitStatus::kUsage, "--edt must lie from 0.05 to 120 s");
    if (t.c80 && !(*t.c80 >= -30.0 && *t.c80 <= 30.0))
        throw CliError(ExitStatus::kUsage, "--c80 must lie from -30 to 30 dB");
    if (t.bassRatio && !(*t.bassRatio >= 0.3 && *t.bassRatio <= 3.0))
        throw CliError(ExitStatus::kUsage, "--bass-ratio must lie from 0.3 to 3");
    if (t.size && !(*t.size >= 1.0 && *t.size <= 300.0))
        throw CliError(ExitStatus::kUsage, "--size must lie from 1 to 300 m");
    for (const auto& [name, value] : {std::pair{"--damp", t.damp}, std::pair{"--input-bw", t.inputBw}})
        if (value && !(*value >= 0.0 && *value <= 100.0))
            throw CliError(ExitStatus::kUsage, std::string(name) + " must lie from 0 to 100 %");
}

std::vector<std::string> Misses(const FitTargets& targets, const RoomFigures& f)
{
    std::vector<std::string> misses;
    const auto off = [](const std::optional<double>& got, double want, double reach) {
        return !got || std::fabs(std::log(*got / want)) > reach;
    };
    const bool alone = !targets.edt && !targets.c80 && !targets.bassRatio;
    if (off(f.t30, targets.t30, kT30Reach)) {
        if (alone && f.t30 && *f.t30 > targets.t30)
            misses.push_back(Format("T30 %.2f s is shorter than any room Corvalen makes; the closest is %.2f s", targets.t30, *f.t30));
        else
            misses.push_back(Format("T30 %.2f s is out of reach with the other figures; the closest is ", targets.t30) + analysis::SecondsText(f.t30));
    }
    if (targets.edt && off(f.edt, *targets.edt, kEdtReach))
        misses.push_back(Format("EDT %.2f s does not go with ", *targets.edt) + Format("T30 %.2f s here; the closest is ", targets.t30) +
                         analysis::SecondsText(f.edt));
    if (targets.c80 && (!f.c80 || std::fabs(*f.c80 - *targets.c80) > kC80Reach))
        misses.push_back(Format("C80 %.1f dB does not go with the other figures; the closest is ", *targets.c80) +
                         analysis::DecibelText(f.c80));
    if (targets.bassRatio && off(f.bassRatio, *targets.bassRatio, kBassReach))
        misses.push_back(Format("a bass ratio of %.2f is out of reach; the closest is ", *targets.bassRatio) +
                         (f.bassRatio ? Format("%.2f", *f.bassRatio) : std::string("--")));
    return misses;
}

} // namespace

FitResult FitRoom(const FitTargets& targets)
{
    CheckTargets(targets);
    RoomSetting defaults;
    defaults.damp = targets.damp.value_or(defaults.damp);
    defaults.inputBw = targets.inputBw.value_or(defaults.inputBw);
    defaults.mix = targets.mix;
    // Without a clarity target the levels keep program 0's, and without a
    // bass ratio the damping does: a figure nobody asked for is no reason
    // to move a control.
    const bool levels = targets.edt || targets.c80;
    const bool damping = targets.bassRatio.has_value() && !targets.damp;
    // The dense voice's lows ring by a control of their own: with the voice
    // on and a bass ratio to reach, the search moves it unless it is given.
    const auto held = [&](int index) {
        return std::any_of(targets.mix.begin(), targets.mix.end(), [&](const auto& m) { return m.first == index; });
    };
    const bool denseOn = std::any_of(targets.mix.begin(), targets.mix.end(), [](const auto& m) {
        return m.first == kDense && m.second != 0.0f;
    });
    defaults.fitsBassDecay = targets.bassRatio && denseOn && !held(kBassDecay);

    // Coarse: sizes and times across the whole range.
    std::vector<Trial> grid;
    const int sizes = targets.size ? 1 : 8;
    for (int small = 0; small < 2; ++small) {
        for (int s = 0; s < sizes; ++s) {
            for (int t = 0; t < 12; ++t) {
                Trial trial;
                trial.x = {targets.size ? std::log(*targets.size) : std::log(2.0) + s * (std::log(250.0) - std::log(2.0)) / 7.0,
                           std::log(targets.t30) + (t - 6) * 0.25, defaults.damp, levels ? -12.0 : defaults.early,
                           defaults.tail, std::log(std::clamp(targets.bassRatio.value_or(1.0), double{kMinBassDecay},
                                                              double{kMaxBassDecay})),
                           static_cast<double>(small)};
                trial.x[kTime] = std::clamp(trial.x[kTime], kBounds[kTime].low, kBounds[kTime].high);
                trial.setting = ToSetting(trial.x, defaults);
                grid.push_back(trial);
            }
        }
    }
    KeepFreedMemory();
    Workers workers;
    Measure(grid, targets, workers);
    std::sort(grid.begin(), grid.end(), [](const Trial& a, const Trial& b) { return a.cost < b.cost; });

    // Fine, from the best of the grid with small rooms off, the best with
    // them on, and the next best of all: a decay can be matched in more than
    // one way, and only the finished searches tell which matches best.
    std::vector<Trial> starts;
    for (const bool small : {false, true})
        starts.push_back(*std::find_if(grid.begin(), grid.end(), [&](const Trial& t) { return t.setting.smallRooms == small; }));
    starts.push_back(grid[1].x == starts[0].x || grid[1].x == starts[1].x ? grid[2] : grid[1]);
    // The searches side by side: each round of one is a handful of
    // candidates, fewer than the cores.
    std::vector<Trial> found(starts.size());
    workers.Run(starts.size(), [&](std::size_t i) {
        found[i] = Refine(starts[i], targets, {!targets.size, true, damping, levels, levels, defaults.fitsBassDecay, true},
                          workers);
    });
    Trial best = grid.front();
    for (const Trial& trial : found)
        if (trial.cost < best.cost)
            best = trial;
    FitResult result;
    result.setting = best.setting;
    result.figures = MeasureRoom(best.setting.ToSettings(), targets.bassRatio.has_value());
    result.outOfReach = Misses(targets, result.figures);
    return result;
}

std::string SettingOptions(const RoomSetting& s)
{
    std::string text = Format("--size %gm", s.size) + Format(" --time %gs", s.time) + Format(" --damp %g%%", s.damp) +
                       Format(" --input-bw %g%%", s.inputBw) + Format(" --param early=%gdB", s.early) +
                       Format(" --param tail=%gdB", s.tail);
    if (s.smallRooms)
        text += " --small-rooms";
    return text + MixOptionsText(s.mix);
}

std::string DescribeFigures(const RoomFigures& f)
{
    std::string text = "T30 " + analysis::SecondsText(f.t30) + ", EDT " + analysis::SecondsText(f.edt) + ", C80 " + analysis::DecibelText(f.c80);
    if (f.bassRatio)
        text += Format(", bass ratio %.2f", *f.bassRatio);
    return text;
}

void PrintFit(std::FILE* out, const FitTargets& targets, const FitResult& result)
{
    RoomFigures wanted;
    wanted.t30 = targets.t30;
    wanted.edt = targets.edt;
    wanted.c80 = targets.c80;
    wanted.bassRatio = targets.bassRatio;
    std::fprintf(out, "target:   %s\n", DescribeFigures(wanted).c_str());
    std::fprintf(out, "settings: %s\n", SettingOptions(result.setting).c_str());
    std::fprintf(out, "gives:    %s (broadband, wet only, %.0f Hz)\n", DescribeFigures(result.figures).c_str(), kMeasureRate);
    for (const std::string& miss : result.outOfReach)
        std::fprintf(out, "out of reach: %s\n", miss.c_str());
}

} // namespace corvalen::cli
