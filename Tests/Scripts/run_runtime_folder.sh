#!/usr/bin/env bash
# scripts/run over the real verrow, its crash reporter and a real virtual display, with the runtime folder the
# session names unusable: none named and $TMPDIR set, or one that anyone may write to. The folder scripts/run prints
# must be the one the programs use: scripts/host-control given it reaches the desktop host, and after a crash the
# run finds the reporter's lock there and keeps the display until the review window has been used.
#   run_runtime_folder.sh <scripts folder> <the built verrow> <the built verrow-runtime-folder>
set -uo pipefail

scripts="$1"
verrow_program="$2"
runtime_folder_helper="$3"
work="$(mktemp -d)"
run=""
cleanup() {
    # A run a failed check left going: its verrow quits in order, and the reporter with it.
    if [[ -n "$run" ]]; then
        kill -TERM "$run" 2>/dev/null
        wait "$run" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
passed=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Only a guard against a hang: every wait ends as soon as what it waits for happens, or the run has ended.
guard_seconds=120
# Polls until the command succeeds; false when the run ends first or the guard runs out.
wait_until() {
    local deadline=$((SECONDS + guard_seconds))
    until "$@"; do
        if ! kill -0 "$run" 2>/dev/null || ((SECONDS > deadline)); then
            "$@"
            return
        fi
        sleep 0.05
    done
}

# A copy of the repository's layout around the scripts under test, with the built programs and no build to make.
mkdir -p "$work/root/scripts" "$work/root/build/bin" "$work/root/build/libexec/verrow" "$work/bin"
cp "$scripts/run" "$scripts/host-control" "$work/root/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
# The mail program "Email Support…" hands the report to: notes that it ran.
printf '#!/bin/sh\ntouch "$(dirname "$0")/mailed"\n' >"$work/bin/xdg-email"
chmod +x "$work/root/scripts/install-deps" "$work/bin/cmake" "$work/bin/xdg-email"
ln -s "$verrow_program" "$work/root/build/bin/verrow"
ln -s "$runtime_folder_helper" "$work/root/build/libexec/verrow/verrow-runtime-folder"

# One run of scripts/run: what it prints, what answers there, and the crash road.
#   runs_as_printed <case> <folder> <XDG_RUNTIME_DIR's mode, or "unset">
runs_as_printed() {
    local name="$1" home="$work/$2" mode="$3"
    mkdir -p "$home/tmp"
    local session=(-u XDG_RUNTIME_DIR)
    if [[ "$mode" != unset ]]; then
        mkdir "$home/runtime"
        chmod "$mode" "$home/runtime"
        session=(XDG_RUNTIME_DIR="$home/runtime")
    fi
    # Where Qt falls back, and so does the rule: runtime-<user> in the temporary folder.
    local expected
    expected="$(cd "$home/tmp" && pwd -P)/runtime-$(id -un)"
    rm -f "$work/bin/mailed"

    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${session[@]}" PATH="$work/bin:$PATH" HOME="$home" \
        TMPDIR="$home/tmp" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
        XDG_CACHE_HOME="$home/cache" ASAN_OPTIONS=detect_leaks=0 \
        "$work/root/scripts/run" </dev/null >/dev/null 2>"$home/stderr" &
    run=$!

    local printed display
    wait_until grep -q "XDG_RUNTIME_DIR=.* scripts/host-control" "$home/stderr"
    printed="$(sed -n 's/.*XDG_RUNTIME_DIR=\(.*\) scripts\/host-control open-mission-control$/\1/p' "$home/stderr")"
    display="$(sed -n 's/.*the virtual display \(:[0-9]*\) .*/\1/p' "$home/stderr")"
    if [[ "$printed" != "$expected" ]]; then
        fail "$name: scripts/run printed the runtime folder '$printed', the programs use '$expected'"
        return
    fi
    if ! wait_until env XDG_RUNTIME_DIR="$printed" "$work/root/scripts/host-control" spaces >/dev/null 2>&1; then
        fail "$name: host-control with the printed folder does not reach the host: $(cat "$home/stderr")"
        return
    fi
    # And in the session's own environment, as in another terminal of the same session.
    env "${session[@]}" TMPDIR="$home/tmp" "$work/root/scripts/host-control" spaces >/dev/null 2>&1 ||
        fail "$name: host-control in the session's own environment does not reach the host"

    # Capture is armed and the reporter runs, holding its lock in the printed folder.
    local lock="$printed/com.harbrook.verrow/verrow-crash-reporter.lock"
    reporter_runs() { [[ -e "$lock" ]] && ! flock -n "$lock" true; }
    if ! wait_until reporter_runs; then
        fail "$name: no crash reporter holds its lock in $printed"
        return
    fi
    local verrow="" stat pid comm parent
    for stat in /proc/[0-9]*/stat; do
        read -r pid comm _ parent _ 2>/dev/null <"$stat" || continue
        if [[ "$parent" == "$run" && "$comm" == "(verrow)" ]]; then
            verrow="$pid"
        fi
    done
    if [[ -z "$verrow" ]] || ! kill -SEGV "$verrow"; then
        fail "$name: no verrow to crash"
        return
    fi

    local window=""
    review_window_shows() {
        window="$(DISPLAY="$display" timeout 10 xdotool search --onlyvisible --name '^Share Crash Report$' 2>/dev/null |
            head -n 1)"
        [[ -n "$window" ]]
    }
    if ! wait_until review_window_shows; then
        fail "$name: the run ended before the review window showed: $(cat "$home/stderr")"
        return
    fi
    grep -q "the display stays until the crash reporter has ended too" "$home/stderr" ||
        fail "$name: the run does not say it waits for the crash reporter"
    # Return presses "Email Support…": the window closes, the reporter ends, and so does the run.
    mailed() {
        DISPLAY="$display" timeout 10 xdotool windowfocus --sync "$window" key Return >/dev/null 2>&1
        [[ -e "$work/bin/mailed" ]]
    }
    wait_until mailed || fail "$name: Return in the review window did not reach the mail program"
    local status=0
    wait "$run" || status=$?
    run=""
    [[ "$status" == 139 ]] || fail "$name: the run ended with $status after verrow's crash, not 139"
}

cases=0
check() {
    local before=$failures
    runs_as_printed "$@"
    if [[ -n "$run" ]]; then
        kill -TERM "$run" 2>/dev/null
        wait "$run" 2>/dev/null
        run=""
    fi
    cases=$((cases + 1))
    ((failures == before)) && passed=$((passed + 1))
}

check "TMPDIR set and no XDG_RUNTIME_DIR" unset-with-tmpdir unset
check "XDG_RUNTIME_DIR anyone may write to" open 0777
check "XDG_RUNTIME_DIR anyone may write to, sticky" sticky 1777

echo "$passed passed, $((cases - passed)) failed"
((passed == cases))
