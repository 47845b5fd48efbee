#!/usr/bin/python3
"""Tests for fidelity.py; run with `/usr/bin/python3 -m unittest` from this folder."""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

import numpy as np

import fidelity
import vdpreview

HERE = Path(__file__).resolve().parent
DATA = HERE / "testdata"
TOOL = HERE / "fidelity.py"

VECTOR = """<vector xmlns:android="http://schemas.android.com/apk/res/android"
    xmlns:aapt="http://schemas.android.com/aapt"
    android:width="24dp" android:height="24dp"
    android:viewportWidth="24" android:viewportHeight="24">{}</vector>"""

EMPTY_SVG = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" '
             'viewBox="0 0 24 24"/>')


def _vdpreview_missing():
    try:
        vdpreview.classpath()
        return None
    except vdpreview.Unavailable as e:
        return f"no vdpreview judge here: {e}"


VDPREVIEW_MISSING = _vdpreview_missing()


class TempDir(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="fidelity-test-")
        self.tmp = Path(self._tmp.name)
        self.addCleanup(self._tmp.cleanup)

    def write(self, name, text):
        path = self.tmp / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def check(self, svg, xml_text):
        """Result of checking an SVG (path or text) against drawable text."""
        if not isinstance(svg, Path):
            svg = self.write("in.svg", svg)
        return fidelity.check(svg, self.write("out.xml", xml_text))


class PathDataTest(unittest.TestCase):
    """What Android's PathParser accepts, and how it splits numbers."""

    def test_accepted(self):
        for data, commands in [
            ("M0 0L10 10z", [("M", [0, 0]), ("L", [10, 10]), ("z", [])]),
            # A '-' or a second '.' starts the next number.
            ("m1-2.5.5 3", [("m", [1, -2.5, 0.5, 3])]),
            ("M1e2,2E-1", [("M", [100, 0.2])]),
            # Numbers after Z are skipped, not counted.
            ("M0 0Z 5 5", [("M", [0, 0]), ("Z", [])]),
            # A command may stand without numbers; an exponent without digits is dropped.
            ("M L1 2e", [("M", []), ("L", [1, 2])]),
            ("  M1 1a2 2 0 1 0 3 3", [("M", [1, 1]), ("a", [2, 2, 0, 1, 0, 3, 3])]),
        ]:
            with self.subTest(data):
                got, err = fidelity.parse_path_data(data)
                self.assertIsNone(err)
                self.assertEqual([(v, [round(x, 6) for x in f]) for v, f in got], commands)

    def test_refused(self):
        for data, reason in [
            ("", "empty"),
            ("   ", "empty"),
            ("10 10 L 20 20", "starts with '1'"),
            ("M0 0 LNaN 1", "'N' at 6 is not a path command"),
            ("M0 0 L Infinity 1", "'I'"),
            ("M0 0 x1 2", "'x'"),
            ("M0 0 L - 1", "no number"),
            ("M0 0 L 1e39 0", "out of float range"),
            ("M1 2 3", "multiple of 2"),
            ("M0 0 c1 2 3 4 5", "multiple of 6"),
            # SVG would read the flags as 0 and 0; Android reads one number 0.
            ("M0 0 a1 1 0 00 1 1", "arc flags need separators"),
        ]:
            with self.subTest(data):
                got, err = fidelity.parse_path_data(data)
                self.assertIsNone(got)
                self.assertIn(reason, err)


class PathTranslationTest(unittest.TestCase):
    """Android path semantics written out as absolute SVG path data."""

    def test_translation(self):
        for data, svg in [
            ("m1 1 2 0 0 2", "M1 1 L3 1 L3 3"),
            # Relative commands after Z start from the closed subpath's start.
            ("M5 5l2 0l0 2zl1 1", "M5 5 L7 5 L7 7 Z M5 5 L6 6"),
            # S and T reflect only the control point of a curve of their kind.
            ("M0 0C0 1 2 1 2 0S4 -1 4 0", "M0 0 C0 1 2 1 2 0 C2 -1 4 -1 4 0"),
            ("M0 0L2 0S4 -1 4 0", "M0 0 L2 0 C2 0 4 -1 4 0"),
            ("M0 0Q1 1 2 0T4 0", "M0 0 Q1 1 2 0 Q3 -1 4 0"),
            ("H3V4h-1v-1", "M0 0 L3 0 L3 4 L2 4 L2 3"),
            # Android draws nothing for an arc with a zero radius and keeps
            # drawing from where the path was.
            ("M0 0a0 5 0 0 1 4 4l1 0", "M0 0 L1 0"),
        ]:
            with self.subTest(data):
                commands, err = fidelity.parse_path_data(data)
                self.assertIsNone(err)
                self.assertEqual(fidelity.path_to_svg(commands), svg)


