# Sourced by the editor's benchmark scripts: an X server of their own
# (Xvfb, Mesa's software renderer) as DISPLAY, and a scratch folder $work,
# both gone when the script ends. Processes the script starts and names in
# $started end with them.
work=$(mktemp -d)
started=""
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1800x1100x24 -nolisten tcp +extension GLX >/dev/null 2>&1 &
xvfb=$!
trap 'kill $started $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
