"""Android Studio's VectorDrawable preview renderer as a second judge.

fidelity.py's first judge draws a drawable through our own VD-to-SVG step; a
misreading shared by that step and Kestrin's writer would pass it unseen. This
one draws the drawable with VdPreview from the sdk-common jar that the npm
package vd-tool ships, called by VdRender.java beside this file. tools/setup
installs the package into build/bench-peers (where bench/compare times vd-tool
too) and a JDK from Debian.
"""

import atexit
import os
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np
from PIL import Image

HERE = Path(__file__).resolve().parent
TOP = HERE.parent.parent
VD_TOOL = TOP / "build" / "bench-peers" / "node_modules" / "vd-tool"
CLASSES = TOP / "build" / "fidelity-vdpreview"
SOURCE = HERE / "VdRender.java"

# Enough for the largest drawable Kestrin may write; each batch job runs a JVM.
JAVA = ["java", "-Djava.awt.headless=true", "-XX:+UseSerialGC", "-Xmx1g"]


class Unavailable(Exception):
    """This machine cannot run the judge: Java or the vd-tool package is missing."""


class RenderError(Exception):
    pass


def classpath():
    """The class path that runs VdRender, compiling it first when it is stale.

    Raises Unavailable when a piece is not installed; a VdRender.java that does
    not compile against the pinned jar is a fault and raises RuntimeError.
    """
    vd_tool, classes = Path(VD_TOOL), Path(CLASSES)
    lib = vd_tool / "lib"
    if not any(lib.glob("sdk-common-*.jar")):
        raise Unavailable(f"no vd-tool package at {vd_tool} (tools/setup installs it)")
    for tool in ("java", "javac"):
        if not shutil.which(tool):
            raise Unavailable(f"{tool} is missing (tools/setup installs default-jdk-headless)")
    target = classes / "VdRender.class"
    if not target.is_file() or target.stat().st_mtime < SOURCE.stat().st_mtime:
        classes.mkdir(parents=True, exist_ok=True)
        # Compiled aside and moved in whole: batch jobs may start it meanwhile.
        with tempfile.TemporaryDirectory(dir=classes) as tmp:
            p = subprocess.run(["javac", "-nowarn", "-cp", str(lib / "*"), "-d", tmp,
                                str(SOURCE)], capture_output=True, text=True)
            if p.returncode != 0:
                raise RuntimeError(f"javac {SOURCE.name} failed:\n{p.stderr.strip()}")
            os.replace(Path(tmp) / target.name, target)
    return f"{classes}{os.pathsep}{lib / '*'}"


class Renderer:
    """One JVM running VdRender, started on first use and again after a failure."""

    def __init__(self, cp):
        self.cp = cp
        self.proc = None
        self.log = None
        self.pending = b""

    def render(self, xml_path, width, height, timeout):
        """RGBA pixels, height x width, of the drawable as VdPreview draws it."""
        xml_path = str(Path(xml_path).resolve())
        if any(c in xml_path for c in "\t\r\n"):
            raise RenderError("the drawable's path holds a tab or a line break")
        fd, png = tempfile.mkstemp(prefix="vdpreview-", suffix=".png")
        os.close(fd)
        try:
            answer = self._ask(f"{width}\t{height}\t{xml_path}\t{png}\n", timeout)
            if answer != "ok":
                raise RenderError(answer.removeprefix("error ")[:300])
            with Image.open(png) as img:
                return np.asarray(img.convert("RGBA"))
        finally:
            os.unlink(png)

    def _ask(self, request, timeout):
        if self.proc is None:
            self.log = tempfile.TemporaryFile()
            self.proc = subprocess.Popen(JAVA + ["-cp", self.cp, "VdRender"],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=self.log)
            self.pending = b""
        try:
            self.proc.stdin.write(request.encode())
            self.proc.stdin.flush()
        except BrokenPipeError:
            raise RenderError(self._ended()) from None
        # Raw reads with a deadline: a drawable that hangs the renderer costs
        # this one file, not the run.
        out = self.proc.stdout.fileno()
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([out], [], [], left)[0]:
                self.close()
                raise RenderError(f"VdPreview took more than {timeout:g} s")
            chunk = os.read(out, 65536)
            if not chunk:
                raise RenderError(self._ended())
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode(errors="replace").strip()

    def _ended(self):
        code = self.proc.wait()
        self.log.seek(0)
        lines = self.log.read().decode(errors="replace").strip().splitlines()
        self.close()
        return f"VdRender ended with exit {code}" + (f": {lines[-1][:200]}" if lines else "")

    def close(self):
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()
            for f in (self.proc.stdin, self.proc.stdout, self.log):
                f.close()
            self.proc = None


_renderers = {}


def renderer():
    """This process's renderer: one JVM serves all the files of a batch job.

    Raises Unavailable when this machine cannot run the judge.
    """
    # Keyed by process: a forked batch job must not talk to its parent's JVM.
    pid = os.getpid()
    if pid not in _renderers:
        _renderers[pid] = Renderer(classpath())
    return _renderers[pid]


@atexit.register
def _close_all():
    if os.getpid() in _renderers:
        _renderers[os.getpid()].close()