class RefusalTest(unittest.TestCase):
    """Output Android would refuse, each with the code the floor file can name."""

    @staticmethod
    def codes(xml_text):
        from lxml import etree
        return sorted({r.code for r in fidelity.refusals(etree.fromstring(xml_text))})

    def test_refused(self):
        path = '<path android:fillColor="{}" android:pathData="M0 0h4v4z"/>'
        fill = ('<path android:pathData="M0 0h4v4z"><aapt:attr name="android:fillColor">'
                '{}</aapt:attr></path>')
        for body, code in [
            (path.format("red"), "bad-colour"),
            (path.format("currentColor"), "bad-colour"),
            (path.format("rgb(1,2,3)"), "bad-colour"),
            (path.format("#12345"), "bad-colour"),
            ('<path android:fillColor="#fff" android:pathData="M0 0 LNaN 1"/>', "bad-path"),
            ('<path android:fillColor="#fff" android:pathData="10 10 L 20 20"/>', "bad-path"),
            ('<clip-path android:pathData="M0 0 L 1"/>', "bad-path"),
            ('<path android:strokeWidth="1px" android:pathData="M0 0h4"/>', "bad-float"),
            ('<group android:rotation="NaN"/>', "bad-float"),
            ('<path android:fillType="evenodd" android:pathData="M0 0h4"/>', "bad-enum"),
            (fill.format('<gradient android:type="radial" android:startColor="#f00"/>'),
             "bad-gradient"),
            (fill.format('<gradient android:type="radial" android:gradientRadius="0"/>'),
             "bad-gradient"),
            (fill.format('<gradient><item android:offset="0"/>'
                         '<item android:offset="1" android:color="#000"/></gradient>'),
             "bad-gradient"),
            (fill.format('<gradient><item android:offset="0" android:color="#f00"/></gradient>'),
             "bad-gradient"),
            (fill.format('<gradient android:startColor="blue"/>'), "bad-colour"),
        ]:
            with self.subTest(body):
                self.assertEqual(self.codes(VECTOR.format(body)), [code])

    def test_root(self):
        ns = 'xmlns:android="http://schemas.android.com/apk/res/android"'
        for xml_text, codes in [
            (f'<selector {ns}/>', ["not-vector"]),
            (f'<vector {ns} android:width="24dp" android:height="24dp"/>', ["no-viewport"]),
            (f'<vector {ns} android:width="24dp" android:height="0dp" '
             'android:viewportWidth="24" android:viewportHeight="24"/>', ["no-size"]),
            (f'<vector {ns} android:width="24" android:height="24dp" '
             'android:viewportWidth="24" android:viewportHeight="-1"/>',
             ["bad-dimension", "no-viewport"]),
        ]:
            with self.subTest(xml_text):
                self.assertEqual(self.codes(xml_text), codes)

    def test_accepted(self):
        for body in [
            '<path android:fillColor="#8fff" android:strokeColor="#80FF0000" '
            'android:strokeWidth=" 1.5 " android:pathData="M0 0h4"/>',
            '<path android:fillColor="@color/brand" android:pathData="M0 0h4"/>',
            '<path android:fillColor="?attr/colorControlNormal" android:pathData="M0 0h4"/>',
            '<group android:translateX="-1e1" android:scaleX="+.5"/>',
        ]:
            with self.subTest(body):
                self.assertEqual(self.codes(VECTOR.format(body)), [])


