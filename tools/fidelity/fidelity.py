#!/usr/bin/python3
"""Scores how faithfully an Android VectorDrawable reproduces the SVG it came from.

  fidelity.py [check] INPUT.svg OUTPUT.xml [--size PX] [--diff PNG] [-v]
                    [--judge rsvg|vdpreview]
  fidelity.py batch --converter KESTRIN FOLDER [--jobs N] [--out DIR]
                    [--floor FILE] [--list] [--size PX]
                    [--judge rsvg|vdpreview|both] [--disagree N]

The SVG is rendered by rsvg-convert, and the VectorDrawable at the same pixel
size by one of two judges: rsvg (the drawable turned back into an SVG that
follows Android's drawing rules, rendered by rsvg-convert) or vdpreview
(Android Studio's own preview renderer, run on Java from the vd-tool package).
The score is the share of drawn pixels (alpha > 8 in either image) whose
premultiplied RGBA agree within a per-channel tolerance (default 32 of 255),
either pixel for pixel or as weighted 3x3 means, so that an edge moved by up
to a quarter of a pixel still agrees while a line moved by a pixel does not.

Verdicts:
  exact    score >= 0.999  visually the same; at most 1 drawn pixel in 1000 differs
  close    score >= 0.99   right shapes and colours; differences stay on edges
  poor     score >= 0.80   recognisable, but some part is visibly wrong
  bad      score <  0.80   a large part is missing, misplaced or miscoloured
  refused  Android would refuse the file (reasons are listed with a code)
  failed   no output, the converter exited non-zero or timed out, or the
           output is not well-formed XML
  skipped  rsvg-convert cannot render the original SVG, the drawable uses
           resource references that cannot be resolved here, or this tool
           tripped on the file (the reason says which)

Exit status of check: 0 exact/close, 1 poor/bad/refused/failed, 3 skipped.
Exit status of batch: 0, or 1 when --floor is given and the floor is not met,
or 3 when the vdpreview judge cannot run here (no Java or no vd-tool).
"""

import argparse
import concurrent.futures
import dataclasses
import functools
import io
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from lxml import etree
from PIL import Image

import vdpreview

ANDROID = "http://schemas.android.com/apk/res/android"
AAPT = "http://schemas.android.com/aapt"
SVG = "http://www.w3.org/2000/svg"

THRESHOLDS = (("exact", 0.999), ("close", 0.99), ("poor", 0.80))
VERDICTS = ("exact", "close", "poor", "bad", "refused", "failed", "skipped")
# rsvg draws the drawable through our own VD-to-SVG step; vdpreview through
# Android Studio's preview renderer, which shares no code with it.
JUDGES = ("rsvg", "vdpreview")
DEFAULT_SIZE = 200
DEFAULT_TOLERANCE = 32
DRAWN_ALPHA = 8
DEFAULT_TIMEOUT = 30.0


@dataclasses.dataclass
class Refusal:
    code: str
    message: str

    def __str__(self):
        return f"{self.code}: {self.message}"


@dataclasses.dataclass
class Result:
    verdict: str
    score: float | None = None
    reasons: list = dataclasses.field(default_factory=list)
    notes: list = dataclasses.field(default_factory=list)
    refusals: list = dataclasses.field(default_factory=list)

    def line(self, name):
        score = "-" if self.score is None else f"{self.score:.4f}"
        return f"{self.verdict} {score} {name}"


def verdict_for(score):
    for name, floor in THRESHOLDS:
        if score >= floor:
            return name
    return "bad"


# ---------------------------------------------------------------- values

C_SPACE = " \t\n\v\f\r"
_DECIMAL = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")


def _strtof(s, pos):
    """C strtof from s[pos]: (float32 value, end index, overflowed).

    Infinity, NaN and hex forms are left out: in path data their letters are
    commands Android rejects anyway, and a converter never needs them.
    """
    i = pos
    while i < len(s) and s[i] in C_SPACE:
        i += 1
    m = _DECIMAL.match(s, i)
    if not m:
        return 0.0, pos, False
    value = struct.unpack("f", struct.pack("f", float(m.group())))[0]
    return value, m.end(), math.isinf(value)


def is_reference(text):
    return text.strip().startswith(("@", "?"))


def parse_float(text):
    """Android's ResTable::stringToFloat for a plain float attribute, or None."""
    s = text.lstrip(C_SPACE)
    if not s or s[0] not in "0123456789.-+":
        return None
    value, end, overflow = _strtof(s, 0)
    if end == 0 or overflow or s[end:].strip(C_SPACE):
        return None
    return value


_UNITS_DP = {"dp": 1.0, "dip": 1.0, "px": 1.0, "sp": 1.0,
             "pt": 160 / 72, "in": 160.0, "mm": 160 / 25.4}


def parse_dimension(text):
    """A dimension such as '24dp' in dp (px counted as dp), or None."""
    m = re.fullmatch(r"[ \t\n\r]*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)"
                     r"(dp|dip|px|sp|pt|in|mm)[ \t\n\r]*", text)
    if not m:
        return None
    value = float(m.group(1))
    return value * _UNITS_DP[m.group(2)] if math.isfinite(value) else None


def parse_color(text):
    """#RGB, #ARGB, #RRGGBB or #AARRGGBB as (r, g, b, a) in 0..255, or None."""
    s = text.strip(C_SPACE)
    if not re.fullmatch(r"#(?:[0-9a-fA-F]{3,4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})", s):
        return None
    digits = s[1:]
    if len(digits) <= 4:
        digits = "".join(c * 2 for c in digits)
    if len(digits) == 6:
        digits = "ff" + digits
    a, r, g, b = (int(digits[i:i + 2], 16) for i in range(0, 8, 2))
    return r, g, b, a


