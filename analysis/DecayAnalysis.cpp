#include "analysis/DecayAnalysis.h"

#include "analysis/Audio.h"
#include "analysis/BandFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>

namespace corvalen::analysis {

namespace {

constexpr double kTiny = 1e-300;

// A note with one or two numbers in it.
std::string Format(const char* format, double a, double b = 0.0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
constexpr int kCurvePoints = 1500;

double ToDb(double power)
{
    return 10.0 * std::log10(std::max(power, kTiny));
}

struct Onset {
    std::size_t frame = 0;
    double peak = 0.0;
    std::size_t peakFrame = 0;
};

// Where the response starts, as acoustic measurement defines it: the first
// frame within 20 dB of the peak.
Onset FindOnset(const Audio& audio)
{
    Onset onset;
    const std::size_t frames = audio.Frames();
    std::vector<float> magnitude(frames, 0.0f);
    for (const auto& channel : audio.channels)
        for (std::size_t n = 0; n < frames; ++n)
            magnitude[n] = std::max(magnitude[n], std::fabs(channel[n]));
    for (std::size_t n = 0; n < frames; ++n)
        if (magnitude[n] > onset.peak) {
            onset.peak = magnitude[n];
            onset.peakFrame = n;
        }
    const double threshold = onset.peak * 0.1;
    while (onset.frame < frames && magnitude[onset.frame] < threshold)
        ++onset.frame;
    return onset;
}

// Squared signal summed over channels, from the onset on.
std::vector<double> Energy(const Audio& audio, std::size_t onset, double centreHz)
{
    const std::size_t frames = audio.Frames();
    std::vector<double> energy(frames - onset, 0.0);
    if (centreHz <= 0.0) {
        // Broadband: the squares straight from the samples, with no copy
        // of a channel beside the energy (a long response is tens of MB).
        for (const auto& channel : audio.channels)
            for (std::size_t n = onset; n < frames; ++n) {
                const double x = channel[n];
                energy[n - onset] += x * x;
            }
        return energy;
    }
    std::vector<double> work(frames);
    for (const auto& channel : audio.channels) {
        std::copy(channel.begin(), channel.end(), work.begin());
        if (centreHz > 0.0)
            BandFilter(centreHz, audio.sampleRate).Apply(work);
        for (std::size_t n = onset; n < frames; ++n)
            energy[n - onset] += work[n] * work[n];
    }
    return energy;
}

struct Limit {
    std::size_t end = 0; // integration stops here
    double noise = 0.0;  // mean noise power taken off every frame
    bool meetsNoise = false;
    // The energy a decay that just stops would have had after its end, at
    // the rate it falls at there: a curve integrated from it stays straight
    // down to the end rather than bending into it.
    double missingTail = 0.0;
    double rangeDb = 0.0;
};

std::vector<double> WindowMeans(const std::vector<double>& energy, std::size_t window)
{
    std::vector<double> means;
    for (std::size_t start = 0; start + window <= energy.size(); start += window)
        means.push_back(std::accumulate(energy.begin() + start, energy.begin() + start + window, 0.0) / window);
    return means;
}

// The least-squares line through levels[first, last) against their index:
// dB per window for the noise search and a decay's end, dB per frame for
// the decay times.
struct Line {
    double slope = 0.0;
    double meanX = 0.0;
    double meanY = 0.0;
    double At(double x) const { return meanY + slope * (x - meanX); }
};

Line FitLine(const std::vector<double>& levelsDb, std::size_t first, std::size_t last)
{
    const double count = static_cast<double>(last - first);
    double meanX = 0.0;
    double meanY = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        meanX += static_cast<double>(i);
        meanY += levelsDb[i];
    }
    meanX /= count;
    meanY /= count;
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        sxy += (static_cast<double>(i) - meanX) * (levelsDb[i] - meanY);
        sxx += (static_cast<double>(i) - meanX) * (static_cast<double>(i) - meanX);
    }
    return {sxx > 0.0 ? sxy / sxx : 0.0, meanX, meanY};
}

double Slope(const std::vector<double>& levelsDb, std::size_t first, std::size_t last)
{
    return FitLine(levelsDb, first, last).slope;
}

// What a decay that stops at the end of `frames` would have gone on to
// hold: the line through the last third of its fall, extrapolated to the
// end and summed over every frame after it. Each level is a window's mean,
// which exceeds the exponential's value at the window's middle by
// sinh(u) / u for half a window's fall u (in nepers of power).
double MissingTail(const std::vector<double>& levelsDb, std::size_t top, std::size_t window, std::size_t frames)
{
    const std::size_t count = levelsDb.size();
    const std::size_t first = count - std::max<std::size_t>(2, (count - top) / 3);
    if (count < 2 || first < top)
        return 0.0;
    const Line line = FitLine(levelsDb, first, count);
    if (!(line.slope < 0.0))
        return 0.0;
    const double perFrame = -line.slope * std::log(10.0) / 10.0 / static_cast<double>(window);
    const double u = perFrame * static_cast<double>(window) / 2.0;
    const double endDb = line.At(static_cast<double>(frames) / static_cast<double>(window) - 0.5);
    const double endPower = std::pow(10.0, endDb / 10.0) * u / std::sinh(u);
    return endPower / (2.0 * std::sinh(perFrame / 2.0));
}

// A rendered response decays to the end of the file; a recorded one sinks
// into a noise floor, where the level stops falling. The last tenth is
// taken for noise when it falls at less than a fifth of the mean rate from
// the loudest window on (a mean, so that the steep fall after a strong
// direct sound does not make the tail look flat). Integrating into the noise would bend the curve, so
// the integral then stops where the decay meets the floor, and the floor's
// mean power is taken off every frame before it. A decay that ends without
// meeting a floor has its missing tail added instead. A response shorter
// than kLeastLevelWindows windows is read in shorter windows, so that a
// small room or a short capture is judged on as many levels as any other.
Limit FindLimit(const std::vector<double>& energy, double sampleRate, double smallestStep)
{
    Limit limit;
    limit.end = energy.size();
    const auto window = static_cast<std::size_t>(std::max(
        1.0, std::min(kLevelWindowSeconds * sampleRate, std::floor(static_cast<double>(energy.size()) / kLeastLevelWindows))));
    std::vector<double> means = WindowMeans(energy, window);
    // An integer file's decay ends in windows of zeros with a lone step
    // here and there: below one step per window there is only the
    // format's floor, however far a filter's ringing or a log of zero
    // would take the level.
    const double floor = smallestStep * smallestStep / static_cast<double>(window);
    for (double& mean : means)
        mean = std::max(mean, floor);
    if (means.size() < static_cast<std::size_t>(kLeastLevelWindows))
        return limit;
    std::vector<double> levels(means.size());
    std::transform(means.begin(), means.end(), levels.begin(), ToDb);
    const std::size_t top = std::max_element(levels.begin(), levels.end()) - levels.begin();
    const std::size_t tail = levels.size() - levels.size() / 10;
    limit.rangeDb = levels[top] - levels.back();
    const bool ends = tail < top + 4 || !(Slope(levels, top, tail) < 0.0) ||
                      Slope(levels, tail, levels.size()) < 0.2 * Slope(levels, top, tail);
    if (ends) {
        limit.missingTail = MissingTail(levels, top, window, energy.size());
        return limit;
    }

    limit.meetsNoise = true;
    limit.noise = std::accumulate(means.begin() + tail, means.end(), 0.0) / static_cast<double>(levels.size() - tail);
    const double floorDb = ToDb(limit.noise) + 5.0;
    std::size_t crossing = top;
    while (crossing < levels.size() && levels[crossing] > floorDb)
        ++crossing;
    limit.end = std::min(energy.size(), crossing * window);
    limit.rangeDb = levels[top] - floorDb;
    return limit;
}

// Schroeder's backward integral, in dB relative to the total, in the
// energy's own memory.
std::vector<double> DecayCurve(std::vector<double> energy, const Limit& limit)
{
    std::vector<double> curve = std::move(energy);
    curve.resize(limit.end);
    double sum = limit.missingTail;
    for (std::size_t n = limit.end; n-- > 0;) {
        sum += std::max(curve[n] - limit.noise, 0.0);
        curve[n] = sum;
    }
    const double total = curve.empty() ? 0.0 : curve.front();
    for (double& value : curve)
        value = ToDb(value) - ToDb(total);
    return curve;
}

// Least-squares slope of the curve between two levels, as the time to fall
// 60 dB at that rate.
std::optional<double> DecayTime(const std::vector<double>& curve, double sampleRate, double topDb, double bottomDb)
{
    const auto first = std::find_if(curve.begin(), curve.end(), [&](double v) { return v <= topDb; });
    const auto last = std::find_if(first, curve.end(), [&](double v) { return v <= bottomDb; });
    if (last == curve.end() || last - first < 8)
        return std::nullopt;
    const auto i0 = static_cast<std::size_t>(first - curve.begin());
    const auto i1 = static_cast<std::size_t>(last - curve.begin());
    const double slopePerSecond = Slope(curve, i0, i1 + 1) * sampleRate;
    if (!(slopePerSecond < 0.0))
        return std::nullopt;
    return -60.0 / slopePerSecond;
}

std::vector<float> Decimate(const std::vector<double>& curve, std::size_t step)
{
    std::vector<float> points;
    for (std::size_t n = 0; n < curve.size(); n += step)
        points.push_back(static_cast<float>(std::max(curve[n], -200.0)));
    return points;
}

BandDecay MeasureBand(const Audio& audio, std::vector<double> energy, double centreHz, std::size_t step,
                      double smallestStep)
{
    const Limit limit = FindLimit(energy, audio.sampleRate, smallestStep);
    const std::vector<double> curve = DecayCurve(std::move(energy), limit);
    BandDecay band;
    band.centreHz = centreHz;
    band.rangeDb = limit.rangeDb;
    band.meetsNoise = limit.meetsNoise;
    // Each evaluation range must end 10 dB above a noise floor; a decay that
    // just ends, its missing tail added, is measured down to its end.
    const double margin = RangeMarginDb(band);
    if (band.rangeDb >= 10.0 + margin)
        band.edt = DecayTime(curve, audio.sampleRate, 0.0, -10.0);
    if (band.rangeDb >= 25.0 + margin)
        band.t20 = DecayTime(curve, audio.sampleRate, -5.0, -25.0);
    if (band.rangeDb >= 35.0 + margin)
        band.t30 = DecayTime(curve, audio.sampleRate, -5.0, -35.0);
    band.curveDb = Decimate(curve, step);
    return band;
}

std::optional<double> Clarity(const std::vector<double>& energy, double sampleRate, double ms)
{
    const auto split = std::min(energy.size(), static_cast<std::size_t>(std::lround(ms * 1e-3 * sampleRate)));
    const double early = std::accumulate(energy.begin(), energy.begin() + split, 0.0);
    const double late = std::accumulate(energy.begin() + split, energy.end(), 0.0);
    if (early <= 0.0 || late <= 0.0)
        return std::nullopt;
    return ToDb(early) - ToDb(late);
}

std::vector<float> Envelope(const Audio& audio, std::size_t onset, std::size_t step)
{
    std::vector<float> envelope;
    for (std::size_t start = onset; start < audio.Frames(); start += step) {
        float peak = 0.0f;
        const std::size_t end = std::min(audio.Frames(), start + step);
        for (const auto& channel : audio.channels)
            for (std::size_t n = start; n < end; ++n)
                peak = std::max(peak, std::fabs(channel[n]));
        envelope.push_back(static_cast<float>(std::max(20.0 * std::log10(std::max<double>(peak, 1e-10)), -200.0)));
    }
    return envelope;
}

void AddNotes(DecayReport& report)
{
    const BandDecay& b = report.broadband;
    if (!b.t30)
        report.notes.push_back(Format(b.meetsNoise ? "the decay falls only %.0f dB before it meets noise; T30 needs %.0f dB"
                                                   : "the decay falls only %.0f dB before it ends; T30 needs %.0f dB",
                                      b.rangeDb, 35.0 + RangeMarginDb(b)));
    if (const auto curvature = Curvature(b); curvature && std::fabs(*curvature) > 10.0)
        report.notes.push_back(Format("the decay is curved: T30 is %+.0f %% off T20, so no single reverb time describes it", *curvature));
    if (b.edt && b.t30 && std::fabs(*b.t30 / *b.edt - 1.0) > 0.1)
        report.notes.push_back(Format("the early decay (EDT %.2f s) and the late decay (T30 %.2f s) run at different rates", *b.edt, *b.t30));
}

// The least magnitude other than zero: one step of an integer file, or a
// float's far smaller least value.
double SmallestStep(const Audio& audio)
{
    float smallest = 1.0f;
    for (const auto& channel : audio.channels)
        for (const float x : channel)
            if (x != 0.0f)
                smallest = std::min(smallest, std::fabs(x));
    return smallest;
}

// The mean T30 of the two octave bands from lowHz to highHz.
std::optional<double> MeanT30(const DecayReport& report, double lowHz, double highHz)
{
    double sum = 0.0;
    int count = 0;
    for (const BandDecay& band : report.bands)
        if (band.centreHz >= lowHz && band.centreHz <= highHz && band.t30) {
            sum += *band.t30;
            ++count;
        }
    if (count != 2)
        return std::nullopt;
    return sum / count;
}

} // namespace

