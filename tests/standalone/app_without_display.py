#!/usr/bin/python3
"""Tessaro started where there is no graphical display (an ssh login, a headless machine) says
so on stderr and ends with exit code 1, without a crash and without touching the user's files."""

import os
import shutil
import subprocess
import sys
import tempfile

APP = os.path.abspath(sys.argv[1])
# Starting a sanitized build under a loaded machine is slow.
TIMEOUT = 120


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    work = tempfile.mkdtemp(prefix="tessaro-headless-")
    try:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        config = os.path.join(work, "config")
        os.mkdir(config)
        base = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        base.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config, ORBELANE_INSTANCE_FOLDER=runtime)
        for case, environment in (("DISPLAY unset", base), ("DISPLAY empty", dict(base, DISPLAY=""))):
            started = subprocess.run([APP], cwd=work, env=environment, capture_output=True, text=True,
                                     timeout=TIMEOUT)
            if started.returncode != 1:
                print(started.stderr[-3000:])
                fail("%s: ended with %d instead of 1" % (case, started.returncode))
            if "needs a graphical display" not in started.stderr:
                fail("%s: stderr does not say why: %r" % (case, started.stderr[-1000:]))
            if os.listdir(config):
                fail("%s: wrote settings: %s" % (case, os.listdir(config)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


main()
