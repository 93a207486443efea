#!/usr/bin/env bash
# scripts/run's ways to end, over a stand-in verrow, a stand-in build and a stand-in virtual display: a normal end, a
# refused second start (another verrow and its crash reporter hold their locks for good), an exit status, and a crash
# whose reporter the display waits for; and the folders it names when the XDG ones are relative. Each run must end by itself: a hang is caught by the bound around it.
#   run_exit_paths.sh <scripts/run> <the built verrow-runtime-folder>
set -uo pipefail

run_script="$1"
runtime_folder_helper="$2"
work="$(mktemp -d)"
holders=()
cleanup() {
    for pid in "${holders[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A copy of the repository's layout around the script under test.
mkdir -p "$work/root/scripts" "$work/root/build/bin" "$work/root/build/libexec/verrow" "$work/bin" \
    "$work/runtime/com.harbrook.verrow" "$work/data/com.harbrook.verrow" "$work/config" "$work/tmp"
chmod 0700 "$work/runtime"
cp "$run_script" "$work/root/scripts/run"
ln -s "$runtime_folder_helper" "$work/root/build/libexec/verrow/verrow-runtime-folder"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
# The virtual display: names its number on descriptor 3, and notes when it is stopped.
cat >"$work/bin/Xvfb" <<'XVFB'
#!/usr/bin/env bash
trap 'echo "display stopped" >>"$VERROW_TEST_LOG"; exit 0' TERM
echo 99 >&3
exec 3>&-
while true; do sleep 0.05; done
XVFB
# verrow as the scenario in VERROW_TEST_MODE has it. Its reporter holds the reporter's lock until verrow has ended.
cat >"$work/root/build/bin/verrow" <<'VERROW'
#!/usr/bin/env bash
start_reporter() {
    local verrow=$$
    flock "$XDG_RUNTIME_DIR/com.harbrook.verrow/verrow-crash-reporter.lock" \
        bash -c 'while kill -0 '"$verrow"' 2>/dev/null; do sleep 0.05; done; echo "reporter ended" >>"$VERROW_TEST_LOG"' &
    # Running (it holds its lock) before verrow goes on.
    while flock -n "$XDG_RUNTIME_DIR/com.harbrook.verrow/verrow-crash-reporter.lock" true; do sleep 0.01; done
}
case "$VERROW_TEST_MODE" in
normal) start_reporter; exit 0 ;;
status) start_reporter; exit 3 ;;
crash) start_reporter; kill -SEGV $$ ;;
second) echo "Verrow is already running" >&2; exit 0 ;;
esac
VERROW
chmod +x "$work/root/scripts/"* "$work/bin/"* "$work/root/build/bin/verrow"

# run <mode> <expected status> <expected log> <whether the reporter line shows>
check() {
    local mode="$1" expected_status="$2" expected_log="$3" reporter_line="$4"
    : >"$work/log"
    env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work" XDG_RUNTIME_DIR="$work/runtime" \
        XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" VERROW_TEST_MODE="$mode" VERROW_TEST_LOG="$work/log" \
        timeout 60 "$work/root/scripts/run" </dev/null >/dev/null 2>"$work/stderr"
    local status=$?
    [[ "$status" == "$expected_status" ]] || fail "$mode: status $status, expected $expected_status"
    local log
    log="$(cat "$work/log")"
    [[ "$log" == "$expected_log" ]] || fail "$mode: log '$log', expected '$expected_log'"
    if grep -q "crash reporter has ended" "$work/stderr"; then
        [[ "$reporter_line" == yes ]] || fail "$mode: waits for the crash reporter"
    else
        [[ "$reporter_line" == no ]] || fail "$mode: does not say it waits for the crash reporter"
    fi
    if grep -q "scripts/screenshot" "$work/stderr"; then
        fail "$mode: the hint sends a person to scripts/screenshot"
    fi
}

# The reporter ends once verrow has, and before its display goes.
check normal 0 $'reporter ended\ndisplay stopped' no
check status 3 $'reporter ended\ndisplay stopped' no
check crash 139 $'reporter ended\ndisplay stopped' yes

# Another verrow runs, with its crash reporter: the second start ends at once, waiting for neither.
hold() {
    (
        exec 9>"$1"
        flock 9
        exec sleep 600
    ) </dev/null >/dev/null 2>&1 &
    holders+=($!)
}
hold "$work/data/com.harbrook.verrow/verrow.lock"
hold "$work/runtime/com.harbrook.verrow/verrow-crash-reporter.lock"
while flock -n "$work/runtime/com.harbrook.verrow/verrow-crash-reporter.lock" true ||
    flock -n "$work/data/com.harbrook.verrow/verrow.lock" true; do
    sleep 0.01
done
check second 0 'display stopped' no

# Relative XDG folders are no folders: the script names, and watches, the default ones, as verrow uses them.
: >"$work/log"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" HOME="$work/home" TMPDIR="$work/tmp" \
    XDG_RUNTIME_DIR=runtime XDG_DATA_HOME=data XDG_CONFIG_HOME=config VERROW_TEST_MODE=second \
    VERROW_TEST_LOG="$work/log" timeout 60 "$work/root/scripts/run" </dev/null >/dev/null 2>"$work/stderr")
missing=""
for line in "XDG_RUNTIME_DIR=$(cd "$work/tmp" && pwd -P)/runtime-$(id -un) scripts/host-control" \
    "desktop names and colours: $work/home/.local/share/com.harbrook.verrow/quillet.json" \
    "settings: $work/home/.config/com.harbrook.verrow/com.harbrook.verrow.json"; do
    grep -qF "$line" "$work/stderr" || missing+=" \"$line\""
done
[[ -z "$missing" ]] || fail "relative folders: missing$missing in: $(cat "$work/stderr")"

if ((failures > 0)); then
    echo "$((5 - failures < 0 ? 0 : 5 - failures)) passed, $failures failed"
    exit 1
fi
echo "5 passed, 0 failed"
