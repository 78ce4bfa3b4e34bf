// The dense voice's sixteen lines over a stretch, written once over a
// vector type and included after StageKernels.h by StagesSse2.cpp and
// StagesAvx2.cpp inside their anonymous namespaces, so that each
// instruction set gets its own copy. W frames at a time, a line to a
// vector: its read, the sides' sums, the matrix and the intake are
// elementwise across frames; the dampers' and the shelves' recursions, on
// the reads before any gain, and the gains after them go frame by frame, on
// the lines turned into lanes, W at a time. Every frame gets the operations of the voice's own code in its
// order, so the same bits; a value's sign flipped before it is added is
// subtracted.
//
// Needs: StageKernels.h.

template <class Isa>
struct DenseLineKernels {
    using K = Kernels<Isa>;
    using V = typename Isa::V;
    static constexpr std::int32_t W = Isa::kLanes;
    static constexpr int kLines = DenseLines::kLines;
    static constexpr int kFirstModulated = DenseLines::kFirstModulated;
    static constexpr std::int32_t kRow = DenseLines::kChannelRow;
    // The modulated lines are the last four of a vector's lines.
    static_assert(kLines - kFirstModulated == 4 && kFirstModulated % W + 4 == W);

    // What a stretch holds still, in locals the loop's stores cannot be
    // to the compiler, and the recursions' states, a line each.
    struct Fixed {
        const DenseLines& lines;
        float gains[kLines];
        float shelves[kLines];
        float damping, share, bassPole, bassShare;
        float earlyGain, tailGain, onsetShare;
    };
    struct States {
        alignas(16) float damper[kLines];
        alignas(16) float bass[2][kLines];
    };

    static V Negated(V v) { return Isa::Xor(v, Isa::Set(-0.0f)); }
    static float Negated(float v) { return -v; }
    static V Times(V a, V b) { return Isa::Mul(a, b); }
    static float Times(float a, float b) { return a * b; }
    static V Times(float a, V b) { return Isa::Mul(Isa::Set(a), b); }
    // A row's frames at p, as many as a T holds.
    static V Get(const float* p, V) { return Isa::Load(p); }
    static float Get(const float* p, float) { return *p; }
    static void Put(float* p, V v) { Isa::Store(p, v); }
    static void Put(float* p, float v) { *p = v; }

    // x plus or minus y, as `sign` says.
    template <class T>
    static T Signed(float sign, T x, T y)
    {
        return sign > 0.0f ? K::Plus(x, y) : K::Minus(x, y);
    }

    // From the absorbed lines x (W frames each, or one): the sides' sums
    // into the wet outputs at frame k, the matrix, and each line's intake,
    // left in x.
    template <class T>
    [[gnu::always_inline]] static void MixAndTakeIn(const Fixed& f, T* x, std::int32_t k)
    {
        const DenseLines& d = f.lines;
        T side[4];
        #pragma GCC unroll 4
        for (int l = 0; l < 4; ++l)
            side[l] = DenseLines::kSideSigns[l] > 0.0f ? x[l] : Negated(x[l]);
        #pragma GCC unroll 12
        for (int i = 4; i < kLines; ++i)
            side[i % 4] = Signed(DenseLines::kSideSigns[i], side[i % 4], x[i]);
        const T left = K::Plus(side[0], side[2]), right = K::Plus(side[1], side[3]);
        Put(d.wet[0] + k, K::Plus(Times(f.earlyGain, Get(d.early[0] + k, T{})),
                                  Times(f.tailGain, K::Plus(left, Times(f.onsetShare, Get(d.onset[0] + k, T{}))))));
        Put(d.wet[1] + k, K::Plus(Times(f.earlyGain, Get(d.early[1] + k, T{})),
                                  Times(f.tailGain, K::Plus(right, Times(f.onsetShare, Get(d.onset[1] + k, T{}))))));
        // The Hadamard matrix of 16, butterflies of strides 1, 2, 4 and 8.
        #pragma GCC unroll 4
        for (int h = 1; h < kLines; h *= 2)
            #pragma GCC unroll 16
            for (int i = 0; i < kLines; i += 2 * h)
                #pragma GCC unroll 8
                for (int j = i; j < i + h; ++j)
                    K::Butterfly(x[j], x[j + h]);
        #pragma GCC unroll 16
        for (int i = 0; i < kLines; ++i)
            x[i] = Signed(DenseLines::kInjectSigns[i], Times(0.25f, x[i]), Get(d.channels + (i % 8) * kRow + k, T{}));
    }

