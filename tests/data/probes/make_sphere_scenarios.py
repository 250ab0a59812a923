#!/usr/bin/env python3
"""Writes the floating-sphere scenario of the emulator.

The program clears tip 0 before the touches, so the emulator reports the
flange itself: each touch places the flange where the true tip would put its
ball centre on the sphere (sphere radius + ball radius from the centre), the
probe tilted off the surface normal and turned in the handle from touch to
touch. The old tip is on tip 0 at the start; the calibration has to find the
true one from the flange poses alone.
Run: python3 make_sphere_scenarios.py (writes beside itself).
"""
import math
import os

TRUE_TIP = (0.0123, -0.0345, 2.3456)
OLD_TIP = (0.0, 0.0, 2.0, 0.0004)
CENTRE = (14.0, 3.0, 2.0)
RADIUS = 0.5 + 0.125  # a one-inch sphere and a 0.25 in ball
START = 6.0           # the program is on line and the first pass open by then
STEP = 0.8            # seconds per touch
TOUCHES = 25


def rotation(a, b, c):
    """Rz(a) Rx(b) Rz(c), row-major, degrees."""
    ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
    cb, sb = math.cos(math.radians(b)), math.sin(math.radians(b))
    cc, sc = math.cos(math.radians(c)), math.sin(math.radians(c))
    return [[ca * cc - sa * cb * sc, -ca * sc - sa * cb * cc, sa * sb],
            [sa * cc + ca * cb * sc, -sa * sc + ca * cb * cc, -ca * sb],
            [sb * sc, sb * cc, cb]]


def touches():
    out = []
    for i in range(TOUCHES):
        polar = math.radians(10.0 + 80.0 * i / (TOUCHES - 1))
        azimuth = math.radians(137.5 * i)
        n = (math.sin(polar) * math.cos(azimuth), math.sin(polar) * math.sin(azimuth),
             math.cos(polar))
        tilt = math.radians(30.0 * math.sin(1.3 * i + 0.4))
        turn = math.radians(71.0 * i)
        axis = (math.cos(turn), math.sin(turn), 0.0)
        d0 = (-n[0], -n[1], -n[2])
        cross = (axis[1] * d0[2] - axis[2] * d0[1], axis[2] * d0[0] - axis[0] * d0[2],
                 axis[0] * d0[1] - axis[1] * d0[0])
        dot = sum(axis[k] * d0[k] for k in range(3))
        ct, st = math.cos(tilt), math.sin(tilt)
        d = [d0[k] * ct + cross[k] * st + axis[k] * dot * (1 - ct) for k in range(3)]
        b = math.degrees(math.acos(max(-1.0, min(1.0, d[2]))))
        a = math.degrees(math.atan2(d[0], -d[1]))
        c = math.fmod(37.0 * i, 360.0) - 180.0
        m = rotation(a, b, c)
        ball = [CENTRE[k] + RADIUS * n[k] for k in range(3)]
        flange = [ball[k] - sum(m[k][j] * TRUE_TIP[j] for j in range(3)) for k in range(3)]
        out.append((flange, (a, b, c)))
    return out


def write(name):
    lines = ["# Floating sphere: %d touches, the flange for the true tip %s" % (TOUCHES, TRUE_TIP),
             "at 0.0 tip 0 %.4f %.4f %.4f %.5f" % OLD_TIP]
    t = START
    for flange, ang in touches():
        lines.append("at %.2f pose %.6f %.6f %.6f %.4f %.4f %.4f" % ((t,) + tuple(flange) + ang))
        lines.append("at %.2f click front" % (t + 0.2))
        lines.append("at %.2f click back" % (t + 0.5))
        t += STEP
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "w") as f:
        f.write("\n".join(lines) + "\n")


write("floating_sphere.scn")
