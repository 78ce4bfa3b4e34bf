// The smoothing's stretch, written once over a vector type and included
// after StageKernels.h by StagesSse2.cpp and StagesAvx2.cpp inside their
// anonymous namespaces, so that each instruction set gets its own copy.
// Every frame is computed as the frame-by-frame reference (SmoothFrame)
// computes it, with the same operations in the same order: the allpasses
// and the sanitized writes lane by lane as the block path's stages do, the
// rest as loops over rows of plain floats that the compiler runs several
// frames to an instruction, which changes no bit of an elementwise loop.
//
// Needs: StageKernels.h, Modulation.h.

template <class Isa>
struct SmoothingKernels {
    using K = Kernels<Isa>;
    using V = typename Isa::V;
    using Frame = typename Isa::Frame;
    static constexpr std::int32_t W = Isa::kLanes;
    static constexpr std::int32_t kRow = kSmoothingRow;

    static void ReadRing(Ring ring, float* out, std::int32_t n)
    {
        K::ForEachRun(ring, n, [&](const float* p, std::int32_t k, std::int32_t run) { K::Copy(p, run, out + k); });
    }

    // Into a delay line as Write puts it: computed values, never subnormal
    // under EngineFpMode, so only the non-finite are left to clear.
    static void WriteRing(Ring& head, const float* in, std::int32_t n)
    {
        K::ForEachRun(head, n, [&](float* p, std::int32_t k, std::int32_t run) {
            const float* const from = in + k;
            std::int32_t j = 0;
            for (; j + W <= run; j += W) {
                const V v = Isa::Load(from + j);
                Isa::Store(p + j, K::Finite(v) ? v : K::Sanitize(v));
            }
            for (; j < run; ++j)
                p[j] = SanitizeSample(from[j]);
        });
    }

