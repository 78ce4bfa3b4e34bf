#!/usr/bin/env bash
# check-samples.sh CORVALEN CORVALEN_AARCH64 WORK
# Renders the same things with this machine's corvalen and, under
# qemu-user, with the aarch64 one: program 0's impulse response, two
# factory presets' and white noise through program 0, and program 0's with
# its lines modulated, all as float WAV.
# Their samples must be equal bit for bit. Exit 77 (skipped) without the
# aarch64 build or qemu-user.
set -euo pipefail
native=$1 arm=$2 work=$3
[ -x "$arm" ] || { echo "no aarch64 corvalen at $arm (cmake --preset aarch64, then build it): skipped"; exit 77; }
command -v qemu-aarch64-static >/dev/null || { echo "qemu-aarch64-static is missing (tools/install-deps.sh arm64): skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is missing: skipped"; exit 77; }
rm -rf "$work"
mkdir -p "$work/amd64" "$work/arm64"

# Two seconds of 16-bit stereo white noise at 44.1 kHz, the same on every run.
python3 - "$work/noise.wav" <<'PY'
import struct, sys, wave
state = 12345
frames = bytearray()
for _ in range(2 * 88200):
    state = (state * 1103515245 + 12345) % 2**31
    frames += struct.pack('<h', (state >> 15) - 32768)
with wave.open(sys.argv[1], 'wb') as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(44100)
    out.writeframes(bytes(frames))
PY

render() {
  local dir=$1
  shift
  "$@" ir "$dir/program0.wav" -q --program 0 --seconds 3
  "$@" ir "$dir/booth.wav" -q --preset "Vocal Booth" --seconds 1
  "$@" ir "$dir/church.wav" -q --preset "Stone Church" --seconds 4 --rate 48000
  "$@" render "$work/noise.wav" "$dir/noise.wav" -q --program 0 --float --tail 2s
  "$@" ir "$dir/modulated.wav" -q --program 0 --modulation 50 --seconds 3
}
render "$work/amd64" "$native"
render "$work/arm64" qemu-aarch64-static -L /usr/aarch64-linux-gnu "$arm"

# The samples, not the headers: libsndfile stamps a float file's PEAK chunk
# with the time it was written.
python3 - "$work" program0 booth church noise modulated <<'PY'
import struct, sys
def samples(path):
    data = open(path, 'rb').read()
    at = 12
    while at < len(data):
        tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if tag == b'data':
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    sys.exit(f'{path}: no data chunk')
work, failed = sys.argv[1], False
for name in sys.argv[2:]:
    a, b = samples(f'{work}/amd64/{name}.wav'), samples(f'{work}/arm64/{name}.wav')
    if a == b:
        print(f'{name}: the same {len(a) // 4} samples')
        continue
    failed = True
    x = struct.unpack(f'<{len(a) // 4}f', a)
    y = struct.unpack(f'<{len(b) // 4}f', b)
    if len(x) != len(y):
        print(f'{name}: {len(x)} samples on amd64, {len(y)} on arm64')
        continue
    diff = [i for i in range(len(x)) if x[i] != y[i]]
    worst = max(abs(x[i] - y[i]) for i in diff)
    print(f'{name}: {len(diff)} of {len(x)} samples differ, the first at {diff[0]} '
          f'({x[diff[0]]!r} against {y[diff[0]]!r}), the largest difference {worst:g}')
sys.exit(1 if failed else 0)
PY
rm -rf "$work"