    // W frames from frame k: line i read at src[i] + at, written at
    // dst[i] + at.
    template <bool kModulated, bool kShelved>
    [[gnu::always_inline]] static void Vectors(const Fixed& f, States& s, const float* const* src, float* const* dst,
                                               std::int32_t at, std::int32_t k)
    {
        const DenseLines& d = f.lines;
        const V c = Isa::Set(f.damping), share = Isa::Set(f.share);
        const V p = Isa::Set(f.bassPole), bassShare = Isa::Set(f.bassShare);
        V x[kLines];
        // W lines at a time, turned so that a vector holds one frame of
        // them, where their recursions go frame by frame.
        #pragma GCC unroll 4
        for (int g = 0; g < kLines; g += W) {
            const bool anyModulated = kModulated && g + W > kFirstModulated;
            V lanes[W];
            if (anyModulated && g >= kFirstModulated) {
                #pragma GCC unroll 8
                for (int j = 0; j < W; ++j)
                    lanes[j] = Isa::WithLastFour(Isa::Set(0.0f), d.late[k + j] + kFirstModulated);
            } else {
                #pragma GCC unroll 8
                for (int u = 0; u < W; ++u)
                    lanes[u] = kModulated && g + u >= kFirstModulated ? Isa::Set(0.0f) : Isa::Load(src[g + u] + at);
                Isa::Transpose(lanes);
                if (anyModulated)
                    #pragma GCC unroll 8
                    for (int j = 0; j < W; ++j)
                        lanes[j] = Isa::WithLastFour(lanes[j], d.late[k + j] + kFirstModulated);
            }
            const V gains = Isa::Load(f.gains + g);
            V damper = Isa::Load(s.damper + g);
            if (kShelved) {
                const V shelves = Isa::Load(f.shelves + g);
                V a = Isa::Load(s.bass[0] + g), b = Isa::Load(s.bass[1] + g);
                #pragma GCC unroll 8
                for (int j = 0; j < W; ++j) {
                    damper = Isa::Add(Isa::Mul(c, damper), Isa::Mul(share, lanes[j]));
                    a = Isa::Add(Isa::Mul(p, a), Isa::Mul(bassShare, damper));
                    b = Isa::Add(Isa::Mul(p, b), Isa::Mul(bassShare, a));
                    lanes[j] = Isa::Add(Isa::Mul(gains, damper), Isa::Mul(shelves, b));
                }
                Isa::Store(s.bass[0] + g, a);
                Isa::Store(s.bass[1] + g, b);
            } else {
                #pragma GCC unroll 8
                for (int j = 0; j < W; ++j) {
                    damper = Isa::Add(Isa::Mul(c, damper), Isa::Mul(share, lanes[j]));
                    lanes[j] = Isa::Mul(gains, damper);
                }
            }
            Isa::Store(s.damper + g, damper);
            Isa::Transpose(lanes);
            #pragma GCC unroll 8
            for (int u = 0; u < W; ++u)
                x[g + u] = lanes[u];
        }
        MixAndTakeIn(f, x, k);
        #pragma GCC unroll 16
        for (int i = 0; i < kLines; ++i)
            Isa::Store(dst[i] + at, x[i]);
    }

    // One frame, k, the same way.
    template <bool kModulated, bool kShelved>
    static void Single(const Fixed& f, States& s, const float* const* src, float* const* dst, std::int32_t at,
                       std::int32_t k)
    {
        const DenseLines& d = f.lines;
        float x[kLines];
        for (int i = 0; i < kLines; ++i) {
            const float v = kModulated && i >= kFirstModulated ? d.late[k][i] : src[i][at];
            s.damper[i] = f.damping * s.damper[i] + f.share * v;
            x[i] = f.gains[i] * s.damper[i];
            if (kShelved) {
                s.bass[0][i] = f.bassPole * s.bass[0][i] + f.bassShare * s.damper[i];
                s.bass[1][i] = f.bassPole * s.bass[1][i] + f.bassShare * s.bass[0][i];
                x[i] = x[i] + f.shelves[i] * s.bass[1][i];
            }
        }
        MixAndTakeIn(f, x, k);
        for (int i = 0; i < kLines; ++i)
            dst[i][at] = x[i];
    }