    // Diffuser::Process over a row, in place; a run before the ring wraps
    // visits each slot once.
    static void Allpass(AllpassRing& diffuser, float* inOut, std::int32_t n)
    {
        const float coefficient = diffuser.coefficient;
        const V g = Isa::Set(coefficient);
        const auto step = [&](float* slots, float* row) {
            const V old = Isa::Load(slots);
            V w = K::AllpassW(g, old, Isa::Load(row));
            if (!K::Finite(w))
                w = K::Sanitize(w);
            Isa::Store(slots, w);
            Isa::Store(row, K::AllpassY(g, old, w));
        };
        Ring& ring = diffuser.ring;
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t run = K::BeforeAnyWrap(n - k, ring);
            float* const b = ring.Here() - k;
            const std::int32_t start = k, end = k + run;
            for (; k + W <= end; k += W)
                step(b + k, inOut + k);
            // Where the ring ends inside a vector, the vector runs across it.
            if (k < end && k + W <= n && K::Mirrorable(ring)) {
                ring.Advance(k - start);
                K::MirroredRun([&](float* slots) { step(slots, inOut + k); }, ring);
                k += W;
                continue;
            }
            for (; k < end; ++k)
                inOut[k] = AllpassStep(b + k, coefficient, inOut[k]);
            ring.Advance(run);
        }
    }

    // Diffuser::ProcessSmoothing over a row, in place: the old allpass on
    // the input, the new one on `weight` of it, the old one faded out.
    static void SmoothingAllpass(AllpassRing& old, AllpassRing& next, const float* weight, float* inOut,
                                 std::int32_t n)
    {
        float scaled[kRow];
        for (std::int32_t k = 0; k < n; ++k)
            scaled[k] = weight[k] * inOut[k];
        Allpass(old, inOut, n);
        Allpass(next, scaled, n);
        for (std::int32_t k = 0; k < n; ++k)
            inOut[k] = (1.0f - weight[k]) * inOut[k] + scaled[k];
    }

    // Reading() of the reference over a row, from a line read at one
    // length or at two, straight from its rings.
    static void Reading(Ring ringA, float gainA, Ring ringB, float gainB, bool sameLength, const float* weight,
                        float* out, std::int32_t n)
    {
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t run = sameLength ? K::BeforeAnyWrap(n - k, ringA) : K::BeforeAnyWrap(n - k, ringA, ringB);
            const float* const readA = ringA.Here() - k;
            const float* const readB = ringB.Here() - k;
            const std::int32_t end = k + run;
            if (sameLength) {
                for (; k < end; ++k)
                    out[k] = Mix(gainA, gainB, weight[k]) * readA[k];
            } else {
                for (; k < end; ++k)
                    out[k] = (1.0f - weight[k]) * gainA * readA[k] + weight[k] * gainB * readB[k];
                ringB.Advance(run);
            }
            ringA.Advance(run);
        }
    }

    // ModulatedReading() of the reference over a row, line by line: the
    // line read through its allpass at the length smoothed from, and where
    // the length changes at the one smoothed to as well, over each span
    // between the modulation's ticks. The allpasses are recursions, one
    // frame after the other.
    static void ModulatedReadings(ModulatedSmoothing& lines, int i, float gainA, float gainB, bool sameLength,
                                  const float* weight, float* out)
    {
        const auto farther = [](const Ring& r) { return r.buffer[r.slot == 0 ? r.size - 1 : r.slot - 1]; };
        const auto next = [](Ring& r) {
            const float x = r.buffer[r.slot];
            if (++r.slot == r.size)
                r.slot = 0;
            return x;
        };
        float ya = lines.last[i], yb = lines.nextLast[i];
        std::int32_t k = 0;
        for (std::int32_t span = 0; span < lines.spans; ++span) {
            ModulatedSpan& from = lines.from[span];
            Ring ra = from.nearer[i], rb = lines.to[span].nearer[i];
            float pa = farther(ra), pb = farther(rb);
            float eta = from.eta[i];
            const float slope = from.slope[i];
            for (const std::int32_t end = k + from.frames; k < end; ++k) {
                const float xa = next(ra);
                ya = AllpassRead(eta, xa, pa, ya);
                pa = xa;
                if (sameLength) {
                    out[k] = Mix(gainA, gainB, weight[k]) * ya;
                } else {
                    const float xb = next(rb);
                    yb = AllpassRead(eta, xb, pb, yb);
                    pb = xb;
                    out[k] = (1.0f - weight[k]) * gainA * ya + weight[k] * gainB * yb;
                }
                eta += slope;
            }
            from.eta[i] = eta;
        }
        lines.last[i] = ya;
        if (!sameLength)
            lines.nextLast[i] = yb;
    }

    // The five dampers with coefficients of the moment: their shares of
    // the inputs (the reads in `late`, the feed in `input`) first, then the
    // recursions, four lines a Frame as the block path's dampers run them,
    // the input damper's beside them so that the two chains overlap.
    // Inlined into the stretch, as it always was (the stretch being a
    // template no longer leaves that to the compiler).
    [[gnu::always_inline]] static void Dampers(const Snapshot& a, const Snapshot& b, const float* weight,
                                               float state[4], float late[4][kRow], float& inputState, float* input,
                                               std::int32_t n)
    {
        alignas(kRowAlignment) float coefficient[4][kRow], inputCoefficient[kRow];
        for (int i = 0; i < 4; ++i)
            for (std::int32_t k = 0; k < n; ++k) {
                coefficient[i][k] = Mix(a.damping[i], b.damping[i], weight[k]);
                late[i][k] = OnePoleShare(coefficient[i][k], late[i][k]);
            }
        for (std::int32_t k = 0; k < n; ++k) {
            inputCoefficient[k] = Mix(a.inputCoefficient, b.inputCoefficient, weight[k]);
            input[k] = OnePoleShare(inputCoefficient[k], input[k]);
        }
        float si = inputState;
        Frame s = Isa::LoadFrame(state);
        std::int32_t k = 0;
        for (; k + W <= n; k += W) {
            Frame c[W], f[W];
            Isa::ToFrames(Isa::Load(coefficient[0] + k), Isa::Load(coefficient[1] + k), Isa::Load(coefficient[2] + k),
                          Isa::Load(coefficient[3] + k), c);
            Isa::ToFrames(Isa::Load(late[0] + k), Isa::Load(late[1] + k), Isa::Load(late[2] + k), Isa::Load(late[3] + k),
                          f);
            for (int i = 0; i < W; ++i) {
                s = Isa::OnePoleFrame(c[i], s, f[i]);
                f[i] = s;
                si = OnePoleStep(inputCoefficient[k + i], si, input[k + i]);
                input[k + i] = si;
            }
            V d0, d1, d2, d3;
            Isa::FromFrames(f, d0, d1, d2, d3);
            Isa::Store(late[0] + k, d0);
            Isa::Store(late[1] + k, d1);
            Isa::Store(late[2] + k, d2);
            Isa::Store(late[3] + k, d3);
        }
        float st[4];
        Isa::StoreFrame(st, s);
        for (; k < n; ++k) {
            for (int i = 0; i < 4; ++i) {
                st[i] = OnePoleStep(coefficient[i][k], st[i], late[i][k]);
                late[i][k] = st[i];
            }
            si = OnePoleStep(inputCoefficient[k], si, input[k]);
            input[k] = si;
        }
        K::Copy(st, 4, state);
        inputState = si;
    }

    static void Stretch(SmoothingRun& run) { StretchOf<false>(run, nullptr); }
    static void ModulatedStretch(SmoothingRun& run, ModulatedSmoothing& lines) { StretchOf<true>(run, &lines); }

    template <bool kModulated>
    static void StretchOf(SmoothingRun& run, ModulatedSmoothing* lines)
    {
        const Snapshot& a = *run.from;
        const Snapshot& b = *run.to;
        const std::int32_t n = run.n;
        alignas(kRowAlignment) float weight[kRow], dryL[kRow], dryR[kRow], x[kRow], z[kRow], yl[kRow], yr[kRow];
        alignas(kRowAlignment) float early[4][kRow], late[4][kRow];

        for (std::int32_t k = 0; k < n; ++k)
            weight[k] = static_cast<float>(run.done + 1 + k) / static_cast<float>(run.frames);
        // Both inputs read first: an output may be either input.
        K::Copy(run.inL, n, dryL);
        K::Copy(run.inR, n, dryR);
        for (std::int32_t k = 0; k < n; ++k)
            x[k] = GuardInput(MonoFeed(dryL[k], dryR[k]));

        const auto diffuse = [&](int j, float* row) {
            if (run.smoothing[j])
                SmoothingAllpass(run.diffusers[j], run.next[j], weight, row, n);
            else
                Allpass(run.diffusers[j], row, n);
        };

        // The feedback lines, read at least n frames back, and the five
        // dampers; then the input diffuser.
        for (int i = 0; i < 4; ++i) {
            const bool sameLength = a.lineLengths[i] == b.lineLengths[i];
            if constexpr (kModulated)
                ModulatedReadings(*lines, i, a.lineGains[i], b.lineGains[i], sameLength, weight, late[i]);
            else
                Reading(run.lineFrom[i], a.lineGains[i], run.lineTo[i], b.lineGains[i], sameLength, weight, late[i], n);
        }
        K::Copy(x, n, z);
        Dampers(a, b, weight, run.lineStates, late, *run.inputState, z, n);
        diffuse(0, z);

        // The taps are read after the stretch is in the tap line, as short
        // taps reach into it; a tap so long that the stretch overwrites its
        // slots first is read before.
        const std::int32_t tapSize = run.tapHead.size;
        const auto longTap = [&](std::int32_t length) { return length >= n && tapSize - length < n; };
        alignas(kRowAlignment) float tapRows[4][2][kRow];
        Ring taps[4][2];
        for (int i = 0; i < 4; ++i) {
            taps[i][0] = run.tapFrom[i];
            taps[i][1] = run.tapTo[i];
            for (int end = 0; end < 2; ++end) {
                if (longTap((end ? b : a).tapLengths[i])) {
                    ReadRing(taps[i][end], tapRows[i][end], n);
                    taps[i][end] = Ring{tapRows[i][end], n, 0};
                }
            }
        }
        WriteRing(run.tapHead, z, n);
        for (int i = 0; i < 4; ++i)
            Reading(taps[i][0], a.tapGains[i], taps[i][1], b.tapGains[i], a.tapLengths[i] == b.tapLengths[i], weight,
                    early[i], n);

        // OutputSum, then the matrix and each line's tap back into the lines.
        float* const sum = yl;
        for (std::int32_t k = 0; k < n; ++k) {
            const float w = weight[k];
            const float lateNow[4] = {late[0][k], late[1][k], late[2][k], late[3][k]};
            const float earlyNow[4] = {early[0][k], early[1][k], early[2][k], early[3][k]};
            sum[k] = OutputSum(lateNow, earlyNow, Mix(a.tailGain, b.tailGain, w), Mix(a.earlyGain, b.earlyGain, w), x[k]);
        }
        for (std::int32_t k = 0; k < n; ++k) {
            float lateNow[4] = {late[0][k], late[1][k], late[2][k], late[3][k]};
            FeedbackMatrix(lateNow, lateNow);
            for (int i = 0; i < 4; ++i)
                late[i][k] = lateNow[i] + early[i][k];
        }
        for (int i = 0; i < 4; ++i)
            WriteRing(run.lineHeads[i], late[i], n);

        // The two output chains, each in one pass where none of its
        // diffusers changes length, and the dry/wet mix.
        K::Copy(sum, n, yr);
        for (int side = 0; side < 2; ++side) {
            const int first = 1 + 3 * side;
            float* const row = side ? yr : yl;
            if (run.smoothing[first] || run.smoothing[first + 1] || run.smoothing[first + 2]) {
                for (int j = first; j < first + 3; ++j)
                    diffuse(j, row);
            } else {
                K::ChainThen(
                    run.diffusers + first, row, n, [&](std::int32_t k, V y) { Isa::Store(row + k, y); },
                    [&](std::int32_t k, float y) { row[k] = y; });
            }
        }
        for (std::int32_t k = 0; k < n; ++k) {
            const float w = weight[k];
            const float dry = Mix(a.dryGain, b.dryGain, w), wet = Mix(a.wetGain, b.wetGain, w);
            run.outL[k] = DryWet(dry, dryL[k], wet, yl[k]);
            run.outR[k] = DryWet(dry, dryR[k], wet, yr[k]);
        }
    }
};