# ------------------------------------------------------------- path data

_ARGS = {"z": 0, "m": 2, "l": 2, "t": 2, "h": 1, "v": 1,
         "s": 4, "q": 4, "c": 6, "a": 7}


def _is_command(c):
    # Android starts a new command at any ASCII letter except the exponent.
    return ("A" <= c <= "Z" or "a" <= c <= "z") and c not in "eE"


def _floats(s, start, end):
    """Numbers after the command at s[start], split the way Android's
    PathParser splits them: only ' ' and ',' separate, a '-' not after an
    exponent or a second '.' starts the next number, and each number is read
    with strtof, which ignores whatever trails the number."""
    out = []
    if s[start] in "zZ":
        return out, None
    pos = start + 1
    while pos < end:
        i, dot, exp, neg_or_dot = pos, False, False, False
        while i < end:
            c, prev_exp, exp = s[i], exp, False
            if c in " ,":
                break
            if c == "-" and i != pos and not prev_exp:
                neg_or_dot = True
                break
            if c == ".":
                if dot:
                    neg_or_dot = True
                    break
                dot = True
            elif c in "eE":
                exp = True
            i += 1
        if pos < i:
            value, stop, overflow = _strtof(s, pos)
            if overflow:
                return out, f"number out of float range at {pos}: {s[pos:i]!r}"
            if stop == pos:
                return out, f"no number at {pos}: {s[pos:i]!r}"
            out.append(value)
        pos = i if neg_or_dot else i + 1
    return out, None


def _compact_arc_flags(body):
    """True when an arc's numbers look like SVG's unseparated flags ('01')."""
    return re.search(r"(?:^|[ ,])[01]{2}", body) is not None


def parse_path_data(s):
    """Android's PathParser: ([(command, [floats])], None) or (None, reason)."""
    n = len(s)
    start = 0
    while start < n and s[start] in C_SPACE:
        start += 1
    if start == n:
        return None, "path data is empty"
    commands = []

    def add(start, end):
        verb = s[start]
        if verb.lower() not in _ARGS:
            if start == 0 or not s[:start].strip(C_SPACE):
                return f"starts with {verb!r}, not a command"
            return f"{verb!r} at {start} is not a path command"
        floats, err = _floats(s, start, end)
        if err:
            return err
        need = _ARGS[verb.lower()]
        if need and len(floats) % need:
            msg = (f"{verb!r} at {start} needs a multiple of {need} numbers, "
                   f"has {len(floats)}")
            if need == 7 and _compact_arc_flags(s[start + 1:end]):
                msg += " (arc flags need separators: Android reads '01' as one number)"
            return msg
        commands.append((verb, floats))
        return None

    end = start + 1
    while end < n:
        while end < n and not _is_command(s[end]):
            end += 1
        err = add(start, end)
        if err:
            return None, err
        start = end
        end += 1
    if end - start == 1 and start < n:
        err = add(start, end)
        if err:
            return None, err
    return commands, None


def _num(v):
    return f"{v:.9g}"


def path_to_svg(commands, note=lambda text: None):
    """SVG path data, all absolute, drawing what Android's path builder draws.

    Android keeps its own current point (cur) for absolute H/V, reflections
    and arcs, while Skia takes relative commands from the path's last point
    (last); the two only part after an arc Android drops, so both are tracked
    to place what follows such an arc where Android does.
    """
    out = []
    cur = [0.0, 0.0]
    ctrl = [0.0, 0.0]
    seg = [0.0, 0.0]
    last = [0.0, 0.0]
    started = False
    prev = "m"

    def emit(op, *pts):
        nonlocal started
        if op != "M" and not started:
            out.append("M0 0")
        started = True
        out.append(op + " ".join(_num(v) for v in pts))
        last[:] = pts[-2:]

    for verb, vals in commands:
        lv = verb.lower()
        if lv == "z":
            if started:
                out.append("Z")
            cur[:] = seg
            ctrl[:] = seg
            emit("M", *cur)
            prev = verb
            continue
        step = _ARGS[lv]
        for k in range(0, len(vals), step):
            v = vals[k:k + step]
            rel = verb.islower()
            lx, ly = last
            if lv == "m":
                if rel:
                    cur[0] += v[0]
                    cur[1] += v[1]
                    emit("L" if k else "M", lx + v[0], ly + v[1])
                else:
                    cur[:] = v
                    emit("L" if k else "M", *v)
                if not k:
                    seg[:] = cur
            elif lv in "lhv":
                dx, dy = (v[0], v[1]) if lv == "l" else ((v[0], 0) if lv == "h" else (0, v[0]))
                if rel:
                    emit("L", lx + dx, ly + dy)
                    cur[0] += dx
                    cur[1] += dy
                else:
                    x = v[0] if lv != "v" else cur[0]
                    y = v[1] if lv == "l" else (v[0] if lv == "v" else cur[1])
                    emit("L", x, y)
                    cur[:] = [x, y]
            elif lv in "cs":
                if lv == "c":
                    c1, rest = v[0:2], v[2:]
                    c1 = [lx + c1[0], ly + c1[1]] if rel else c1
                else:
                    reflect = prev in "cCsS"
                    if rel:
                        r = [cur[0] - ctrl[0], cur[1] - ctrl[1]] if reflect else [0, 0]
                        c1 = [lx + r[0], ly + r[1]]
                    else:
                        c1 = [2 * cur[0] - ctrl[0], 2 * cur[1] - ctrl[1]] if reflect else cur[:]
                    rest = v
                if rel:
                    c2 = [cur[0] + rest[0], cur[1] + rest[1]]
                    end = [cur[0] + rest[2], cur[1] + rest[3]]
                    emit("C", *c1, lx + rest[0], ly + rest[1], lx + rest[2], ly + rest[3])
                else:
                    c2, end = rest[0:2], rest[2:4]
                    emit("C", *c1, *c2, *end)
                ctrl[:] = c2
                cur[:] = end
            elif lv in "qt":
                if lv == "q":
                    c1, end = v[0:2], v[2:4]
                    if rel:
                        ctrl[:] = [cur[0] + c1[0], cur[1] + c1[1]]
                        emit("Q", lx + c1[0], ly + c1[1], lx + end[0], ly + end[1])
                    else:
                        ctrl[:] = c1
                        emit("Q", *c1, *end)
                else:
                    end = v
                    reflect = prev in "qQtT"
                    if rel:
                        r = [cur[0] - ctrl[0], cur[1] - ctrl[1]] if reflect else [0, 0]
                        ctrl[:] = [cur[0] + r[0], cur[1] + r[1]]
                        emit("Q", lx + r[0], ly + r[1], lx + end[0], ly + end[1])
                    else:
                        c1 = [2 * cur[0] - ctrl[0], 2 * cur[1] - ctrl[1]] if reflect else cur[:]
                        ctrl[:] = c1
                        emit("Q", *c1, *end)
                cur[:] = [cur[0] + end[0], cur[1] + end[1]] if rel else end
            else:  # arc
                end = [cur[0] + v[5], cur[1] + v[6]] if rel else v[5:7]
                if v[0] == 0 or v[1] == 0:
                    # Android divides by the radii: the arc comes out as NaN
                    # and no segment is added, where SVG draws a line.
                    note("arc with a zero radius: Android draws nothing for it")
                elif end != cur:
                    emit("A", abs(v[0]), abs(v[1]), v[2],
                         1 if v[3] else 0, 1 if v[4] else 0, *end)
                    if v[0] < 0 or v[1] < 0:
                        note("negative arc radius: drawn as its absolute value")
                cur[:] = end
                ctrl[:] = end
            prev = verb
        prev = verb
    return " ".join(out)