class CompareTest(unittest.TestCase):
    def image(self, drawn):
        img = np.zeros((20, 20, 4), np.uint8)
        for (y, x), rgba in drawn.items():
            img[y, x] = rgba
        return img

    def test_nothing_drawn_scores_one(self):
        blank = np.zeros((20, 20, 4), np.uint8)
        self.assertEqual(fidelity.compare(blank, blank)[0], 1.0)

    def test_faint_pixels_compare_premultiplied(self):
        # Un-premultiplied these are red and blue; over any background they
        # differ by under 1%.
        a = self.image({(5, 5): (255, 0, 0, 12)})
        b = self.image({(5, 5): (0, 0, 255, 12)})
        self.assertEqual(fidelity.compare(a, b)[0], 1.0)

    def test_line_moved_by_a_fraction_agrees_by_a_pixel_fails(self):
        line = {(y, 10): (0, 0, 0, 255) for y in range(20)}
        quarter = {**{(y, 10): (0, 0, 0, 191) for y in range(20)},
                   **{(y, 11): (0, 0, 0, 64) for y in range(20)}}
        moved = {(y, 11): (0, 0, 0, 255) for y in range(20)}
        self.assertEqual(fidelity.compare(self.image(line), self.image(quarter))[0], 1.0)
        self.assertLess(fidelity.compare(self.image(line), self.image(moved))[0], 0.5)


class CheckTest(TempDir):
    """The tool tells faithful conversions from broken ones."""

    def test_faithful_pairs_are_exact(self):
        for name in ("exact", "group", "gradient", "evenodd", "clip", "wide"):
            with self.subTest(name):
                result = fidelity.check(DATA / f"{name}.svg", DATA / f"{name}.xml")
                self.assertEqual((result.verdict, result.score), ("exact", 1.0), result)

    def test_rounding_of_the_pixel_size_is_not_a_difference(self):
        # rsvg-convert rounds 200 x 33.45 up to 34 rows, the drawable to 33.
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="33.45">'
               '<rect width="200" height="33.45" fill="#123456"/></svg>')
        xml_text = VECTOR.format('<path android:fillColor="#123456" '
                                 'android:pathData="M0 0h200v33.45H0z"/>')
        for old, new in [('"24dp"', '"200dp"'), ('"24dp"', '"33.45dp"'),
                         ('"24"', '"200"'), ('"24"', '"33.45"')]:
            xml_text = xml_text.replace(old, new, 1)
        self.assertEqual(self.check(svg, xml_text).verdict, "exact")

    def test_broken_conversions_score_low(self):
        for name, old, new, verdicts in [
            ("exact", '"#3366cc"', '"#cc6633"', {"bad"}),
            ("exact", "M4,12a8", "M6,12a8", {"bad", "poor"}),
            ("evenodd", 'android:fillType="evenOdd"', "", {"bad"}),
            ("gradient", 'android:tileMode="mirror"', "", {"bad", "poor"}),
            ("gradient", 'android:startX="2"', 'android:startX="22"', {"bad"}),
            ("clip", '<clip-path android:pathData="M0 12h24v12H0z"/>', "", {"bad", "poor"}),
            ("wide", 'android:width="48dp"', 'android:width="24dp"', {"bad"}),
        ]:
            with self.subTest(f"{name}: {old} -> {new}"):
                xml_text = (DATA / f"{name}.xml").read_text()
                self.assertIn(old, xml_text)
                result = self.check(DATA / f"{name}.svg", xml_text.replace(old, new))
                self.assertIn(result.verdict, verdicts, result)
        self.assertEqual(result.reasons, ["aspect ratio differs: the SVG renders at 200x100, "
                                          "the drawable at 200x200"])

    def test_group_transform_follows_android_order(self):
        xml_text = (DATA / "group.xml").read_text()
        right = 'x="11" y="4" width="2" height="8"'
        for rect, verdict in [
            (right, "exact"),
            # rotation before scaling
            ('x="10" y="6" width="4" height="4"', "bad"),
            # translation without the pivot added back
            ('x="9" y="3" width="2" height="8"', "bad"),
        ]:
            with self.subTest(rect):
                svg = (DATA / "group.svg").read_text().replace(right, rect)
                self.assertEqual(self.check(svg, xml_text).verdict, verdict)

    def test_what_a_path_draws_by_default(self):
        # Against an empty SVG: only a fill colour, or a stroke colour with a
        # width, draws anything.
        for attrs, verdict in [
            ("", "exact"),
            ('android:strokeColor="#000"', "exact"),
            ('android:fillColor="#000"', "bad"),
            ('android:strokeColor="#000" android:strokeWidth="2"', "bad"),
        ]:
            with self.subTest(attrs):
                body = f'<path {attrs} android:pathData="M4 4h16v16H4z"/>'
                self.assertEqual(self.check(EMPTY_SVG, VECTOR.format(body)).verdict, verdict)

    def test_refused_failed_skipped(self):
        good = (DATA / "exact.xml").read_text()
        for name, svg, xml_text, verdict, reason in [
            ("colour", DATA / "exact.svg", good.replace('"#3366cc"', '"red"'),
             "refused", "bad-colour: <path> line 5: fillColor='red' is not #RGB"),
            ("path", DATA / "exact.svg", good.replace("M2 2 L22", "M2 2 LNaN"),
             "refused", "bad-path"),
            ("malformed", DATA / "exact.svg", good[:-10], "failed", "not well-formed"),
            ("unbound prefix", DATA / "exact.svg", good.replace("xmlns:android", "xmlns:a"),
             "failed", "not well-formed"),
            ("unrenderable", "<svg", good, "skipped", "cannot be rendered"),
            ("reference", DATA / "exact.svg",
             good.replace('android:width="24dp"', 'android:width="@dimen/icon"'),
             "skipped", "resource reference"),
        ]:
            with self.subTest(name):
                result = self.check(svg, xml_text)
                self.assertEqual(result.verdict, verdict, result)
                self.assertTrue(any(reason in r for r in result.reasons), result.reasons)
        result = fidelity.check(DATA / "exact.svg", self.tmp / "missing.xml")
        self.assertEqual(result.verdict, "failed")

    def test_command_line(self):
        for args, code, start in [
            ([DATA / "exact.svg", DATA / "exact.xml"], 0, "exact 1.0000 "),
            (["check", DATA / "exact.svg", DATA / "group.xml"], 1, "bad "),
            ([DATA / "exact.svg", self.tmp / "missing.xml"], 1, "failed - "),
        ]:
            with self.subTest(args):
                p = subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)
                self.assertEqual(p.returncode, code, p.stderr)
                self.assertTrue(p.stdout.startswith(start), p.stdout)


