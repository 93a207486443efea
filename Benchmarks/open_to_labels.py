#!/usr/bin/env python3
"""Measures what a person waits for when Mission Control opens: the time from the host's `open-mission-control`
request to the first `windows` answer that lists every desktop's label, over the running program's control socket
(one open connection), with real windows on an X display.

It starts verrow (Release) in a home of its own, on the simulated desktop of `--displays` displays with
`--desktops-per-display` desktops each, opens and closes Mission Control `--openings` times and prints:
- open-to-labels: median, minimum and maximum in milliseconds;
- the longest main-thread stretch after an opening: the slowest answer to a small request (`spaces`) sent back to
  back for a second after the labels showed, median and maximum over the openings;
- the program's resident memory after the first opening's close and after the last one's.

Needs DISPLAY (scripts/bench starts Xvfb when there is none)."""

import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

SOCKET_NAME = "verrow-desktop-host"


class Host:
    def __init__(self, path):
        self.connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.connection.settimeout(20)
        self.connection.connect(path)
        self.pending = b""

    def ask(self, command):
        self.connection.sendall(json.dumps({"command": command}).encode("utf-8") + b"\n")
        while b"\n" not in self.pending:
            chunk = self.connection.recv(1 << 20)
            if not chunk:
                raise ConnectionError("the host closed the connection")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        reply = json.loads(line)
        if not reply.get("ok"):
            raise RuntimeError(f"{command} refused: {reply}")
        return reply

    def close(self):
        self.connection.close()


def label_count(reply):
    count = 0
    for window in reply.get("windows", []):
        if window.get("host"):
            continue
        if any(widget.get("objectName") == "overlay-name" for widget in window.get("widgets", [])):
            count += 1
    return count


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.01)
    raise TimeoutError(f"timed out waiting for {what}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--verrow", required=True, help="the verrow executable")
    parser.add_argument("--displays", type=int, default=1)
    parser.add_argument("--desktops-per-display", type=int, default=4)
    parser.add_argument("--openings", type=int, default=25)
    parser.add_argument("--stretch-window", type=float, default=1.0,
                        help="seconds after the labels show during which the longest answer is sought")
    arguments = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("open_to_labels: needs an X display (DISPLAY)")

    desktops = arguments.displays * arguments.desktops_per_display
    home = tempfile.mkdtemp(prefix="verrow-open-to-labels-")
    environment = dict(os.environ)
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    environment.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
                       XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                       XDG_STATE_HOME=os.path.join(home, "state"), QT_QPA_PLATFORM="xcb")
    scenario_folder = os.path.join(home, "config", "verrow-desktop-host")
    os.makedirs(scenario_folder)
    with open(os.path.join(scenario_folder, "scenario.json"), "w", encoding="utf-8") as scenario:
        json.dump({"generate": {"displays": arguments.displays,
                                "desktopsPerDisplay": arguments.desktops_per_display}}, scenario)

    log = open(os.path.join(home, "verrow.log"), "wb")
    program = subprocess.Popen([arguments.verrow], env=environment, stdout=log, stderr=subprocess.STDOUT)
    host = None
    try:
        path = os.path.join(runtime, SOCKET_NAME)
        wait_for(lambda: os.path.exists(path) or program.poll() is not None, 30, "the control socket")
        if program.poll() is not None:
            raise RuntimeError(f"verrow ended with {program.returncode}")
        # The socket file can be there a moment before the host listens on it.
        for attempt in range(100):
            try:
                host = Host(path)
                break
            except ConnectionRefusedError:
                if attempt == 99 or program.poll() is not None:
                    raise
                time.sleep(0.1)
        # Let start-up settle: the first refresh and the menu-bar item.
        time.sleep(1.5)

        opening_ms = []
        stretch_ms = []
        resident = []
        for _ in range(arguments.openings):
            start = time.perf_counter()
            host.ask("open-mission-control")
            while label_count(host.ask("windows")) < desktops:
                if time.perf_counter() - start > 20:
                    raise TimeoutError("the labels did not all show within 20 s")
            shown = time.perf_counter()
            opening_ms.append((shown - start) * 1000)

            longest = 0.0
            while time.perf_counter() - shown < arguments.stretch_window:
                asked = time.perf_counter()
                host.ask("spaces")
                longest = max(longest, time.perf_counter() - asked)
            stretch_ms.append(longest * 1000)

            host.ask("close-mission-control")
            wait_for(lambda: label_count(host.ask("windows")) == 0, 20, "the labels to go")
            # The closed program's idle loop comes round every half second.
            time.sleep(0.6)
            resident.append(resident_kib(program.pid))

        def summary(values):
            return (f"median {statistics.median(values):7.2f} ms  min {min(values):7.2f} ms  "
                    f"max {max(values):7.2f} ms")

        name = f"{desktops} desktops on {arguments.displays} display{'s' if arguments.displays != 1 else ''}"
        print(f"== open-to-labels, {name}, {arguments.openings} openings")
        print(f"open to every label shown:        {summary(opening_ms)}")
        print(f"longest answer in {arguments.stretch_window:g} s after: {summary(stretch_ms)}")
        print(f"resident memory after closing: first {resident[0] / 1024:.1f} MiB, "
              f"middle {resident[len(resident) // 2] / 1024:.1f} MiB, last {resident[-1] / 1024:.1f} MiB")
        sys.stdout.flush()
    finally:
        if host:
            host.close()
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        log.close()
        if program.returncode not in (0, -15):
            print(f"verrow ended with {program.returncode}; its output is in {home}/verrow.log", file=sys.stderr)
        else:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