# ------------------------------------------------------- refusal checks

def _a(el, name):
    return el.get(f"{{{ANDROID}}}{name}")


def _local(el):
    """Tag name Android matches on: only un-namespaced elements count, except
    that gradients and their items are also found in the android namespace."""
    if not isinstance(el.tag, str):
        return None
    q = etree.QName(el)
    if q.namespace is None:
        return q.localname
    if q.namespace == ANDROID and q.localname in ("gradient", "item"):
        return q.localname
    return None


FLOAT_ATTRS = {
    "viewportWidth", "viewportHeight", "alpha",
    "rotation", "pivotX", "pivotY", "scaleX", "scaleY", "translateX", "translateY",
    "fillAlpha", "strokeAlpha", "strokeWidth", "strokeMiterLimit",
    "trimPathStart", "trimPathEnd", "trimPathOffset",
    "startX", "startY", "endX", "endY", "centerX", "centerY", "gradientRadius",
    "offset",
}
DIMENSION_ATTRS = {"width", "height"}
COLOR_ATTRS = {"fillColor", "strokeColor", "tint", "startColor", "centerColor",
               "endColor", "color"}
ENUM_ATTRS = {
    "fillType": ("nonZero", "evenOdd"),
    "strokeLineCap": ("butt", "round", "square"),
    "strokeLineJoin": ("miter", "round", "bevel"),
    "type": ("linear", "radial", "sweep"),
    "tileMode": ("disabled", "clamp", "repeat", "mirror"),
    "tintMode": ("src_over", "src_in", "src_atop", "multiply", "screen", "add"),
}


def _gradient_of(path, attr):
    """The <gradient> given to android:fillColor/strokeColor through <aapt:attr>."""
    for child in path:
        if not isinstance(child.tag, str) or child.tag != f"{{{AAPT}}}attr":
            continue
        prefix, _, local = (child.get("name") or "").rpartition(":")
        if local != attr or child.nsmap.get(prefix or None) != ANDROID:
            continue
        for g in child:
            if _local(g) == "gradient":
                return g
    return None


def _drawn_elements(root):
    """Elements VectorDrawable reads, in drawing order: groups, paths, clip-paths."""
    for el in root:
        tag = _local(el)
        if tag in ("group", "path", "clip-path"):
            yield el
            if tag == "group":
                yield from _drawn_elements(el)


def refusals(root):
    """Every reason Android would refuse to build or inflate this drawable."""
    out = []
    if _local(root) != "vector":
        name = etree.QName(root).localname if isinstance(root.tag, str) else "?"
        return [Refusal("not-vector", f"root element is <{name}>, not <vector>")]

    # aapt2 checks an android: attribute's value against its format wherever it is.
    for el in root.iter():
        if not isinstance(el.tag, str):
            continue
        where = f"<{etree.QName(el).localname}> line {el.sourceline}"
        for key, value in el.attrib.items():
            q = etree.QName(key)
            if q.namespace != ANDROID or is_reference(value):
                continue
            name = q.localname
            if name in FLOAT_ATTRS:
                v = parse_float(value)
                if v is None or not math.isfinite(v):
                    out.append(Refusal("bad-float", f"{where}: {name}={value!r} is not a number"))
            elif name in DIMENSION_ATTRS and _local(el) == "vector":
                if parse_dimension(value) is None:
                    out.append(Refusal("bad-dimension",
                                       f"{where}: {name}={value!r} is not a dimension like '24dp'"))
            elif name in COLOR_ATTRS:
                if parse_color(value) is None:
                    out.append(Refusal("bad-colour",
                                       f"{where}: {name}={value!r} is not #RGB, #ARGB, #RRGGBB or #AARRGGBB"))
            elif name in ENUM_ATTRS:
                if value.strip() not in ENUM_ATTRS[name]:
                    out.append(Refusal("bad-enum", f"{where}: {name}={value!r} is not one of "
                                                   + ", ".join(ENUM_ATTRS[name])))
            elif name == "pathData" and _local(el) in ("path", "clip-path"):
                _, err = parse_path_data(value)
                if err:
                    out.append(Refusal("bad-path", f"{where}: pathData {err}"))

    for name, code in (("width", "no-size"), ("height", "no-size"),
                       ("viewportWidth", "no-viewport"), ("viewportHeight", "no-viewport")):
        value = _a(root, name)
        if value is None:
            out.append(Refusal(code, f"<vector> has no android:{name}"))
        elif not is_reference(value):
            v = parse_dimension(value) if name in DIMENSION_ATTRS else parse_float(value)
            if v is not None and not v > 0:
                out.append(Refusal(code, f"<vector> android:{name}={value!r} is not > 0"))

    for el in _drawn_elements(root):
        if _local(el) != "path":
            continue
        for attr in ("fillColor", "strokeColor"):
            g = _gradient_of(el, attr)
            if g is not None:
                out.extend(_gradient_refusals(g))
    return out