    template <bool kModulated, bool kShelved>
    static void RunAs(const DenseLines& d, std::int32_t n)
    {
        Fixed f{d, {}, {}, d.damping, 1.0f - d.damping, d.bassPole, 1.0f - d.bassPole, d.earlyGain, d.tailGain,
                d.onsetShare};
        States s;
        for (int i = 0; i < kLines; ++i) {
            f.gains[i] = d.gains[i];
            f.shelves[i] = d.shelves[i];
            s.damper[i] = d.damperStates[i];
            s.bass[0][i] = d.bassStates[0][i];
            s.bass[1][i] = d.bassStates[1][i];
        }
        std::int32_t read[kLines], head[kLines];
        for (int i = 0; i < kLines; ++i) {
            read[i] = d.reads[i];
            head[i] = d.heads[i];
        }
        // Every ring holds more slots than a vector has frames, and no run
        // goes past a ring's end, so one turn back is enough.
        // The modulated lines are read elsewhere: their reads stay as taken.
        const auto reads = [](int i) { return !(kModulated && i >= kFirstModulated); };
        const auto advance = [&](std::int32_t frames) {
            for (int i = 0; i < kLines; ++i) {
                if (reads(i)) {
                    read[i] += frames;
                    read[i] -= read[i] >= d.sizes[i] ? d.sizes[i] : 0;
                }
                head[i] += frames;
                head[i] -= head[i] >= d.sizes[i] ? d.sizes[i] : 0;
            }
        };
        for (std::int32_t k = 0; k < n;) {
            // As far as no ring ends, every line in place.
            std::int32_t run = n - k;
            for (int i = 0; i < kLines; ++i) {
                if (reads(i))
                    run = K::Shorter(run, d.sizes[i] - read[i]);
                run = K::Shorter(run, d.sizes[i] - head[i]);
            }
            const float* src[kLines];
            float* dst[kLines];
            for (int i = 0; i < kLines; ++i) {
                src[i] = d.rings[i] + read[i] - k;
                dst[i] = d.rings[i] + head[i] - k;
            }
            const std::int32_t start = k, end = k + run;
            for (; k + W <= end; k += W)
                Vectors<kModulated, kShelved>(f, s, src, dst, k, k);
            if (k < end && k + W <= n) {
                // A vector's frames across a ring's end: the lines it cuts
                // through rows of their own.
                advance(k - start);
                float in[kLines][W], out[kLines][W];
                const float* inRows[kLines];
                float* outRows[kLines];
                for (int i = 0; i < kLines; ++i) {
                    float* const ring = d.rings[i];
                    const std::int32_t size = d.sizes[i];
                    inRows[i] = ring + read[i];
                    if (reads(i) && read[i] + W > size) {
                        for (std::int32_t j = 0; j < W; ++j)
                            in[i][j] = ring[read[i] + j - (read[i] + j >= size ? size : 0)];
                        inRows[i] = in[i];
                    }
                    outRows[i] = head[i] + W > size ? out[i] : ring + head[i];
                }
                Vectors<kModulated, kShelved>(f, s, inRows, outRows, 0, k);
                for (int i = 0; i < kLines; ++i) {
                    const std::int32_t size = d.sizes[i];
                    if (outRows[i] == out[i])
                        for (std::int32_t j = 0; j < W; ++j)
                            d.rings[i][head[i] + j - (head[i] + j >= size ? size : 0)] = out[i][j];
                }
                advance(W);
                k += W;
                continue;
            }
            for (; k < end; ++k)
                Single<kModulated, kShelved>(f, s, src, dst, k, k);
            advance(end - start);
        }
        for (int i = 0; i < kLines; ++i) {
            d.damperStates[i] = s.damper[i];
            d.bassStates[0][i] = s.bass[0][i];
            d.bassStates[1][i] = s.bass[1][i];
        }
    }

    static void Run(const DenseLines& d, std::int32_t n)
    {
        if (d.modulated)
            return d.shelved ? RunAs<true, true>(d, n) : RunAs<true, false>(d, n);
        return d.shelved ? RunAs<false, true>(d, n) : RunAs<false, false>(d, n);
    }
};
