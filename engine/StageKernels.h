// The stages of the block path, written once over a vector type. Included
// by StagesSse2.cpp and StagesAvx2.cpp inside an anonymous namespace, after
// the traits struct that they pass as Isa, so that nothing in here is
// shared between instruction sets. Each lane computes one frame with the
// operations of Do in Do's order, so every lane gets Do's bits; the scalar
// tails call Do's own arithmetic (FrameMath.h) one frame at a time.
//
// Needs: <cstdint>, <limits>, FrameMath.h, Modulation.h, Stages.h.

template <class Isa>
struct Kernels {
    using V = typename Isa::V;
    using Frame = typename Isa::Frame;
    static constexpr std::int32_t W = Isa::kLanes;

    static std::int32_t Shorter(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

    // How many of `frames` every ring holds before its end: a loop goes
    // that far, moves the rings on, and goes on from their starts.
    template <class... Rings>
    static std::int32_t BeforeAnyWrap(std::int32_t frames, const Rings&... rings)
    {
        ((frames = Shorter(frames, rings.Room())), ...);
        return frames;
    }

    // One vector of frames across the end of diffuser rings (AllpassRing's
    // mirror slots): each ring that W frames from its slot run past its
    // end gets its first slots copied past the end, `body` runs on the
    // rings' slots as if each were straight, and what it wrote past the end
    // goes back to the start; every ring then stands W frames on. Only for
    // rings of at least W slots, so that no two lanes share a slot.
    // A ring of 2 W slots or more has its first W copied whole, one vector
    // each way: the vector that runs across the end starts past them.
    template <class Body, class... Rings>
    static void MirroredRun(Body body, Rings&... rings)
    {
        const auto over = [](const Ring& r) { return r.slot + W - r.size; };
        const auto in = [&](const Ring& r) {
            const std::int32_t past = over(r);
            if (past <= 0)
                return;
            if (r.size >= 2 * W) {
                Isa::Store(r.buffer + r.size, Isa::Load(r.buffer));
                return;
            }
            for (std::int32_t j = 0; j < past; ++j)
                r.buffer[r.size + j] = r.buffer[j];
        };
        const auto out = [&](Ring& r) {
            const std::int32_t past = over(r);
            if (past > 0 && r.size >= 2 * W) {
                Isa::Store(r.buffer, Isa::Load(r.buffer + r.size));
            } else {
                for (std::int32_t j = 0; j < past; ++j)
                    r.buffer[j] = r.buffer[r.size + j];
            }
            r.slot = past >= 0 ? past : r.slot + W;
        };
        (in(rings), ...);
        body(rings.Here()...);
        (out(rings), ...);
    }

    template <class... Rings>
    static bool Mirrorable(const Rings&... rings)
    {
        return ((rings.size >= W) && ...);
    }

    static V Largest() { return Isa::Set(std::numeric_limits<float>::max()); }

    // SanitizeSample on computed values. Under EngineFpMode no arithmetic
    // result is subnormal, so only infinity and NaN are left to find.
    static V Sanitize(V w) { return Isa::And(w, Isa::CmpLe(Isa::Abs(w), Largest())); }

    // Whether every lane is finite. A sum of several values is finite only
    // if each of them is (it may also overflow, which costs nothing but a
    // detour), so one test clears a few values at once, and Sanitize runs
    // only on the rare vector that fails it.
    static bool Finite(V v) { return Isa::AllSet(Isa::CmpLe(Isa::Abs(v), Largest())); }

    // GuardInput on the mono feed. The feed is a sum computed under
    // EngineFpMode, which flushes a subnormal result to zero and reads
    // subnormal inputs as zeros, so it is never subnormal: only too loud
    // (or NaN, which fails the comparison too) is left to find.
    static V Guard(V m) { return Isa::AndNot(Isa::CmpNle(Isa::Abs(m), Isa::Set(kInputLimit)), m); }

    template <bool kCopyDry>
    static void FeedCopying(const float* inL, const float* inR, float inputCoefficient, float* x, float* damperIn,
                            float* dryL, float* dryR, std::int32_t n)
    {
        const V half = Isa::Set(0.5f), share = Isa::Set(1.0f - inputCoefficient);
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
            x[k] = GuardInput(MonoFeed(l, r));
            damperIn[k] = OnePoleShare(inputCoefficient, x[k]);
        }
    }