def _gradient_refusals(g):
    out = []
    where = f"<gradient> line {g.sourceline}"
    kind = (_a(g, "type") or "linear").strip()
    radius = _a(g, "gradientRadius")
    if kind == "radial":
        r = None if radius is None or is_reference(radius) else parse_float(radius)
        if radius is None or (r is not None and not r > 0):
            out.append(Refusal("bad-gradient", f"{where}: radial gradient needs gradientRadius > 0"))
    items = [c for c in g if _local(c) == "item"]
    for item in items:
        if _a(item, "offset") is None or _a(item, "color") is None:
            out.append(Refusal("bad-gradient",
                               f"{where}: <item> line {item.sourceline} needs android:offset and android:color"))
    if len(items) == 1:
        out.append(Refusal("bad-gradient", f"{where}: a gradient needs at least two colours"))
    return out


# --------------------------------------------- drawable to SVG translation

class Unresolvable(Exception):
    """The drawable is valid for Android but cannot be drawn here."""


def _value(el, name, parse, default):
    text = _a(el, name)
    if text is None:
        return default
    if is_reference(text):
        if text.strip() == "@null" and parse is parse_color:
            return None
        raise Unresolvable(f"android:{name}={text!r} is a resource reference")
    return parse(text)


def vector_size(root):
    """(width, height) in dp."""
    return (_value(root, "width", parse_dimension, None),
            _value(root, "height", parse_dimension, None))


def _hex(rgba):
    return "#%02x%02x%02x" % rgba[:3]


def _stops(g):
    items = [c for c in g if _local(c) == "item"]
    if items:
        return [(_value(i, "offset", parse_float, 0.0),
                 _value(i, "color", parse_color, None) or (0, 0, 0, 0)) for i in items]
    colors = [_value(g, "startColor", parse_color, None) or (0, 0, 0, 0)]
    if _a(g, "centerColor") is not None:
        colors.append(_value(g, "centerColor", parse_color, None) or (0, 0, 0, 0))
    colors.append(_value(g, "endColor", parse_color, None) or (0, 0, 0, 0))
    return [(i / (len(colors) - 1), c) for i, c in enumerate(colors)]


