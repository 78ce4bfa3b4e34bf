// The stages of the block path, written once over a vector type. Included
// by StagesSse2.cpp and StagesAvx2.cpp inside an anonymous namespace, after
// the traits struct that they pass as Isa, so that nothing in here is
// shared between instruction sets. Each lane computes one frame with the
// operations of Do in Do's order, so every lane gets Do's bits; the scalar
// tails do the same thing one frame at a time.
//
// Needs: <cstdint>, <cstring>, <xmmintrin.h>, Stages.h.

inline std::int32_t Shorter(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

// A slot moved on to the end of its buffer comes back to the start.
inline std::int32_t Wrapped(std::int32_t slot, std::int32_t size) { return slot == size ? 0 : slot; }

inline std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// SanitizeSample, kept here so that no inline code crosses instruction sets.
inline float SanitizeOne(float v)
{
    const std::uint32_t b = Bits(v), e = b & 0x7F800000u;
    if (e == 0x7F800000u || (e == 0 && (b & 0x7FFFFFFFu) != 0))
        return 0.0f;
    return v;
}

// Do's input guard.
inline float GuardOne(float x)
{
    const std::uint32_t b = Bits(x), e = b & 0x7F800000u;
    if (e == 0x7F800000u || (e == 0 && (b & 0x7FFFFFFFu) != 0) || (b & 0x7FFFFFFFu) > Bits(100000.0f))
        return 0.0f;
    return x;
}

template <class Isa>
struct Kernels {
    using V = typename Isa::V;
    static constexpr std::int32_t W = Isa::kLanes;

    // Under EngineFpMode no arithmetic result is subnormal, so a computed
    // value needs only the test for infinity and NaN to match SanitizeSample.
    static V Sanitize(V w) { return Isa::And(w, Isa::CmpLe(Isa::Abs(w), Isa::Set(3.40282347e38f))); }

    // Whether every lane is finite. A sum of several values is finite only
    // if each of them is (it may also overflow, which costs nothing but a
    // detour), so one test clears a few values at once, and Sanitize runs
    // only on the rare vector that fails it.
    static bool Finite(V v) { return Isa::AllSet(Isa::CmpLe(Isa::Abs(v), Isa::Set(3.40282347e38f))); }

    // Do's input guard on the mono feed. The feed is a sum computed under
    // EngineFpMode, which flushes a subnormal result to zero and reads
    // subnormal inputs as zeros, so it is never subnormal: only too loud
    // (or NaN, which fails the comparison too) is left to find.
    static V Guard(V m) { return Isa::AndNot(Isa::CmpNle(Isa::Abs(m), Isa::Set(100000.0f)), m); }

    template <bool kCopyDry>
    static void FeedCopying(const float* inL, const float* inR, std::int32_t n, float inputShare, float* dryL,
                            float* dryR, float* x, float* damperIn)
    {
        const V half = Isa::Set(0.5f), share = Isa::Set(inputShare);
        std::int32_t k = 0;
        #pragma GCC unroll 2
        for (; k + W <= n; k += W) {
            const V l = Isa::Load(inL + k), r = Isa::Load(inR + k);
            if (kCopyDry) {
                Isa::Store(dryL + k, l);
                Isa::Store(dryR + k, r);
            }
            const V g = Guard(Isa::Add(l, Isa::Mul(half, r)));
            Isa::Store(x + k, g);
            Isa::Store(damperIn + k, Isa::Mul(share, g));
        }
        for (; k < n; ++k) {
            const float l = inL[k], r = inR[k];
            if (kCopyDry) {
                dryL[k] = l;
                dryR[k] = r;
            }
            const float g = GuardOne(l + 0.5f * r);
            x[k] = g;
            damperIn[k] = inputShare * g;
        }
    }

    static void Feed(const float* inL, const float* inR, std::int32_t n, float inputShare, float* dryL,
                     float* dryR, float* x, float* damperIn)
    {
        if (dryL)
            FeedCopying<true>(inL, inR, n, inputShare, dryL, dryR, x, damperIn);
        else
            FeedCopying<false>(inL, inR, n, inputShare, dryL, dryR, x, damperIn);
    }

    // Runs body(k, slot, length) over the pieces of a stretch that do not
    // wrap around the end of a buffer; returns the slot after the stretch.
    template <class Body>
    static std::int32_t Pieces(std::int32_t size, std::int32_t slot, std::int32_t n, Body body)
    {
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t length = Shorter(n - k, size - slot);
            body(k, slot, length);
            k += length;
            slot = Wrapped(slot + length, size);
        }
        return slot;
    }

    static void Read(const float* buffer, std::int32_t size, std::int32_t slot, float gain, float* out,
                     std::int32_t n)
    {
        const V g = Isa::Set(gain);
        Pieces(size, slot, n, [&](std::int32_t k, std::int32_t s, std::int32_t length) {
            const float* p = buffer + s;
            float* o = out + k;
            std::int32_t i = 0;
            for (; i + W <= length; i += W)
                Isa::Store(o + i, Isa::Mul(g, Isa::Load(p + i)));
            for (; i < length; ++i)
                o[i] = gain * p[i];
        });
    }

    // Allpass steps on W frames: w from the input and the old value of the
    // slots, the output from both. Within a piece every slot is visited
    // once, so each lane reads the slot's value from before the stretch, as
    // Do does frame by frame.
    static V AllpassW(V g, V old, V x) { return Isa::Sub(x, Isa::Mul(g, old)); }
    static V AllpassY(V g, V old, V w) { return Isa::Add(old, Isa::Mul(g, w)); }

    static float AllpassOne(float* b, float g, float x)
    {
        const float old = *b;
        const float w = SanitizeOne(x - g * old);
        *b = w;
        return old + g * w;
    }

    // The input allpass, its output sanitized straight into the tap line.
    // Pieces end wherever either buffer wraps.
    static void DiffuseToLine(float* buffer, std::int32_t size, std::int32_t* slot, float coefficient,
                              const float* in, float* line, std::int32_t lineSize, std::int32_t* lineSlot,
                              std::int32_t n)
    {
        const V g = Isa::Set(coefficient);
        std::int32_t s0 = *slot, s1 = *lineSlot;
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t length = Shorter(Shorter(n - k, size - s0), lineSize - s1);
            float* const b = buffer + s0 - k;
            float* const l = line + s1 - k;
            const std::int32_t end = k + length;
            #pragma GCC unroll 2
            for (; k + W <= end; k += W) {
                const V old = Isa::Load(b + k), x = Isa::Load(in + k);
                V w = AllpassW(g, old, x);
                V y = AllpassY(g, old, w);
                if (!Finite(Isa::Add(w, y))) {
                    w = Sanitize(w);
                    y = Sanitize(AllpassY(g, old, w));
                }
                Isa::Store(b + k, w);
                Isa::Store(l + k, y);
            }
            for (; k < end; ++k)
                l[k] = SanitizeOne(AllpassOne(b + k, coefficient, in[k]));
            s0 = Wrapped(s0 + length, size);
            s1 = Wrapped(s1 + length, lineSize);
        }
        *slot = s0;
        *lineSlot = s1;
    }

    // An output chain in one pass: three allpasses in series, then
    // PerformDSPLoop's dry/wet mix of the channel. Pieces end wherever any
    // of the three buffers wraps.
    static void Chain(float* const buffer[3], const std::int32_t size[3], std::int32_t slot[3],
                      const float coefficient[3], const float* in, float dryGain, const float* dry, float wetGain,
                      float* out, std::int32_t n)
    {
        const V g0 = Isa::Set(coefficient[0]), g1 = Isa::Set(coefficient[1]), g2 = Isa::Set(coefficient[2]);
        const V dv = Isa::Set(dryGain), wv = Isa::Set(wetGain);
        std::int32_t s0 = slot[0], s1 = slot[1], s2 = slot[2];
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t length =
                Shorter(Shorter(n - k, size[0] - s0), Shorter(size[1] - s1, size[2] - s2));
            float* const b0 = buffer[0] + s0 - k;
            float* const b1 = buffer[1] + s1 - k;
            float* const b2 = buffer[2] + s2 - k;
            const std::int32_t end = k + length;
            #pragma GCC unroll 2
            for (; k + W <= end; k += W) {
                const V o0 = Isa::Load(b0 + k), o1 = Isa::Load(b1 + k), o2 = Isa::Load(b2 + k);
                const V x = Isa::Load(in + k);
                V w0 = AllpassW(g0, o0, x);
                V w1 = AllpassW(g1, o1, AllpassY(g0, o0, w0));
                V w2 = AllpassW(g2, o2, AllpassY(g1, o1, w1));
                if (!Finite(Isa::Add(Isa::Add(w0, w1), w2))) {
                    w0 = Sanitize(w0);
                    w1 = Sanitize(AllpassW(g1, o1, AllpassY(g0, o0, w0)));
                    w2 = Sanitize(AllpassW(g2, o2, AllpassY(g1, o1, w1)));
                }
                Isa::Store(b0 + k, w0);
                Isa::Store(b1 + k, w1);
                Isa::Store(b2 + k, w2);
                const V y = AllpassY(g2, o2, w2);
                Isa::Store(out + k, Isa::Add(Isa::Mul(dv, Isa::Load(dry + k)), Isa::Mul(wv, y)));
            }
            for (; k < end; ++k) {
                float y = AllpassOne(b0 + k, coefficient[0], in[k]);
                y = AllpassOne(b1 + k, coefficient[1], y);
                y = AllpassOne(b2 + k, coefficient[2], y);
                out[k] = dryGain * dry[k] + wetGain * y;
            }
            s0 = Wrapped(s0 + length, size[0]);
            s1 = Wrapped(s1 + length, size[1]);
            s2 = Wrapped(s2 + length, size[2]);
        }
        slot[0] = s0;
        slot[1] = s1;
        slot[2] = s2;
    }

    // The middle of Do, from the taps to the feedback writes: the early
    // terms read from the tap line, the signed sum of late and early terms
    // plus early * x, and into each feedback line its matrix row plus its
    // own tap, sanitized. "-a + b" is computed as b - a, the same number
    // for every finite a and b (NaN never gets here). Pieces end wherever
    // a feedback line or a tap wraps.
    static void MixLate(const float* const late[4], const float* const tapLine[4], const std::int32_t tapSize[4],
                        std::int32_t tapSlot[4], const float tapGain[4], const float* x, float tailGain,
                        float earlyGain, float* sum, float* const line[4], const std::int32_t size[4],
                        std::int32_t slot[4], std::int32_t n)
    {
        const V tail = Isa::Set(tailGain), ear = Isa::Set(earlyGain), half = Isa::Set(0.5f), zero = Isa::Set(0.0f);
        const V g0 = Isa::Set(tapGain[0]), g1 = Isa::Set(tapGain[1]), g2 = Isa::Set(tapGain[2]),
                g3 = Isa::Set(tapGain[3]);
        const float *const l0 = late[0], *const l1 = late[1], *const l2 = late[2], *const l3 = late[3];
        std::int32_t s0 = slot[0], s1 = slot[1], s2 = slot[2], s3 = slot[3];
        std::int32_t t0 = tapSlot[0], t1 = tapSlot[1], t2 = tapSlot[2], t3 = tapSlot[3];
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t lines = Shorter(Shorter(size[0] - s0, size[1] - s1), Shorter(size[2] - s2, size[3] - s3));
            const std::int32_t taps =
                Shorter(Shorter(tapSize[0] - t0, tapSize[1] - t1), Shorter(tapSize[2] - t2, tapSize[3] - t3));
            const std::int32_t length = Shorter(n - k, Shorter(lines, taps));
            float* const w0 = line[0] + s0 - k;
            float* const w1 = line[1] + s1 - k;
            float* const w2 = line[2] + s2 - k;
            float* const w3 = line[3] + s3 - k;
            const float* const e0 = tapLine[0] + t0 - k;
            const float* const e1 = tapLine[1] + t1 - k;
            const float* const e2 = tapLine[2] + t2 - k;
            const float* const e3 = tapLine[3] + t3 - k;
            const std::int32_t end = k + length;
            #pragma GCC unroll 2
            for (; k + W <= end; k += W) {
                const V a = Isa::Load(l0 + k), b = Isa::Load(l1 + k), c = Isa::Load(l2 + k), d = Isa::Load(l3 + k);
                const V ta = Isa::Mul(g0, Isa::Load(e0 + k)), tb = Isa::Mul(g1, Isa::Load(e1 + k)),
                        tc = Isa::Mul(g2, Isa::Load(e2 + k)), td = Isa::Mul(g3, Isa::Load(e3 + k));
                V m = Isa::Add(zero, Isa::Add(Isa::Mul(tail, a), Isa::Mul(ear, ta)));
                m = Isa::Sub(m, Isa::Add(Isa::Mul(tail, b), Isa::Mul(ear, tb)));
                m = Isa::Add(m, Isa::Add(Isa::Mul(tail, c), Isa::Mul(ear, tc)));
                m = Isa::Sub(m, Isa::Add(Isa::Mul(tail, d), Isa::Mul(ear, td)));
                Isa::Store(sum + k, Isa::Add(m, Isa::Mul(ear, Isa::Load(x + k))));
                const V ab = Isa::Add(a, b);
                V v0 = Isa::Add(Isa::Mul(half, Isa::Sub(Isa::Sub(ab, c), d)), ta);
                V v1 = Isa::Add(Isa::Mul(half, Isa::Add(Isa::Sub(Isa::Sub(a, b), c), d)), tb);
                V v2 = Isa::Add(Isa::Mul(half, Isa::Add(Isa::Sub(Isa::Sub(b, a), c), d)), tc);
                V v3 = Isa::Add(Isa::Mul(half, Isa::Add(Isa::Add(ab, c), d)), td);
                if (!Finite(Isa::Add(Isa::Add(v0, v1), Isa::Add(v2, v3)))) {
                    v0 = Sanitize(v0);
                    v1 = Sanitize(v1);
                    v2 = Sanitize(v2);
                    v3 = Sanitize(v3);
                }
                Isa::Store(w0 + k, v0);
                Isa::Store(w1 + k, v1);
                Isa::Store(w2 + k, v2);
                Isa::Store(w3 + k, v3);
            }
            for (; k < end; ++k) {
                const float a = l0[k], b = l1[k], c = l2[k], d = l3[k];
                const float ta = tapGain[0] * e0[k], tb = tapGain[1] * e1[k], tc = tapGain[2] * e2[k],
                            td = tapGain[3] * e3[k];
                float m = 0.0f;
                m += tailGain * a + earlyGain * ta;
                m -= tailGain * b + earlyGain * tb;
                m += tailGain * c + earlyGain * tc;
                m -= tailGain * d + earlyGain * td;
                sum[k] = m + earlyGain * x[k];
                const float ab = a + b;
                w0[k] = SanitizeOne(0.5f * (ab - c - d) + ta);
                w1[k] = SanitizeOne(0.5f * (a - b - c + d) + tb);
                w2[k] = SanitizeOne(0.5f * (b - a - c + d) + tc);
                w3[k] = SanitizeOne(0.5f * (ab + c + d) + td);
            }
            s0 = Wrapped(s0 + length, size[0]);
            s1 = Wrapped(s1 + length, size[1]);
            s2 = Wrapped(s2 + length, size[2]);
            s3 = Wrapped(s3 + length, size[3]);
            t0 = Wrapped(t0 + length, tapSize[0]);
            t1 = Wrapped(t1 + length, tapSize[1]);
            t2 = Wrapped(t2 + length, tapSize[2]);
            t3 = Wrapped(t3 + length, tapSize[3]);
        }
        slot[0] = s0;
        slot[1] = s1;
        slot[2] = s2;
        slot[3] = s3;
        tapSlot[0] = t0;
        tapSlot[1] = t1;
        tapSlot[2] = t2;
        tapSlot[3] = t3;
    }

    // The five one-pole dampers, reading the feedback lines themselves.
    // W frames at a time: the four lines' values are scaled and weighted
    // as Do does, turned so that one 4-vector holds one frame, the four
    // recursions advance together frame by frame, and the states are
    // turned back. The input damper runs beside them; its chain and
    // theirs overlap in the pipeline. Pieces end wherever a line wraps.
    static void Dampers(const float* const line[4], const std::int32_t size[4], const std::int32_t slot[4],
                        const float gain[4], const float share[4], const float coefficient[4], float state[4],
                        float* const late[4], float* input, float inputCoefficient, float* inputState,
                        std::int32_t n)
    {
        const __m128 c = _mm_loadu_ps(coefficient);
        __m128 s = _mm_loadu_ps(state);
        float si = *inputState;
        const V g0 = Isa::Set(gain[0]), g1 = Isa::Set(gain[1]), g2 = Isa::Set(gain[2]), g3 = Isa::Set(gain[3]);
        const V c0 = Isa::Set(share[0]), c1 = Isa::Set(share[1]), c2 = Isa::Set(share[2]), c3 = Isa::Set(share[3]);
        float *const o0 = late[0], *const o1 = late[1], *const o2 = late[2], *const o3 = late[3];
        std::int32_t s0 = slot[0], s1 = slot[1], s2 = slot[2], s3 = slot[3];
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t length = Shorter(Shorter(Shorter(n - k, size[0] - s0), Shorter(size[1] - s1, size[2] - s2)),
                                                size[3] - s3);
            const float* const r0 = line[0] + s0 - k;
            const float* const r1 = line[1] + s1 - k;
            const float* const r2 = line[2] + s2 - k;
            const float* const r3 = line[3] + s3 - k;
            const std::int32_t end = k + length;
            #pragma GCC unroll 2
            for (; k + W <= end; k += W) {
                __m128 f[W];
                Isa::ToFrames(Isa::Mul(c0, Isa::Mul(g0, Isa::Load(r0 + k))), Isa::Mul(c1, Isa::Mul(g1, Isa::Load(r1 + k))),
                              Isa::Mul(c2, Isa::Mul(g2, Isa::Load(r2 + k))), Isa::Mul(c3, Isa::Mul(g3, Isa::Load(r3 + k))),
                              f);
                for (int i = 0; i < W; ++i) {
                    s = _mm_add_ps(_mm_mul_ps(c, s), f[i]);
                    f[i] = s;
                }
                V d0, d1, d2, d3;
                Isa::FromFrames(f, d0, d1, d2, d3);
                Isa::Store(o0 + k, d0);
                Isa::Store(o1 + k, d1);
                Isa::Store(o2 + k, d2);
                Isa::Store(o3 + k, d3);
                for (int i = 0; i < W; ++i) {
                    si = inputCoefficient * si + input[k + i];
                    input[k + i] = si;
                }
            }
            if (k < end) {
                alignas(16) float st[4];
                _mm_store_ps(st, s);
                const float* const r[4] = {r0, r1, r2, r3};
                for (; k < end; ++k) {
                    for (int j = 0; j < 4; ++j) {
                        st[j] = coefficient[j] * st[j] + share[j] * (gain[j] * r[j][k]);
                        late[j][k] = st[j];
                    }
                    si = inputCoefficient * si + input[k];
                    input[k] = si;
                }
                s = _mm_load_ps(st);
            }
            s0 = Wrapped(s0 + length, size[0]);
            s1 = Wrapped(s1 + length, size[1]);
            s2 = Wrapped(s2 + length, size[2]);
            s3 = Wrapped(s3 + length, size[3]);
        }
        _mm_storeu_ps(state, s);
        *inputState = si;
    }

    static constexpr Stages Table(const char* name)
    {
        return Stages{Feed, Read, Dampers, DiffuseToLine, Chain, MixLate, name};
    }
};
