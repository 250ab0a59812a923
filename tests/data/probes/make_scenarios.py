#!/usr/bin/env python3
"""Writes the tip calibration scenarios of the emulator.

Each scenario holds the probe's true tip offset on tip 0 while the points are
taken, so the flange poses are those of the true tip, and puts the old offset
back after the last FRONT: the calibration has to find the true tip from the
flange poses alone. Noise (inches, one sigma) moves each probe centre.
Run: python3 make_scenarios.py (writes beside itself).
"""
import math
import os
import random

TRUE_TIP = (0.0123, -0.0345, 2.3456)
OLD_TIP = (0.0, 0.0, 2.0, 0.0004)
START = 4.0      # the program is on line and the procedure open by then
STEP = 0.8       # seconds per point


def header(lines, title):
    lines.append("# " + title)
    lines.append("at 0.0 tip 0 %.4f %.4f %.4f %.5f" % OLD_TIP)
    lines.append("at 3.0 tip 0 %.6f %.6f %.6f 0.0" % TRUE_TIP)


def points(lines, centres_and_angles):
    t = START
    for i, (c, ang) in enumerate(centres_and_angles):
        lines.append("at %.2f pose %.6f %.6f %.6f %.4f %.4f %.4f" % ((t,) + tuple(c) + tuple(ang)))
        lines.append("at %.2f click front" % (t + 0.2))
        if i == len(centres_and_angles) - 1:
            lines.append("at %.2f tip 0 %.4f %.4f %.4f %.5f" % ((t + 0.4,) + OLD_TIP))
        lines.append("at %.2f click back" % (t + 0.6))
        t += STEP


def noisy(rng, p, sigma):
    return [v + rng.gauss(0.0, sigma) for v in p]


def single_hole(name, sigma, tilt, seed=7):
    rng = random.Random(seed)
    hole = (20.0, 5.0, 0.0)
    lines = []
    header(lines, "Single Hole: 20 points in one hole, tilt %g deg, noise %g in" % (tilt, sigma))
    poses = []
    for i in range(20):
        # Ten with the probe one way, turning the handle, then ten swivelled 180 deg.
        a = 36.0 * (i % 10) + (180.0 if i >= 10 else 0.0)
        c = 25.0 * i
        poses.append((noisy(rng, hole, sigma), (a, tilt, c)))
    points(lines, poses)
    write(name, lines)


def sphere(name, sigma, seed=11):
    rng = random.Random(seed)
    centre = (12.0, 0.0, 2.0)
    radius = 0.5 + 0.125  # one-inch sphere plus a 0.25 in ball
    lines = []
    header(lines, "One-inch sphere: 27 points, noise %g in" % sigma)
    poses = []
    for i in range(27):
        # Rings over the upper half of the sphere.
        polar = math.radians(10 + 70 * (i % 9) / 8.0)
        azimuth = math.radians(40.0 * i)
        n = (math.sin(polar) * math.cos(azimuth), math.sin(polar) * math.sin(azimuth),
             math.cos(polar))
        p = [centre[k] + radius * n[k] for k in range(3)]
        ang = (math.degrees(azimuth) + 90.0, math.degrees(polar) + 15.0, 30.0 * i)
        poses.append((noisy(rng, p, sigma), ang))
    points(lines, poses)
    write(name, lines)


def write(name, lines):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "w") as f:
        f.write("\n".join(lines) + "\n")


single_hole("single_hole.scn", 0.0002, 30.0)
single_hole("single_hole_exact.scn", 0.0, 30.0)
single_hole("single_hole_no_tilt.scn", 0.0, 0.0)
sphere("sphere.scn", 0.0002)
sphere("sphere_exact.scn", 0.0)