class _Builder:
    def __init__(self, notes):
        self.notes = notes
        self.ids = 0

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)

    def new_id(self, prefix):
        self.ids += 1
        return f"{prefix}{self.ids}"

    def paint(self, path, attr, defs):
        """(SVG paint, opacity from the colour) for android:fillColor/strokeColor."""
        g = _gradient_of(path, attr)
        if g is None:
            color = _value(path, attr, parse_color, None)
            if color is None or color[3] == 0:
                return "none", 1.0
            return _hex(color), color[3] / 255
        stops = _stops(g)
        kind = (_a(g, "type") or "linear").strip()
        if kind == "sweep":
            self.note("sweep gradient drawn as the average of its colours")
            mean = [sum(c[i] for _, c in stops) / len(stops) for i in range(4)]
            return _hex(tuple(round(v) for v in mean)), mean[3] / 255
        gid = self.new_id("g")
        spread = {"repeat": "repeat", "mirror": "reflect"}.get(
            (_a(g, "tileMode") or "clamp").strip(), "pad")
        f = lambda n: _num(_value(g, n, parse_float, 0.0))
        if kind == "radial":
            el = etree.SubElement(defs, f"{{{SVG}}}radialGradient", id=gid,
                                  cx=f("centerX"), cy=f("centerY"), r=f("gradientRadius"))
        else:
            el = etree.SubElement(defs, f"{{{SVG}}}linearGradient", id=gid,
                                  x1=f("startX"), y1=f("startY"), x2=f("endX"), y2=f("endY"))
        el.set("gradientUnits", "userSpaceOnUse")
        el.set("spreadMethod", spread)
        for offset, color in stops:
            etree.SubElement(el, f"{{{SVG}}}stop", offset=_num(offset),
                             style=f"stop-color:{_hex(color)};stop-opacity:{_num(color[3] / 255)}")
        return f"url(#{gid})", 1.0

    def path_d(self, el):
        text = _a(el, "pathData")
        if text is None:
            return None
        if is_reference(text):
            raise Unresolvable(f"android:pathData={text!r} is a resource reference")
        commands, _ = parse_path_data(text)
        return path_to_svg(commands, self.note)

    def children(self, android_parent, svg_parent, defs):
        target = svg_parent
        for el in _drawn_children(android_parent, self):
            tag = _local(el)
            if tag == "group":
                g = etree.SubElement(target, f"{{{SVG}}}g")
                num = lambda n, d: _value(el, n, parse_float, d)
                tx, ty = num("translateX", 0.0), num("translateY", 0.0)
                px, py = num("pivotX", 0.0), num("pivotY", 0.0)
                # Android scales and rotates about the pivot, then translates.
                g.set("transform", f"translate({_num(tx + px)} {_num(ty + py)}) "
                                   f"rotate({_num(num('rotation', 0.0))}) "
                                   f"scale({_num(num('scaleX', 1.0))} {_num(num('scaleY', 1.0))}) "
                                   f"translate({_num(-px)} {_num(-py)})")
                self.children(el, g, defs)
            elif tag == "clip-path":
                # A clip-path narrows everything drawn after it in its group.
                cid = self.new_id("c")
                clip = etree.SubElement(defs, f"{{{SVG}}}clipPath", id=cid,
                                        clipPathUnits="userSpaceOnUse")
                d = self.path_d(el)
                etree.SubElement(clip, f"{{{SVG}}}path", d=d or "M0 0")
                target = etree.SubElement(target, f"{{{SVG}}}g", {"clip-path": f"url(#{cid})"})
            else:
                self.path(el, target, defs)

    def path(self, el, parent, defs):
        d = self.path_d(el)
        if not d:
            return
        num = lambda n, dflt: _value(el, n, parse_float, dflt)
        if (num("trimPathStart", 0.0), num("trimPathEnd", 1.0), num("trimPathOffset", 0.0)) != (0, 1, 0):
            self.note("trimPath* is not modelled: the whole path is drawn")
        fill, fill_alpha = self.paint(el, "fillColor", defs)
        stroke, stroke_alpha = self.paint(el, "strokeColor", defs)
        width = num("strokeWidth", 0.0)
        if stroke != "none" and not width > 0:
            self.note("strokeColor with strokeWidth 0: drawn as no stroke "
                      "(Skia may draw a hairline)")
            stroke = "none"
        clamp = lambda v: min(1.0, max(0.0, v))
        attrs = {
            "d": d,
            "fill": fill,
            "fill-opacity": _num(clamp(fill_alpha * num("fillAlpha", 1.0))),
            "fill-rule": "evenodd" if (_a(el, "fillType") or "").strip() == "evenOdd" else "nonzero",
            "stroke": stroke,
        }
        if stroke != "none":
            attrs.update({
                "stroke-width": _num(width),
                "stroke-opacity": _num(clamp(stroke_alpha * num("strokeAlpha", 1.0))),
                "stroke-linecap": (_a(el, "strokeLineCap") or "butt").strip(),
                "stroke-linejoin": (_a(el, "strokeLineJoin") or "miter").strip(),
                # Skia bevels every join below a limit of 1, as SVG does at 1.
                "stroke-miterlimit": _num(max(1.0, num("strokeMiterLimit", 4.0))),
            })
        etree.SubElement(parent, f"{{{SVG}}}path", attrs)


def _drawn_children(parent, builder):
    for el in parent:
        if _local(el) in ("group", "path", "clip-path"):
            yield el
        elif isinstance(el.tag, str) and el.tag != f"{{{AAPT}}}attr":
            builder.note(f"<{etree.QName(el).localname}> line {el.sourceline} is ignored, as Android does")


def vector_to_svg(root, width, height, notes):
    """An SVG document of width x height px drawing what Android draws."""
    b = _Builder(notes)
    vw = _value(root, "viewportWidth", parse_float, None)
    vh = _value(root, "viewportHeight", parse_float, None)
    svg = etree.Element(f"{{{SVG}}}svg", nsmap={None: SVG}, width=str(width), height=str(height),
                        viewBox=f"0 0 {_num(vw)} {_num(vh)}", preserveAspectRatio="none")
    defs = etree.SubElement(svg, f"{{{SVG}}}defs")
    top = etree.SubElement(svg, f"{{{SVG}}}g")
    alpha = _value(root, "alpha", parse_float, 1.0)
    if alpha != 1.0:
        top.set("opacity", _num(min(1.0, max(0.0, alpha))))
    if _a(root, "tint") is not None:
        b.note("android:tint is ignored")
    b.children(root, top, defs)
    return etree.tostring(svg)


# ------------------------------------------------------ render and score

class RenderError(Exception):
    pass


