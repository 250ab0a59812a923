#!/usr/bin/env python3
"""Writes the sphere-to-sphere scenarios of the emulator.

A bar with two one-inch spheres 10 in (254 mm) apart between centres, in two
places. Each hit is a probe-centre position (0.25 in ball) on the sphere,
moved by noise (inches, one sigma); the last hit of a sphere is the
compensation hit, off the sphere. After the second sphere of a pair, a BACK
press keeps the pair in the decision dialog. The program works in millimetres.
Run: python3 make_sphere_pairs.py (writes beside itself).
"""
import math
import os
import random

RADIUS = 0.5          # sphere, inches
TIP = 0.125           # probe ball radius, inches
LENGTH = 10.0         # centre to centre, inches
START = 5.0           # the program is on line and the first dialog open by then
STEP = 0.6            # seconds per hit
END_TEMPERATURE = 21.25  # deg C once a pair is being decided
GAP = 2.5             # seconds between a dialog's last hit and the next press (a busy machine)


def surface(centre, n, rng, sigma):
    points = []
    for i in range(n):
        polar = math.radians(15.0 + 85.0 * i / max(n - 1, 1))
        azimuth = 2.399963 * i  # golden angle: spread around the sphere
        r = RADIUS + TIP + rng.gauss(0.0, sigma)
        points.append((centre[0] + r * math.sin(polar) * math.cos(azimuth),
                       centre[1] + r * math.sin(polar) * math.sin(azimuth),
                       centre[2] + r * math.cos(polar)))
    points.append((centre[0], centre[1], centre[2] + RADIUS + TIP + 0.5))
    return points


def hits(lines, t, points):
    for p in points:
        lines.append("at %.2f pose %.6f %.6f %.6f 0 0 0" % ((t,) + p))
        lines.append("at %.2f press front" % (t + 0.05))
        lines.append("at %.2f release front" % (t + 0.20))
        lines.append("at %.2f press back" % (t + 0.30))
        lines.append("at %.2f release back" % (t + 0.45))
        t += STEP
    return t - STEP + 0.45 + GAP


def keep(lines, t):
    lines.append("at %.2f press back" % t)
    lines.append("at %.2f release back" % (t + 0.15))
    return t + 0.15 + GAP


def scenario(name, title, pairs, sigma, seed):
    rng = random.Random(seed)
    lines = ["# " + title, "# Written by make_sphere_pairs.py.",
             "at 0.0 units mm", "at 0.0 temperature 20.5", "at 0.0 serial KA-2041"]
    t = START
    for first, direction, n in pairs:
        second = tuple(first[k] + LENGTH * direction[k] for k in range(3))
        t = hits(lines, t, surface(first, n, rng, sigma))
        t = hits(lines, t, surface(second, n, rng, sigma))
        # The arm warms while a pair is being decided: the report must give
        # the temperature it has when written, not the one at the start.
        lines.append("at %.2f temperature %.2f" % (t - 1.0, END_TEMPERATURE))
        t = keep(lines, t)
    write(name, lines)


def write(name, lines):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "w") as f:
        f.write("\n".join(lines) + "\n")


scenario("sphere_pairs.scn",
         "Two pairs, 10 in apart: 25 + 1 hits on each sphere, then 5 + 1; noise 0.0001 in",
         [((20.0, 0.0, 2.0), (1.0, 0.0, 0.0), 25), ((15.0, 5.0, 3.0), (0.6, 0.8, 0.0), 5)],
         0.0001, 17)
scenario("sphere_pair_short.scn", "One pair, 10 in apart, 5 + 1 hits on each sphere, no noise",
         [((20.0, 0.0, 2.0), (0.0, 1.0, 0.0), 5)], 0.0, 3)