    static void Feed(const float* inL, const float* inR, float inputCoefficient, float* x, float* damperIn,
                     float* dryL, float* dryR, std::int32_t n)
    {
        if (dryL)
            FeedCopying<true>(inL, inR, inputCoefficient, x, damperIn, dryL, dryR, n);
        else
            FeedCopying<false>(inL, inR, inputCoefficient, x, damperIn, dryL, dryR, n);
    }

    static void Read(const Tap& tap, float* out, std::int32_t n)
    {
        const V g = Isa::Set(tap.gain);
        Ring ring = tap.ring;
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t length = BeforeAnyWrap(n - k, ring);
            const float* const p = ring.Here() - k;
            const std::int32_t end = k + length;
            for (; k + W <= end; k += W)
                Isa::Store(out + k, Isa::Mul(g, Isa::Load(p + k)));
            for (; k < end; ++k)
                out[k] = tap.gain * p[k];
            ring.Advance(length);
        }
    }

    // Allpass steps on W frames: w from the input and the old value of the
    // slots, the output from both. Before any wrap every slot is visited
    // once, so each lane reads the slot's value from before the stretch, as
    // Do does frame by frame.
    static V AllpassW(V g, V old, V x) { return Isa::Sub(x, Isa::Mul(g, old)); }
    static V AllpassY(V g, V old, V w) { return Isa::Add(old, Isa::Mul(g, w)); }

    // The input allpass, its output sanitized straight into the tap line.
    static void DiffuseToLine(AllpassRing& diffuser, const float* in, Ring& line, std::int32_t n)
    {
        const float coefficient = diffuser.coefficient;
        const V g = Isa::Set(coefficient);
        Ring ring = diffuser.ring, out = line;
        // The allpass reads its slots at p and writes them at q, as the chains do.
        const auto step = [&](const float* p, float* q, float* line, std::int32_t at) {
            const V old = Isa::Load(p), x = Isa::Load(in + at);
            V w = AllpassW(g, old, x);
            V y = AllpassY(g, old, w);
            if (!Finite(Isa::Add(w, y))) {
                w = Sanitize(w);
                y = Sanitize(AllpassY(g, old, w));
            }
            Isa::Store(q, w);
            Isa::Store(line, y);
        };
        // A short ring laid out straight, as far as the tap line goes on
        // without wrapping.
        std::int32_t k = 0;
        const std::int32_t onLine = Shorter(n, out.Room()), whole = onLine - onLine % W;
        if (Straightens(whole, ring)) {
            float row[2 * kStraightRing];
            Straighten(ring, row);
            float* const l = out.Here();
            float* const q = row + ring.size;
            #pragma GCC unroll 2
            for (; k < whole; k += W)
                step(row + k, q + k, l + k, k);
            Unstraighten(ring, row, whole);
            out.Advance(whole);
        }
        while (k < n) {
            const std::int32_t length = BeforeAnyWrap(n - k, ring, out);
            float* const b = ring.Here() - k;
            float* const l = out.Here() - k;
            const std::int32_t start = k, end = k + length;
            #pragma GCC unroll 2
            for (; k + W <= end; k += W)
                step(b + k, b + k, l + k, k);
            // Where the diffuser's ring ends inside a vector (the tap line
            // is far longer), the vector runs across it.
            if (k < end && k + W <= n && Mirrorable(ring) && out.Room() - (k - start) >= W) {
                ring.Advance(k - start);
                out.Advance(k - start);
                float* const line = out.Here();
                MirroredRun([&](float* slots) { step(slots, slots, line, k); }, ring);
                out.Advance(W);
                k += W;
                continue;
            }
            for (; k < end; ++k)
                l[k] = SanitizeSample(AllpassStep(b + k, coefficient, in[k]));
            ring.Advance(length);
            out.Advance(length);
        }
        diffuser.ring = ring;
        line = out;
    }

    // An output chain in one pass: three allpasses in series, then the
    // dry/wet mix of the channel.
    static void Chain(AllpassRing diffuser[3], const float* in, float dryGain, const float* dry, float wetGain,
                      float* out, std::int32_t n)
    {
        const V dv = Isa::Set(dryGain), wv = Isa::Set(wetGain);
        ChainThen(
            diffuser, in, n,
            [=](std::int32_t k, V y) { Isa::Store(out + k, Isa::Add(Isa::Mul(dv, Isa::Load(dry + k)), Isa::Mul(wv, y))); },
            [=](std::int32_t k, float y) { out[k] = DryWet(dryGain, dry[k], wetGain, y); });
    }

    // The frames of a ring, up to where it wraps and then from its start;
    // the ring is left where they end.
    template <class Visit>
    static void ForEachRun(Ring& ring, std::int32_t n, Visit visit)
    {
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t run = BeforeAnyWrap(n - k, ring);
            visit(ring.Here(), k, run);
            ring.Advance(run);
            k += run;
        }
    }

    // A copy written here rather than a library call, which would be an
    // inline function shared with code of other instruction sets.
    static void Copy(const float* from, std::int32_t n, float* to)
    {
        for (std::int32_t k = 0; k < n; ++k)
            to[k] = from[k];
    }

    // A diffuser's ring laid out straight in `row`, for a stretch in which
    // it would end every few vectors: its slots in the order they are read,
    // from the one read next, then room for the stretch, so that frame k
    // reads slot k and writes slot k + the ring's size and no vector meets
    // an end. Each frame reads the value it would read on the ring. `row`
    // holds the ring's size plus the stretch's frames.
    static void Straighten(Ring ring, float* row)
    {
        ForEachRun(ring, ring.size, [&](const float* p, std::int32_t k, std::int32_t run) { Copy(p, run, row + k); });
    }

    // The ring as `frames` frames laid out straight leave it, slot for slot
    // as they leave it frame by frame: the row's last ring's size of slots,
    // from where the ring's slot has moved on to.
    static void Unstraighten(Ring& ring, const float* row, std::int32_t frames)
    {
        ring.slot = (ring.slot + frames) % ring.size;
        const float* const last = row + frames;
        Ring head = ring;
        ForEachRun(head, ring.size, [&](float* p, std::int32_t k, std::int32_t run) { Copy(last + k, run, p); });
    }

    // Whether the whole vectors of a stretch go over these rings laid out
    // straight: where together they would end inside them four times or
    // more (small rooms), which costs more than copying them twice, and
    // where every ring and the stretch fit the rows and no two lanes of a
    // vector share a slot.
    template <class... Rings>
    static bool Straightens(std::int32_t whole, const Rings&... rings)
    {
        return whole <= kStraightRing && ((rings.size <= kStraightRing && rings.size >= W) && ...) &&
               ((whole / rings.size) + ...) >= 4;
    }

    // Three allpasses in series over `in`, each frame's output handed to
    // `vector` (W frames at k) or `scalar` (one frame at k). Inlined into
    // its callers, so that their outputs' gains stay in registers.
    template <class Vector, class Scalar>
    [[gnu::always_inline]] static void ChainThen(AllpassRing diffuser[3], const float* in, std::int32_t n, Vector vector,
                                                 Scalar scalar)
    {
        const float c0 = diffuser[0].coefficient, c1 = diffuser[1].coefficient, c2 = diffuser[2].coefficient;
        const V g0 = Isa::Set(c0), g1 = Isa::Set(c1), g2 = Isa::Set(c2);
        Ring r0 = diffuser[0].ring, r1 = diffuser[1].ring, r2 = diffuser[2].ring;
        // Each allpass reads its slots at p and writes them at q: the same
        // slots on a ring, the ring's size on in a straight row.
        const auto step = [&](const float* p0, float* q0, const float* p1, float* q1, const float* p2, float* q2,
                              std::int32_t at) {
            const V o0 = Isa::Load(p0), o1 = Isa::Load(p1), o2 = Isa::Load(p2);
            const V x = Isa::Load(in + at);
            V w0 = AllpassW(g0, o0, x);
            V w1 = AllpassW(g1, o1, AllpassY(g0, o0, w0));
            V w2 = AllpassW(g2, o2, AllpassY(g1, o1, w1));
            if (!Finite(Isa::Add(Isa::Add(w0, w1), w2))) {
                w0 = Sanitize(w0);
                w1 = Sanitize(AllpassW(g1, o1, AllpassY(g0, o0, w0)));
                w2 = Sanitize(AllpassW(g2, o2, AllpassY(g1, o1, w1)));
            }
            Isa::Store(q0, w0);
            Isa::Store(q1, w1);
            Isa::Store(q2, w2);
            vector(at, AllpassY(g2, o2, w2));
        };
        const auto scalarStep = [&](float* p0, float* p1, float* p2, std::int32_t at) {
            float y = AllpassStep(p0, c0, in[at]);
            y = AllpassStep(p1, c1, y);
            y = AllpassStep(p2, c2, y);
            scalar(at, y);
        };
        // Short rings (small rooms) would end every few vectors: the whole
        // vectors go over them laid out straight, the rest on the rings.
        std::int32_t k = 0;
        const std::int32_t whole = n - n % W;
        if (Straightens(whole, r0, r1, r2)) {
            float rows[3][2 * kStraightRing];
            Straighten(r0, rows[0]);
            Straighten(r1, rows[1]);
            Straighten(r2, rows[2]);
            const float *const p0 = rows[0], *const p1 = rows[1], *const p2 = rows[2];
            float *const q0 = rows[0] + r0.size, *const q1 = rows[1] + r1.size, *const q2 = rows[2] + r2.size;
            #pragma GCC unroll 2
            for (; k < whole; k += W)
                step(p0 + k, q0 + k, p1 + k, q1 + k, p2 + k, q2 + k, k);
            Unstraighten(r0, rows[0], whole);
            Unstraighten(r1, rows[1], whole);
            Unstraighten(r2, rows[2], whole);
        }
        while (k < n) {
            const std::int32_t length = BeforeAnyWrap(n - k, r0, r1, r2);
            float* const b0 = r0.Here() - k;
            float* const b1 = r1.Here() - k;
            float* const b2 = r2.Here() - k;
            const std::int32_t start = k, end = k + length;
            #pragma GCC unroll 2
            for (; k + W <= end; k += W)
                step(b0 + k, b0 + k, b1 + k, b1 + k, b2 + k, b2 + k, k);
            // Where a ring ends inside a vector, the vector runs across it.
            if (k < end && k + W <= n && Mirrorable(r0, r1, r2)) {
                r0.Advance(k - start);
                r1.Advance(k - start);
                r2.Advance(k - start);
                MirroredRun([&](float* p0, float* p1, float* p2) { step(p0, p0, p1, p1, p2, p2, k); }, r0, r1, r2);
                k += W;
                continue;
            }
            for (; k < end; ++k)
                scalarStep(b0 + k, b1 + k, b2 + k, k);
            r0.Advance(length);
            r1.Advance(length);
            r2.Advance(length);
        }
        diffuser[0].ring = r0;
        diffuser[1].ring = r1;
        diffuser[2].ring = r2;
    }

    // The middle of Do, from the taps to the feedback writes: the early
    // terms read from the taps, OutputSum of late and early terms, and into
    // each feedback line its FeedbackMatrix row plus its own tap,
    // sanitized. The lanes compute "-a + b" as b - a, the same number for
    // every finite a and b (NaN never gets here).
    static void MixLate(const float* const late[4], const Tap tap[4], const float* x, float tailGain, float earlyGain,
                        float* sum, Ring line[4], std::int32_t n)
    {
        const V tail = Isa::Set(tailGain), ear = Isa::Set(earlyGain), half = Isa::Set(0.5f), zero = Isa::Set(0.0f);
        const float gains[4] = {tap[0].gain, tap[1].gain, tap[2].gain, tap[3].gain};
        const V g0 = Isa::Set(gains[0]), g1 = Isa::Set(gains[1]), g2 = Isa::Set(gains[2]), g3 = Isa::Set(gains[3]);
        const float *const l0 = late[0], *const l1 = late[1], *const l2 = late[2], *const l3 = late[3];
        Ring s0 = line[0], s1 = line[1], s2 = line[2], s3 = line[3];
        Ring t0 = tap[0].ring, t1 = tap[1].ring, t2 = tap[2].ring, t3 = tap[3].ring;
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t length = BeforeAnyWrap(BeforeAnyWrap(n - k, s0, s1, s2, s3), t0, t1, t2, t3);
            float* const w0 = s0.Here() - k;
            float* const w1 = s1.Here() - k;
            float* const w2 = s2.Here() - k;
            float* const w3 = s3.Here() - k;
            const float* const e0 = t0.Here() - k;
            const float* const e1 = t1.Here() - k;
            const float* const e2 = t2.Here() - k;
            const float* const e3 = t3.Here() - k;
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
                float lateNow[4] = {l0[k], l1[k], l2[k], l3[k]};
                const float early[4] = {gains[0] * e0[k], gains[1] * e1[k], gains[2] * e2[k], gains[3] * e3[k]};
                sum[k] = OutputSum(lateNow, early, tailGain, earlyGain, x[k]);
                FeedbackMatrix(lateNow, lateNow);
                w0[k] = SanitizeSample(lateNow[0] + early[0]);
                w1[k] = SanitizeSample(lateNow[1] + early[1]);
                w2[k] = SanitizeSample(lateNow[2] + early[2]);
                w3[k] = SanitizeSample(lateNow[3] + early[3]);
            }
            s0.Advance(length);
            s1.Advance(length);
            s2.Advance(length);
            s3.Advance(length);
            t0.Advance(length);
            t1.Advance(length);
            t2.Advance(length);
            t3.Advance(length);
        }
        line[0] = s0;
        line[1] = s1;
        line[2] = s2;
        line[3] = s3;
    }

    // The five one-pole dampers, reading the feedback lines themselves.
    // W frames at a time: the four lines' values are scaled and weighted
    // as Do does, turned so that one Frame holds one frame of the four
    // lines, the four recursions advance together frame by frame, and the
    // states are turned back. The input damper runs beside them; its chain
    // and theirs overlap in the pipeline.
    static void Dampers(const Ring line[4], const Snapshot& tuned, float state[4], float* const late[4], float* input,
                        float* inputState, std::int32_t n)
    {
        const float* const coefficient = tuned.damping;
        const float* const gain = tuned.lineGains;
        const float inputCoefficient = tuned.inputCoefficient;
        const Frame c = Isa::LoadFrame(coefficient);
        Frame s = Isa::LoadFrame(state);
        float si = *inputState;
        const V g0 = Isa::Set(gain[0]), g1 = Isa::Set(gain[1]), g2 = Isa::Set(gain[2]), g3 = Isa::Set(gain[3]);
        const V c0 = Isa::Set(1.0f - coefficient[0]), c1 = Isa::Set(1.0f - coefficient[1]),
                c2 = Isa::Set(1.0f - coefficient[2]), c3 = Isa::Set(1.0f - coefficient[3]);
        float *const o0 = late[0], *const o1 = late[1], *const o2 = late[2], *const o3 = late[3];
        Ring s0 = line[0], s1 = line[1], s2 = line[2], s3 = line[3];
        for (std::int32_t k = 0; k < n;) {
            const std::int32_t length = BeforeAnyWrap(n - k, s0, s1, s2, s3);
            const float* const r0 = s0.Here() - k;
            const float* const r1 = s1.Here() - k;
            const float* const r2 = s2.Here() - k;
            const float* const r3 = s3.Here() - k;
            const std::int32_t end = k + length;
            #pragma GCC unroll 2
            for (; k + W <= end; k += W) {
                Frame f[W];
                Isa::ToFrames(Isa::Mul(c0, Isa::Mul(g0, Isa::Load(r0 + k))), Isa::Mul(c1, Isa::Mul(g1, Isa::Load(r1 + k))),
                              Isa::Mul(c2, Isa::Mul(g2, Isa::Load(r2 + k))), Isa::Mul(c3, Isa::Mul(g3, Isa::Load(r3 + k))),
                              f);
                for (int i = 0; i < W; ++i) {
                    s = Isa::OnePoleFrame(c, s, f[i]);
                    f[i] = s;
                }
                V d0, d1, d2, d3;
                Isa::FromFrames(f, d0, d1, d2, d3);
                Isa::Store(o0 + k, d0);
                Isa::Store(o1 + k, d1);
                Isa::Store(o2 + k, d2);
                Isa::Store(o3 + k, d3);
                for (int i = 0; i < W; ++i) {
                    si = OnePoleStep(inputCoefficient, si, input[k + i]);
                    input[k + i] = si;
                }
            }
            if (k < end) {
                float st[4];
                Isa::StoreFrame(st, s);
                const float* const r[4] = {r0, r1, r2, r3};
                for (; k < end; ++k) {
                    for (int j = 0; j < 4; ++j) {
                        st[j] = OnePoleStep(coefficient[j], st[j], OnePoleShare(coefficient[j], gain[j] * r[j][k]));
                        late[j][k] = st[j];
                    }
                    si = OnePoleStep(inputCoefficient, si, input[k]);
                    input[k] = si;
                }
                s = Isa::LoadFrame(st);
            }
            s0.Advance(length);
            s1.Advance(length);
            s2.Advance(length);
            s3.Advance(length);
        }
        Isa::StoreFrame(state, s);
        *inputState = si;
    }

    // The dampers reading modulated lines. Per frame, four lines a Frame:
    // the allpasses (AllpassRead, the nearer samples turned into Frames,
    // each frame's farther ones the nearer of the frame before), their
    // coefficients moved on, and the dampers after them; the input damper
    // beside them as in Dampers. The allpasses are recursions too, so the
    // dampers' shares of the reads are taken inside the loop.
    static void ModulatedDampers(ModulatedSpan* spans, std::int32_t count, float last[4], const Snapshot& tuned,
                                 float state[4], float* const late[4], float* input, float* inputState)
    {
        const float* const coefficient = tuned.damping;
        const float* const gain = tuned.lineGains;
        const float inputCoefficient = tuned.inputCoefficient;
        const float complement[4] = {1.0f - coefficient[0], 1.0f - coefficient[1], 1.0f - coefficient[2],
                                     1.0f - coefficient[3]};
        const Frame c = Isa::LoadFrame(coefficient), share = Isa::LoadFrame(complement), g = Isa::LoadFrame(gain);
        Frame s = Isa::LoadFrame(state), y = Isa::LoadFrame(last);
        float si = *inputState;
        float *const o0 = late[0], *const o1 = late[1], *const o2 = late[2], *const o3 = late[3];
        std::int32_t k = 0;
        for (std::int32_t span = 0; span < count; ++span) {
            ModulatedSpan& run = spans[span];
            Ring s0 = run.nearer[0], s1 = run.nearer[1], s2 = run.nearer[2], s3 = run.nearer[3];
            const auto before = [](const Ring& r) { return r.buffer[r.slot == 0 ? r.size - 1 : r.slot - 1]; };
            const float farther[4] = {before(s0), before(s1), before(s2), before(s3)};
            Frame previous = Isa::LoadFrame(farther);
            Frame e = Isa::LoadFrame(run.eta);
            const Frame de = Isa::LoadFrame(run.slope);
            const std::int32_t spanEnd = k + run.frames;
            while (k < spanEnd) {
                const std::int32_t length = BeforeAnyWrap(spanEnd - k, s0, s1, s2, s3);
                const float* const r0 = s0.Here() - k;
                const float* const r1 = s1.Here() - k;
                const float* const r2 = s2.Here() - k;
                const float* const r3 = s3.Here() - k;
                const std::int32_t end = k + length;
                for (; k + W <= end; k += W) {
                    Frame f[W];
                    Isa::ToFrames(Isa::Load(r0 + k), Isa::Load(r1 + k), Isa::Load(r2 + k), Isa::Load(r3 + k), f);
                    for (int i = 0; i < W; ++i) {
                        y = Isa::FrameSub(Isa::FrameAdd(Isa::FrameMul(e, f[i]), previous), Isa::FrameMul(e, y));
                        previous = f[i];
                        e = Isa::FrameAdd(e, de);
                        s = Isa::OnePoleFrame(c, s, Isa::FrameMul(share, Isa::FrameMul(g, y)));
                        f[i] = s;
                        si = OnePoleStep(inputCoefficient, si, input[k + i]);
                        input[k + i] = si;
                    }
                    V d0, d1, d2, d3;
                    Isa::FromFrames(f, d0, d1, d2, d3);
                    Isa::Store(o0 + k, d0);
                    Isa::Store(o1 + k, d1);
                    Isa::Store(o2 + k, d2);
                    Isa::Store(o3 + k, d3);
                }
                if (k < end) {
                    float st[4], ys[4], es[4], ds[4], ps[4];
                    Isa::StoreFrame(st, s);
                    Isa::StoreFrame(ys, y);
                    Isa::StoreFrame(es, e);
                    Isa::StoreFrame(ds, de);
                    Isa::StoreFrame(ps, previous);
                    const float* const r[4] = {r0, r1, r2, r3};
                    for (; k < end; ++k) {
                        for (int j = 0; j < 4; ++j) {
                            const float nearer = r[j][k];
                            ys[j] = AllpassRead(es[j], nearer, ps[j], ys[j]);
                            ps[j] = nearer;
                            es[j] += ds[j];
                            st[j] = OnePoleStep(coefficient[j], st[j], OnePoleShare(coefficient[j], gain[j] * ys[j]));
                            late[j][k] = st[j];
                        }
                        si = OnePoleStep(inputCoefficient, si, input[k]);
                        input[k] = si;
                    }
                    s = Isa::LoadFrame(st);
                    y = Isa::LoadFrame(ys);
                    e = Isa::LoadFrame(es);
                    previous = Isa::LoadFrame(ps);
                }
                s0.Advance(length);
                s1.Advance(length);
                s2.Advance(length);
                s3.Advance(length);
            }
            Isa::StoreFrame(run.eta, e);
        }
        Isa::StoreFrame(state, s);
        Isa::StoreFrame(last, y);
        *inputState = si;
    }


    static V Plus(V a, V b) { return Isa::Add(a, b); }
    static V Minus(V a, V b) { return Isa::Sub(a, b); }
    static float Plus(float a, float b) { return a + b; }
    static float Minus(float a, float b) { return a - b; }
    template <class T>
    static void Butterfly(T& a, T& b)
    {
        const T sum = Plus(a, b), difference = Minus(a, b);
        a = sum;
        b = difference;
    }

    // The Hadamard transform of eight values or vectors in place, unscaled:
    // butterflies of strides 1, 2 and 4, written out so that the vectors
    // stay in registers.
    template <class T>
    static void Hadamard8(T* v)
    {
        Butterfly(v[0], v[1]);
        Butterfly(v[2], v[3]);
        Butterfly(v[4], v[5]);
        Butterfly(v[6], v[7]);
        Butterfly(v[0], v[2]);
        Butterfly(v[1], v[3]);
        Butterfly(v[4], v[6]);
        Butterfly(v[5], v[7]);
        Butterfly(v[0], v[4]);
        Butterfly(v[1], v[5]);
        Butterfly(v[2], v[6]);
        Butterfly(v[3], v[7]);
    }

    // The dense voice's diffusion step, its channels read from and written
    // to their rings in place. A ring that the stretch reads past the end
    // of gets the slots it reads there from the ring's start first, so that
    // each channel's reads lie in one run. The writes go in runs between
    // the frames at which some ring's pointer moves back by its size: a
    // vector that a ring's end cuts writes its first slots past the end,
    // copied back after. Step K's sides are summed as the voice's own code
    // sums them, each channel added or subtracted by its sign.
    template <int K> static void DenseMixStep(const DenseStep& step, std::int32_t n)
    {
        constexpr bool kEarly = K > 0, kStartsEarly = K == 1, kOnset = K == DenseStep::kSteps - 1;
        const std::int32_t whole = n - n % W;
        const float* in[8];
        float* out[8];
        // Where a vector reaches a write's ring's end, the first vector past
        // it, from which that pointer is one ring's size back. These turns,
        // kept in order, cut the vectors into runs.
        struct Turn {
            std::int32_t at;
            int ring;
        } turns[8];
        int count = 0;
        // Channels may share a ring, one after the other: what one copied
        // past the end serves the next.
        const float* copiedFor = nullptr;
        std::int32_t copied = 0;
        for (int j = 0; j < 8; ++j) {
            const Ring& from = step.from[j];
            in[j] = from.Here();
            if (from.buffer != copiedFor) {
                copiedFor = from.buffer;
                copied = 0;
            }
            if (n - from.Room() > copied) {
                Copy(from.buffer + copied, n - from.Room() - copied, from.buffer + from.size + copied);
                copied = n - from.Room();
            }
            const Ring& into = step.into[j];
            out[j] = into.Here();
            const std::int32_t room = into.Room(), at = room + (W - room % W) % W;
            if (at > whole)
                continue;
            int i = count++;
            for (; i > 0 && turns[i - 1].at > at; --i)
                turns[i] = turns[i - 1];
            turns[i] = {at, j};
        }
        // Everything the loop reads taken into locals first: its stores
        // could otherwise be the step's own fields to the compiler.
        float *const earlyL = step.early[0], *const earlyR = step.early[1];
        float *const onsetL = step.onset[0], *const onsetR = step.onset[1];
        const float scaleBy = step.scale, weightBy = step.weight;
        const V scale = Isa::Set(scaleBy), weight = Isa::Set(weightBy), zero = Isa::Set(0.0f);
        constexpr bool kSides = kEarly || kOnset;
        std::int32_t k = 0;
        for (int next = 0; k < whole;) {
            const std::int32_t end = next < count ? turns[next].at : whole;
            for (; k < end; k += W) {
                V v[8];
                #pragma GCC unroll 8
                for (int j = 0; j < 8; ++j)
                    v[j] = Isa::Load(in[j] + k);
                Hadamard8(v);
                #pragma GCC unroll 8
                for (int j = 0; j < 8; ++j) {
                    v[j] = Isa::Mul(v[j], scale);
                    Isa::Store(out[j] + k, v[j]);
                }
                if constexpr (!kSides)
                    continue;
                const V l = SideSum<K, 0>(zero, v), r = SideSum<K, 1>(zero, v);
                if constexpr (kOnset) {
                    Isa::Store(onsetL + k, l);
                    Isa::Store(onsetR + k, r);
                }
                if constexpr (kEarly) {
                    Isa::Store(earlyL + k, Isa::Add(kStartsEarly ? zero : Isa::Load(earlyL + k), Isa::Mul(weight, l)));
                    Isa::Store(earlyR + k, Isa::Add(kStartsEarly ? zero : Isa::Load(earlyR + k), Isa::Mul(weight, r)));
                }
            }
            for (; next < count && turns[next].at == k; ++next)
                out[turns[next].ring] -= step.into[turns[next].ring].size;
        }
        for (int i = 0; i < count; ++i) {
            const Ring& into = step.into[turns[i].ring];
            const std::int32_t past = turns[i].at - into.Room();
            if (past > 0)
                Copy(into.buffer + into.size, past, into.buffer);
        }
        // The frames after the last whole vector, each written slot wrapped
        // alone.
        const auto slot = [](const Ring& r, std::int32_t k) {
            return r.slot + k < r.size ? r.slot + k : r.slot + k - r.size;
        };
        for (; k < n; ++k) {
            float v[8];
            for (int j = 0; j < 8; ++j)
                v[j] = step.from[j].Here()[k];
            Hadamard8(v);
            for (int j = 0; j < 8; ++j) {
                v[j] = v[j] * scaleBy;
                step.into[j].buffer[slot(step.into[j], k)] = v[j];
            }
            const float l = SideSum<K, 0>(0.0f, v), r = SideSum<K, 1>(0.0f, v);
            if constexpr (kOnset) {
                onsetL[k] = l;
                onsetR[k] = r;
            }
            if constexpr (kEarly) {
                earlyL[k] = (kStartsEarly ? 0.0f : earlyL[k]) + weightBy * l;
                earlyR[k] = (kStartsEarly ? 0.0f : earlyR[k]) + weightBy * r;
            }
        }
    }

    // A side's sum of a frame's (or a vector's) channels, from `sum` on,
    // each added or subtracted as the step's sign has it.
    template <int K, int kSide, int J = 0, class T> static T SideSum(T sum, const T* v)
    {
        if constexpr (J == 8) {
            return sum;
        } else {
            constexpr bool kPlus = DenseStep::kSigns[kSide][K][J] > 0.0f;
            return SideSum<K, kSide, J + 1>(kPlus ? Plus(sum, v[J]) : Minus(sum, v[J]), v);
        }
    }

    // Each step's code compiled for its signs and what it does with its
    // sums, so that the loop over vectors tests nothing.
    static void DenseMix(const DenseStep& step, std::int32_t n)
    {
        static_assert(DenseStep::kSteps == 5);
        switch (step.index) {
        case 0: return DenseMixStep<0>(step, n);
        case 1: return DenseMixStep<1>(step, n);
        case 2: return DenseMixStep<2>(step, n);
        case 3: return DenseMixStep<3>(step, n);
        default: return DenseMixStep<4>(step, n);
        }
    }

    static constexpr Stages Table(const char* name, void (*smooth)(SmoothingRun&),
                                  void (*smoothModulated)(SmoothingRun&, ModulatedSmoothing&),
                                  void (*denseLines)(const DenseLines&, std::int32_t))
    {
        return Stages{Feed,   Read,            Dampers,  DiffuseToLine, Chain, MixLate, ModulatedDampers,
                      smooth, smoothModulated, DenseMix, denseLines,    W,     name};
    }
};