def render(source, width, height, timeout, keep_aspect=False):
    """RGBA pixels of an SVG file (Path) or document (bytes) from rsvg-convert."""
    cmd = ["rsvg-convert", "-f", "png", "-w", str(width), "-h", str(height)]
    if keep_aspect:
        cmd.append("-a")
    data = source if isinstance(source, bytes) else None
    if data is None:
        cmd.append(str(Path(source).resolve()))
    try:
        p = subprocess.run(cmd, input=data, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise RenderError(f"rsvg-convert took more than {timeout:g} s") from None
    if p.returncode != 0 or not p.stdout:
        msg = p.stderr.decode(errors="replace").strip().splitlines()
        raise RenderError(msg[-1] if msg else f"rsvg-convert exited {p.returncode}")
    with Image.open(io.BytesIO(p.stdout)) as img:
        return np.asarray(img.convert("RGBA"))


def fit(width, height, size):
    """Pixel size with the longer side `size` and the given aspect ratio."""
    if width >= height:
        return size, max(1, round(size * height / width))
    return max(1, round(size * width / height)), size


def _pad(img, h, w):
    out = np.zeros((h, w, 4), np.uint8)
    out[:img.shape[0], :img.shape[1]] = img
    return out


def compare(a, b, tolerance=DEFAULT_TOLERANCE):
    """(score, mismatch mask) of two RGBA images, padded to a common size.

    Channels are compared premultiplied: the difference a pixel makes over any
    background is bounded by its premultiplied differences, and a faint
    anti-aliased edge pixel does not count as a wrong colour just because its
    un-premultiplied colour is noise.

    A pixel agrees when it is within the tolerance of the other image's pixel,
    or when the two images' weighted 3x3 means around it are. Both images come
    from the same rasteriser, so the same geometry gives the same pixels; but
    an edge moved by a fraction of a pixel (rounded numbers, arcs written as
    curves) changes a whole row of edge pixels by more than any small
    tolerance, and would rank a faithful thin-line drawing as bad. The mean
    absorbs moves of up to about a quarter of a pixel, while a line one pixel
    off still fails, however thin.
    """
    h, w = max(a.shape[0], b.shape[0]), max(a.shape[1], b.shape[1])
    pa, pb = (_premultiply(_pad(x, h, w)) for x in (a, b))
    drawn = (pa[..., 3] > DRAWN_ALPHA) | (pb[..., 3] > DRAWN_ALPHA)
    same = (np.abs(pa - pb) <= tolerance).all(axis=-1)
    near = (np.abs(_mean3(pa) - _mean3(pb)) <= tolerance).all(axis=-1)
    agree = same | near
    n = int(drawn.sum())
    score = 1.0 if n == 0 else int((drawn & agree).sum()) / n
    return score, drawn & ~agree


def _mean3(x):
    """Weighted 3x3 mean (1 2 1 by 1 2 1): a one-pixel line keeps a peak in it."""
    h, w = x.shape[:2]
    padded = np.pad(x, ((1, 1), (1, 1), (0, 0)))
    weights = (1, 2, 1)
    return sum(weights[i] * weights[j] * padded[i:i + h, j:j + w]
               for i in range(3) for j in range(3)) / 16


def _premultiply(img):
    x = img.astype(np.int32)
    x[..., :3] = (x[..., :3] * x[..., 3:4] + 127) // 255
    return x


def write_diff(path, a, b, mismatch):
    """Original | drawable | mismatches (red) over white, side by side."""
    h, w = mismatch.shape
    panels = []
    for img in (_pad(a, h, w), _pad(b, h, w)):
        im = Image.new("RGBA", (w, h), "white")
        im.alpha_composite(Image.fromarray(img, "RGBA"))
        panels.append(im)
    m = np.full((h, w, 4), 255, np.uint8)
    m[mismatch] = (220, 0, 0, 255)
    panels.append(Image.fromarray(m, "RGBA"))
    sheet = Image.new("RGBA", (3 * w + 8, h), (128, 128, 128, 255))
    for i, p in enumerate(panels):
        sheet.paste(p, (i * (w + 4), 0))
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    sheet.convert("RGB").save(path)


# ------------------------------------------------------------------ check

def check(svg_path, xml_path, size=DEFAULT_SIZE, tolerance=DEFAULT_TOLERANCE,
          timeout=DEFAULT_TIMEOUT, converter_error=None, diff=None, judge="rsvg"):
    """The verdict for one SVG and the drawable made from it.

    converter_error says why the converter failed, when it did; diff is where
    to write a comparison picture of a scored pair; judge is one of JUDGES.
    """
    return check_judges(svg_path, xml_path, {judge: diff}, size, tolerance, timeout,
                        converter_error)[judge]


def check_judges(svg_path, xml_path, judges, size=DEFAULT_SIZE, tolerance=DEFAULT_TOLERANCE,
                 timeout=DEFAULT_TIMEOUT, converter_error=None):
    """{judge: Result} for judges given as {judge: diff path or None}.

    Everything up to drawing the drawable is shared, so judges only part on a
    score: the same files are failed, refused or skipped for all of them.
    """
    def every(result):
        return {name: result for name in judges}

    try:
        original = render(svg_path, size, size, timeout, keep_aspect=True)
        unrenderable = None
    except RenderError as e:
        original, unrenderable = None, f"original SVG cannot be rendered: {e}"

    if converter_error:
        if unrenderable:
            return every(Result("skipped", reasons=[unrenderable, converter_error]))
        return every(Result("failed", reasons=[converter_error]))
    if not Path(xml_path).is_file():
        return every(Result("failed", reasons=[f"no output file {xml_path}"]))
    try:
        parser = etree.XMLParser(resolve_entities=False, no_network=True)
        root = etree.parse(str(xml_path), parser).getroot()
    except etree.XMLSyntaxError as e:
        return every(Result("failed", reasons=[f"output is not well-formed XML: {e}"]))

    found = refusals(root)
    if found:
        return every(Result("refused", reasons=[str(r) for r in found], refusals=found))
    if unrenderable:
        return every(Result("skipped", reasons=[unrenderable]))

    notes, reasons = [], []
    try:
        w_dp, h_dp = vector_size(root)
        width, height = fit(w_dp, h_dp, size)
        # Also for vdpreview: it resolves no resource references either.
        document = vector_to_svg(root, width, height, notes)
    except Unresolvable as e:
        return every(Result("skipped", reasons=[str(e)], notes=notes))

    oh, ow = original.shape[:2]
    if (ow, oh) != (width, height):
        if abs(ow - width) <= 1 and abs(oh - height) <= 1:
            # Rounding only: stretch the original by under a pixel to match.
            try:
                original = render(svg_path, width, height, timeout)
            except RenderError as e:
                return every(Result("skipped",
                                    reasons=[f"original SVG cannot be rendered: {e}"]))
        else:
            reasons.append(f"aspect ratio differs: the SVG renders at {ow}x{oh}, "
                           f"the drawable at {width}x{height}")
    results = {}
    for judge, diff in judges.items():
        try:
            if judge == "rsvg":
                drawn = render(document, width, height, timeout)
            else:
                drawn = vdpreview.renderer().render(xml_path, width, height, timeout)
        except RenderError as e:
            results[judge] = Result("skipped", notes=notes,
                                    reasons=[f"translated drawable cannot be rendered: {e}"])
            continue
        except vdpreview.Unavailable as e:
            results[judge] = Result("skipped", reasons=[f"no vdpreview judge here: {e}"])
            continue
        except vdpreview.RenderError as e:
            results[judge] = Result("skipped", notes=notes,
                                    reasons=[f"VdPreview cannot draw the drawable: {e}"])
            continue
        score, mismatch = compare(original, drawn, tolerance)
        if diff is not None:
            write_diff(diff, original, drawn, mismatch)
        # The notes tell what our VD-to-SVG step approximated.
        results[judge] = Result(verdict_for(score), score, reasons=reasons,
                                notes=notes if judge == "rsvg" else [])
    return results


def _print_result(result, name, verbose=False, file=sys.stdout):
    print(result.line(name), file=file)
    for reason in result.reasons:
        print(f"    {reason}", file=file)
    if verbose:
        for note in result.notes:
            print(f"    note: {note}", file=file)


# ------------------------------------------------------------------ batch

def run_converter(converter, svg, xml, timeout):
    """None when the converter succeeded, else why not; plus its output."""
    try:
        p = subprocess.run([converter, str(svg), str(xml)], capture_output=True,
                           timeout=timeout, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired as e:
        log = (e.stdout or b"") + (e.stderr or b"")
        return f"converter took more than {timeout:g} s", log.decode(errors="replace")
    except OSError as e:
        return f"converter could not be run: {e}", ""
    log = (p.stdout + p.stderr).decode(errors="replace")
    if p.returncode != 0:
        lines = log.strip().splitlines()
        last = f": {lines[-1][:200]}" if lines else ""
        return f"converter exited {p.returncode}{last}", log
    return None, log


def read_floor(path):
    """(minimum exact-or-close count, refusal codes we do not control)."""
    floor, allowed = 0, set()
    for n, raw in enumerate(Path(path).read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        key, sep, value = (part.strip() for part in line.partition("="))
        if sep and key == "exact_or_close" and value.isdigit():
            floor = int(value)
        elif sep and key == "allow_refused" and value:
            allowed.update(v.strip() for v in value.split(",") if v.strip())
        else:
            raise ValueError(f"{path}:{n}: expected exact_or_close=N or allow_refused=CODE")
    return floor, allowed


def _diff_path(xml, judge):
    return xml.with_suffix(".png" if judge == "rsvg" else f".{judge}.png")


def _batch_one(folder, out, converter, keep, size, tolerance, timeout, judges, svg):
    rel = svg.relative_to(folder)
    xml = out / rel.with_suffix(".xml")
    xml.parent.mkdir(parents=True, exist_ok=True)
    # Files from an earlier run must not pass for this run's output.
    for stale in [xml, xml.with_suffix(".log")] + [_diff_path(xml, j) for j in JUDGES]:
        stale.unlink(missing_ok=True)
    error, log = run_converter(converter, svg, xml, timeout)
    if keep and log:
        xml.with_suffix(".log").write_text(log)
    diffs = {judge: _diff_path(xml, judge) if keep else None for judge in judges}
    try:
        results = check_judges(svg, xml, diffs, size, tolerance, timeout, error)
    except Exception as e:  # one odd file must not end the run; the floor still sees it
        results = {judge: Result("skipped", reasons=[f"fidelity.py error: {type(e).__name__}: {e}"])
                   for judge in judges}
    for judge, diff in diffs.items():
        if diff is not None and results[judge].verdict == "exact":
            diff.unlink(missing_ok=True)
    return rel.as_posix(), results


def _counts(results):
    counts = {v: 0 for v in VERDICTS}
    for result in results:
        counts[result.verdict] += 1
    return counts


def _print_disagreements(results, count):
    """The files the two judges score furthest apart: a misreading shared by
    Kestrin's writer and our VD-to-SVG step shows here, and so does one in the
    VD-to-SVG step alone."""
    rsvg, vd = JUDGES
    scored = [(abs(r[rsvg].score - r[vd].score), name, r) for name, r in results
              if r[rsvg].score is not None and r[vd].score is not None]
    scored.sort(key=lambda item: (-item[0], item[1]))
    print(f"judges disagree most on ({min(count, len(scored))} of {len(scored)} scored by both):")
    for gap, name, r in scored[:count]:
        print(f"  {gap:.4f}  {rsvg} {r[rsvg].verdict} {r[rsvg].score:.4f}  "
              f"{vd} {r[vd].verdict} {r[vd].score:.4f}  {name}")
    one = [(name, r) for name, r in results if (r[rsvg].score is None) != (r[vd].score is None)]
    if one:
        print(f"scored by one judge only: {len(one)}")
        for name, r in one:
            for judge in JUDGES:
                _print_result(r[judge], f"{name} ({judge})")


def batch(args):
    folder = Path(args.folder)
    if not folder.is_dir():
        sys.exit(f"fidelity: {folder} is not a folder")
    converter = str(Path(args.converter).resolve())
    if not os.access(converter, os.X_OK):
        sys.exit(f"fidelity: converter {args.converter} is not executable")
    judges = JUDGES if args.judge == "both" else (args.judge,)
    if args.floor and len(judges) > 1:
        sys.exit("fidelity: --floor holds for one judge; name it with --judge")
    floor = read_floor(args.floor) if args.floor else None
    if "vdpreview" in judges:
        try:
            # Compiled here once, before the jobs would race to do it.
            vdpreview.classpath()
        except vdpreview.Unavailable as e:
            print(f"fidelity: no vdpreview judge here: {e}")
            return 3
        except RuntimeError as e:
            sys.exit(f"fidelity: {e}")
    files = sorted((p for p in folder.rglob("*.svg") if p.is_file()),
                   key=lambda p: p.relative_to(folder).as_posix())

    tmp = None if args.out else tempfile.TemporaryDirectory(prefix="fidelity-")
    out = Path(args.out or tmp.name)

    started = time.monotonic()
    # Processes, not threads: the Python work per file would hold the GIL.
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        job = functools.partial(_batch_one, folder, out, converter, args.out is not None,
                                args.size, args.tolerance, args.timeout, judges)
        results = list(pool.map(job, files, chunksize=4))
    elapsed = time.monotonic() - started
    if tmp:
        tmp.cleanup()

    if args.list:
        for name, by_judge in results:
            for judge, result in by_judge.items():
                _print_result(result, name if len(judges) == 1 else f"{name} ({judge})",
                              args.verbose)
    print(f"{len(results)} files in {elapsed:.1f} s with {args.jobs} jobs, "
          f"judged by {' and '.join(judges)}")
    for judge in judges:
        counts = _counts(r[judge] for _, r in results)
        prefix = "" if len(judges) == 1 else f"{judge:<10} "
        print(prefix + "  ".join(f"{v} {counts[v]}" for v in VERDICTS))
    codes = {}
    for _, by_judge in results:
        for code in {r.code for r in by_judge[judges[0]].refusals}:
            codes[code] = codes.get(code, 0) + 1
    if codes:
        print("refused for: " + ", ".join(f"{c} {n}" for c, n in sorted(codes.items())))
    if len(judges) > 1:
        _print_disagreements(results, args.disagree)
    if floor is None:
        return 0

    judge = judges[0]
    minimum, allowed = floor
    counts = _counts(r[judge] for _, r in results)
    good = counts["exact"] + counts["close"]
    ours = [(name, r[judge]) for name, r in results
            if any(x.code not in allowed for x in r[judge].refusals)]
    ok = good >= minimum and not ours
    print(f"floor: exact or close {good}, floor {minimum}: "
          + ("ok" if good >= minimum else "BELOW THE FLOOR"))
    if ours:
        print(f"floor: refused for a reason under our control: {len(ours)}")
        for name, result in ours:
            _print_result(result, name)
    print("floor: " + ("passed" if ok else "FAILED"))
    return 0 if ok else 1


# ------------------------------------------------------------------- main

def _positive_int(text):
    v = int(text)
    if v < 1:
        raise argparse.ArgumentTypeError("must be at least 1")
    return v


def main(argv=None):
    argv = list(sys.argv[1:] if argv is None else argv)
    if argv and argv[0] not in ("check", "batch", "-h", "--help"):
        argv.insert(0, "check")
    parser = argparse.ArgumentParser(
        prog="fidelity.py", description=__doc__.split("\n\n")[0],
        epilog=__doc__.split("\n\n", 2)[2], formatter_class=argparse.RawDescriptionHelpFormatter)
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("--size", type=_positive_int, default=DEFAULT_SIZE,
                        help="pixels on the longer side (default %(default)s)")
    common.add_argument("--tolerance", type=int, default=DEFAULT_TOLERANCE,
                        help="per-channel difference still counted as agreeing, 0-255 "
                             "(default %(default)s)")
    common.add_argument("--timeout", type=float, default=DEFAULT_TIMEOUT,
                        help="seconds allowed for each converter or rsvg-convert run "
                             "(default %(default)s)")
    common.add_argument("-v", "--verbose", action="store_true",
                        help="also print notes on what was approximated")
    judge_help = ("what draws the drawable: rsvg, through our own VD-to-SVG step, or "
                  "vdpreview, Android Studio's preview renderer (default %(default)s)")
    sub = parser.add_subparsers(dest="command", required=True)
    epilog = parser.epilog
    c = sub.add_parser("check", parents=[common], help="score one SVG and its drawable",
                       epilog=epilog, formatter_class=argparse.RawDescriptionHelpFormatter)
    c.add_argument("svg")
    c.add_argument("xml")
    c.add_argument("--diff", metavar="PNG",
                   help="write original | drawable | mismatches side by side")
    c.add_argument("--judge", choices=JUDGES, default="rsvg", help=judge_help)
    b = sub.add_parser("batch", parents=[common], help="convert and score every *.svg in a folder",
                       epilog=epilog, formatter_class=argparse.RawDescriptionHelpFormatter)
    b.add_argument("folder")
    b.add_argument("--converter", required=True, help="path to Kestrin")
    b.add_argument("--jobs", type=_positive_int, default=os.cpu_count() or 2,
                   help="files checked at once (default: one per core, here %(default)s)")
    b.add_argument("--out", metavar="DIR",
                   help="keep outputs here: .xml, converter .log, and a .png "
                        "comparison for each file not exact")
    b.add_argument("--floor", metavar="FILE",
                   help="fail unless exact_or_close=N is met and nothing is refused "
                        "for a code not listed as allow_refused=CODE")
    b.add_argument("--list", action="store_true", help="print a line for every file")
    b.add_argument("--judge", choices=JUDGES + ("both",), default="rsvg",
                   help=judge_help + "; both scores every file twice and lists where "
                                     "the judges disagree")
    b.add_argument("--disagree", type=_positive_int, default=15, metavar="N",
                   help="with --judge both, how many disagreements to list "
                        "(default %(default)s)")
    args = parser.parse_args(argv)

    if args.command == "batch":
        try:
            return batch(args)
        except ValueError as e:
            sys.exit(f"fidelity: {e}")
    result = check(args.svg, args.xml, args.size, args.tolerance, args.timeout, diff=args.diff,
                   judge=args.judge)
    _print_result(result, args.svg, args.verbose)
    return {"exact": 0, "close": 0, "skipped": 3}.get(result.verdict, 1)


if __name__ == "__main__":
    sys.exit(main())