FAKE_CONVERTER = f"""\
#!{sys.executable}
# Stands in for Kestrin: what it writes depends on the input's name.
import sys
from pathlib import Path
src, dst = Path(sys.argv[1]), Path(sys.argv[2])
name = src.stem
print("converting", src)
if name in ("crash", "unrenderable"):
    print("cannot convert", file=sys.stderr)
    sys.exit(255)
if name == "silent":
    sys.exit(0)
text = Path({str(DATA / "exact.xml")!r}).read_text()
if name == "wrong":
    text = text.replace("#3366cc", "#cc6633")
if name == "refused":
    text = text.replace('"#3366cc"', '"red"')
if name == "broken":
    text = text[:60]
dst.write_text(text)
"""


class BatchTest(TempDir):
    def setUp(self):
        super().setUp()
        self.converter = self.write("fake-kestrin", FAKE_CONVERTER)
        self.converter.chmod(0o755)
        self.corpus = self.tmp / "corpus"
        svg = (DATA / "exact.svg").read_text()
        for name in ("good", "sub/wrong", "crash", "silent", "refused", "broken"):
            self.write(f"corpus/{name}.svg", svg)
        self.write("corpus/sub/unrenderable.svg", "<svg")
        self.write("corpus/notes.txt", "not an svg")

    def batch(self, *args):
        return subprocess.run([sys.executable, TOOL, "batch", "--converter", self.converter,
                               self.corpus, "--jobs", "3", *args],
                              capture_output=True, text=True)

    def test_counts_and_listing(self):
        out = self.tmp / "out"
        # A stale output must not pass for what a silent converter wrote.
        out.mkdir()
        shutil.copy(DATA / "exact.xml", out / "silent.xml")
        p = self.batch("--list", "--out", out)
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.splitlines()
        self.assertIn("exact 1  close 0  poor 0  bad 1  refused 1  failed 3  skipped 1", lines)
        self.assertIn("refused for: bad-colour 1", lines)
        listed = [line.split()[2] for line in lines if line.split()[:1] and
                  line.split()[0] in fidelity.VERDICTS and len(line.split()) == 3]
        self.assertEqual(listed, ["broken.svg", "crash.svg", "good.svg", "refused.svg",
                                  "silent.svg", "sub/unrenderable.svg", "sub/wrong.svg"])
        self.assertIn("failed - crash.svg", lines)
        self.assertIn("    converter exited 255: cannot convert", lines)
        self.assertTrue((out / "good.xml").is_file())
        self.assertTrue((out / "sub/wrong.png").is_file())
        self.assertFalse((out / "good.png").exists())

    @unittest.skipIf(VDPREVIEW_MISSING, VDPREVIEW_MISSING)
    def test_both_judges(self):
        p = self.batch("--judge", "both", "--list")
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.splitlines()
        for judge in fidelity.JUDGES:
            with self.subTest(judge):
                counts = next(line for line in lines if line.startswith(judge + " "))
                self.assertIn("exact 1  close 0  poor 0  bad 1  refused 1  failed 3  skipped 1",
                              counts)
                wrong = next(line for line in lines if line.endswith(f"sub/wrong.svg ({judge})"))
                self.assertTrue(wrong.startswith("bad "), wrong)
        self.assertIn("judges disagree most on (2 of 2 scored by both):", lines)
        p = self.batch("--judge", "both", "--floor", self.write("floor.txt", "exact_or_close=1"))
        self.assertNotEqual(p.returncode, 0)
        self.assertIn("--floor holds for one judge", p.stderr)

    def test_floor(self):
        for floor, code, says in [
            ("exact_or_close=1\nallow_refused=bad-colour\n", 0, "floor: passed"),
            ("# comment\nexact_or_close = 2  # too many\nallow_refused=bad-colour", 1,
             "BELOW THE FLOOR"),
            ("exact_or_close=1\n", 1, "refused for a reason under our control: 1"),
            ("exact_or_close=lots\n", 1, "expected exact_or_close=N"),
        ]:
            with self.subTest(floor):
                p = self.batch("--floor", self.write("floor.txt", floor))
                self.assertEqual(p.returncode, code, p.stdout + p.stderr)
                self.assertIn(says, p.stdout + p.stderr)


