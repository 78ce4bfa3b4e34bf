# Sourced by the scripts that drive a host: they wait for what they need (a
# line printed, a window, a server that answers), never a fixed time. The
# deadline only ends a wait for what would never come, and leaves room for
# a machine whose every core is busy and for a sanitizer build.
DEADLINE=${CORVALEN_TEST_DEADLINE:-60}

# await SECONDS COMMAND...: until COMMAND succeeds, tried every tenth of a
# second (the pace of the look, not a wait for anything); false once
# SECONDS have passed without.
await() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# start_xvfb WORK SIZE: an X server of this run's own, its log and display
# number in WORK; DISPLAY is exported and xvfb_pid is the server. False if
# it does not start.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp +extension GLX 3>"$1/display" >"$1/xvfb.log" 2>&1 &
  xvfb_pid=$!
  _xvfb_up() { [ -s "$1/display" ] || ! kill -0 $xvfb_pid 2>/dev/null; }
  await $DEADLINE _xvfb_up "$1"
  [ -s "$1/display" ] || return 1
  export DISPLAY=:$(head -n 1 "$1/display")
}

# start_jackd WORK PERIOD: a JACK server on the dummy driver at 48 kHz,
# under a name of this run's own (exported, so that a server already running
# is left alone), its log in WORK; jackd_pid is the server. False if it
# does not answer.
start_jackd() {
  export JACK_DEFAULT_SERVER=corvalen-test-$$ JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -d dummy -r 48000 -p "$2" >"$1/jackd.log" 2>&1 &
  jackd_pid=$!
  _jackd_up() { jack_lsp >/dev/null 2>&1 || ! kill -0 $jackd_pid 2>/dev/null; }
  await $DEADLINE _jackd_up
  jack_lsp >/dev/null 2>&1
}