std::optional<double> BassRatio(const DecayReport& report)
{
    const auto low = MeanT30(report, 125.0, 250.0);
    const auto mid = MeanT30(report, 500.0, 1000.0);
    if (!low || !mid)
        return std::nullopt;
    return *low / *mid;
}

double RangeMarginDb(const BandDecay& band)
{
    return band.meetsNoise ? 10.0 : 0.0;
}

std::optional<double> Curvature(const BandDecay& band)
{
    if (!band.t20 || !band.t30)
        return std::nullopt;
    return 100.0 * (*band.t30 / *band.t20 - 1.0);
}

DecayReport AnalyzeDecay(const Audio& audio, DecayDetail detail)
{
    return AnalyzeDecay(audio, detail, [](std::size_t count, const std::function<void(std::size_t)>& task) {
        for (std::size_t i = 0; i < count; ++i)
            task(i);
    });
}

DecayReport AnalyzeDecay(const Audio& audio, DecayDetail detail, const ForEach& forEach)
{
    // Digital silence after the last sound is no part of the decay: taken
    // in, it reads as a fall of 3000 dB into a floor of nothing.
    const std::size_t sounding = audio.SoundingFrames();
    if (sounding > 0 && sounding < audio.Frames()) {
        Audio trimmed;
        trimmed.sampleRate = audio.sampleRate;
        for (const auto& channel : audio.channels)
            trimmed.channels.emplace_back(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(sounding));
        DecayReport report = AnalyzeDecay(trimmed, detail, forEach);
        report.seconds = audio.Seconds();
        return report;
    }
    DecayReport report;
    report.sampleRate = audio.sampleRate;
    report.channels = static_cast<int>(audio.channels.size());
    report.seconds = audio.Seconds();
    const Onset onset = FindOnset(audio);
    report.peakDb = 20.0 * std::log10(std::max(onset.peak, 1e-10));
    report.peakTime = static_cast<double>(onset.peakFrame) / audio.sampleRate;
    if (onset.peak == 0.0) {
        report.notes.push_back("the file is silent");
        return report;
    }
    report.onsetTime = static_cast<double>(onset.frame) / audio.sampleRate;
    const std::size_t span = audio.Frames() - onset.frame;
    const std::size_t step = std::max<std::size_t>(1, span / kCurvePoints);
    report.curveStep = static_cast<double>(step) / audio.sampleRate;

    std::vector<double> energy = Energy(audio, onset.frame, 0.0);
    report.c50 = Clarity(energy, audio.sampleRate, 50.0);
    report.c80 = Clarity(energy, audio.sampleRate, 80.0);
    const double smallestStep = SmallestStep(audio);
    if (detail == DecayDetail::kBroadband) {
        report.broadband = MeasureBand(audio, std::move(energy), 0.0, step, smallestStep);
        return report;
    }
    std::vector<double> centres;
    for (const double centre : kOctaveCentres)
        if (BandFilter::Fits(centre, audio.sampleRate) && (detail == DecayDetail::kFull || centre <= 1000.0))
            centres.push_back(centre);
    report.bands.resize(centres.size());
    // Broadband, each band, and the envelope: each on its own.
    const bool envelope = detail == DecayDetail::kFull;
    forEach(centres.size() + (envelope ? 2 : 1), [&](std::size_t i) {
        if (i == 0)
            report.broadband = MeasureBand(audio, std::move(energy), 0.0, step, smallestStep);
        else if (i <= centres.size())
            report.bands[i - 1] = MeasureBand(audio, Energy(audio, onset.frame, centres[i - 1]), centres[i - 1], step, smallestStep);
        else
            report.envelopeDb = Envelope(audio, onset.frame, step);
    });
    if (detail == DecayDetail::kLowBands)
        return report;
    AddNotes(report);
    return report;
}

} // namespace corvalen::analysis