@unittest.skipIf(VDPREVIEW_MISSING, VDPREVIEW_MISSING)
class VdPreviewTest(TempDir):
    """The second judge: Android Studio's preview renderer run by VdRender.java."""

    def render(self, xml_path, width=200, height=200, timeout=30):
        return vdpreview.renderer().render(xml_path, width, height, timeout)

    def test_faithful_pairs_are_exact_broken_ones_are_not(self):
        for name in ("exact", "group", "evenodd", "clip", "wide"):
            with self.subTest(name):
                result = fidelity.check(DATA / f"{name}.svg", DATA / f"{name}.xml",
                                        judge="vdpreview")
                self.assertEqual((result.verdict, result.score), ("exact", 1.0), result)
        for name, old, new in [
            ("exact", '"#3366cc"', '"#cc6633"'),
            ("evenodd", 'android:fillType="evenOdd"', ""),
            ("group", 'android:rotation="90"', 'android:rotation="0"'),
        ]:
            with self.subTest(f"{name}: {old} -> {new}"):
                xml_text = (DATA / f"{name}.xml").read_text()
                self.assertIn(old, xml_text)
                result = fidelity.check(DATA / f"{name}.svg",
                                        self.write("out.xml", xml_text.replace(old, new)),
                                        judge="vdpreview")
                self.assertEqual(result.verdict, "bad", result)

    def test_picture_size_and_colours(self):
        # The drawable's own size and aspect ratio give way to the one asked for.
        for width, height in [(200, 100), (200, 33), (7, 200), (1, 1)]:
            with self.subTest(f"{width}x{height}"):
                self.assertEqual(self.render(DATA / "wide.xml", width, height).shape,
                                 (height, width, 4))
        img = self.render(DATA / "exact.xml")
        self.assertEqual(img[100, 100].tolist(), [0x33, 0x66, 0xcc, 255])
        self.assertEqual(img[0, 199].tolist()[3], 0)
        # Averaged down premultiplied: a pixel half covered by a translucent
        # red stays red, only fainter.
        half = self.write("half.xml", VECTOR.format(
            '<path android:fillColor="#80ff0000" android:pathData="M0 0h12v24H0z"/>'))
        img = self.render(half, 23, 23)
        self.assertEqual(img[12, 5].tolist(), [255, 0, 0, 128])
        self.assertEqual(img[12, 11, :3].tolist(), [255, 0, 0])
        self.assertTrue(40 < img[12, 11, 3] < 90, img[12, 11])
        self.assertEqual(img[12, 12].tolist()[3], 0)

    def test_a_bad_file_costs_only_itself(self):
        renderer = vdpreview.renderer()
        for name, text, says in [
            ("malformed.xml", "<vector", "SAXParseException"),
            ("doctype.xml", '<!DOCTYPE vector [<!ENTITY e "x">]>' + VECTOR.format(""),
             "DOCTYPE"),
            ("not-vector.xml", "<selector/>", ""),
        ]:
            with self.subTest(name):
                with self.assertRaises(vdpreview.RenderError) as caught:
                    self.render(self.write(name, text))
                self.assertIn(says, str(caught.exception))
        with self.assertRaises(vdpreview.RenderError):
            self.render(self.tmp / "missing.xml")
        jvm = renderer.proc.pid
        self.assertEqual(self.render(DATA / "group.xml").shape, (200, 200, 4))
        self.assertEqual(renderer.proc.pid, jvm)

    def test_a_renderer_past_its_time_is_replaced(self):
        renderer = vdpreview.Renderer(vdpreview.classpath())
        self.addCleanup(renderer.close)
        with self.assertRaisesRegex(vdpreview.RenderError, "took more than"):
            renderer.render(DATA / "exact.xml", 200, 200, timeout=0.001)
        self.assertIsNone(renderer.proc)
        self.assertEqual(renderer.render(DATA / "exact.xml", 200, 200, 30).shape, (200, 200, 4))

    def test_an_edited_renderer_is_compiled_again(self):
        with mock.patch.object(vdpreview, "CLASSES", self.tmp / "classes"):
            compiled = self.tmp / "classes" / "VdRender.class"
            vdpreview.classpath()
            old = vdpreview.SOURCE.stat().st_mtime - 60
            os.utime(compiled, (old, old))
            vdpreview.classpath()
            self.assertGreater(compiled.stat().st_mtime, old)


class VdPreviewMissingTest(TempDir):
    """Without Java or vd-tool the judge skips; it never fails a run."""

    def test_skips(self):
        with mock.patch.object(vdpreview, "VD_TOOL", self.tmp / "no-vd-tool"):
            with self.assertRaisesRegex(vdpreview.Unavailable, "tools/setup installs it"):
                vdpreview.classpath()
            self.write("corpus/a.svg", (DATA / "exact.svg").read_text())
            converter = self.write("kestrin", "#!/bin/sh\n")
            converter.chmod(0o755)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                code = fidelity.main(["batch", "--converter", str(converter),
                                      str(self.tmp / "corpus"), "--judge", "vdpreview"])
            self.assertEqual(code, 3)
            self.assertIn("no vdpreview judge here", out.getvalue())
            with mock.patch.dict(vdpreview._renderers, clear=True):
                result = fidelity.check(DATA / "exact.svg", DATA / "exact.xml",
                                        judge="vdpreview")
            self.assertEqual(result.verdict, "skipped")
            self.assertIn("no vdpreview judge here", result.reasons[0])


if __name__ == "__main__":
    unittest.main()
