#!/usr/bin/env python3
"""Writes the block calibration scenarios of the emulator.

A gauge block 2.5 in wide and 3.0 in long (1 in high) stands with its front
left top corner at (20, 6, -4) in the machine frame, turned 25 deg about Z and
tilted 1.5 deg about its X edge. The probe has a 0.25 in ball and the true tip
offset TRUE_TIP; each touch is given as the flange pose ("flange" lines), so it
does not matter when the program zeroes the tip. The touches follow the five
passes in order: pass 1 the top face near its corners, passes 2 to 4 the side
faces, pass 5 each side once more and the top centre. Noise (inches, one
sigma) moves each ball centre.
Run: python3 make_block_scenarios.py (writes beside itself).
"""
import math
import os
import random

TRUE_TIP = (0.0123, -0.0345, 2.3456)
BALL = 0.25
WIDTH, LENGTH, HEIGHT = 2.5, 3.0, 1.0
ORIGIN = (20.0, 6.0, -4.0)
TURN, TILT = 25.0, 1.5
START = 6.0      # the program is on line and the first pass open by then
STEP = 0.8       # seconds per point

# group, u, v, probe axis in the block frame, spin about the axis (degrees)
PLAN = [
    (0, 0.15, 0.15, (0.5, 0.5, -1), 0), (0, 0.85, 0.15, (-0.5, 0.5, -1), 60),
    (0, 0.85, 0.85, (-0.5, -0.5, -1), 120), (0, 0.15, 0.85, (0.5, -0.5, -1), 180),
    (1, 0.5, 0.5, (0, 1, 0), 0), (2, 0.5, 0.5, (-1, 0, 0), 30),
    (3, 0.5, 0.5, (0, -1, 0), 60), (4, 0.5, 0.5, (1, 0, 0), 90),
    (3, 0.8, 0.5, (0, -1, -0.8), 200), (4, 0.8, 0.5, (1, 0, -0.8), 230),
    (3, 0.2, 0.5, (0.3, -1, -0.8), 260), (4, 0.2, 0.5, (1, 0.3, -0.8), 290),
    (1, 0.2, 0.5, (0, 1, -0.8), 320), (2, 0.2, 0.5, (-1, 0, -0.8), 350),
    (1, 0.8, 0.5, (-0.3, 1, -0.8), 20), (2, 0.8, 0.5, (-1, -0.3, -0.8), 50),
    (1, 0.5, 0.4, (0, 1, 0.3), 90), (2, 0.5, 0.4, (-1, 0, 0.3), 180),
    (3, 0.5, 0.4, (0, -1, 0.3), 270), (4, 0.5, 0.4, (1, 0, 0.3), 0),
    (0, 0.5, 0.5, (0, 0, -1), 45),
]


def rz(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return [[c, -s, 0], [s, c, 0], [0, 0, 1]]


def rx(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return [[1, 0, 0], [0, c, -s], [0, s, c]]


def mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)] for r in range(3)]


def apply(m, v):
    return [sum(m[r][k] * v[k] for k in range(3)) for r in range(3)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(v):
    n = math.sqrt(sum(x * x for x in v))
    return [x / n for x in v]


def angles(r):
    """Z-X-Z angles (degrees) of r = Rz(a) Rx(b) Rz(c)."""
    sb = math.hypot(r[0][2], r[1][2])
    b = math.degrees(math.atan2(sb, r[2][2]))
    a = math.degrees(math.atan2(r[0][2], -r[1][2]))
    c = math.degrees(math.atan2(r[2][0], r[2][1]))
    return a, b, c


def ball_in_block(g, u, v, r):
    if g == 0:
        return [u * WIDTH, v * LENGTH, r]
    if g == 1:
        return [u * WIDTH, -r, -v * HEIGHT]
    if g == 2:
        return [WIDTH + r, u * LENGTH, -v * HEIGHT]
    if g == 3:
        return [u * WIDTH, LENGTH + r, -v * HEIGHT]
    return [-r, u * LENGTH, -v * HEIGHT]


def flange_turn(axis, spin):
    z = unit(axis)
    x = unit(cross([0, 0, 1], z) if abs(z[2]) < 0.9 else cross([1, 0, 0], z))
    y = cross(z, x)
    m = [[x[i], y[i], z[i]] for i in range(3)]
    return mul(m, rz(spin))


def write(name, sigma, seed=3):
    rng = random.Random(seed)
    q = mul(rz(TURN), rx(TILT))
    lines = ["# Block %.1f x %.1f in at (%g, %g, %g), turned %g deg, tilted %g deg; "
             "true tip %s, ball %g in, noise %g in"
             % (WIDTH, LENGTH, ORIGIN[0], ORIGIN[1], ORIGIN[2], TURN, TILT, TRUE_TIP, BALL, sigma)]
    t = START
    for g, u, v, axis, spin in PLAN:
        local = ball_in_block(g, u, v, BALL / 2)
        ball = [ORIGIN[i] + apply(q, local)[i] + rng.gauss(0.0, sigma) for i in range(3)]
        r = flange_turn(apply(q, axis), spin)
        rt = apply(r, TRUE_TIP)
        flange = [ball[i] - rt[i] for i in range(3)]
        lines.append("at %.2f flange %.6f %.6f %.6f %.6f %.6f %.6f"
                     % ((t,) + tuple(flange) + angles(r)))
        lines.append("at %.2f click front" % (t + 0.2))
        lines.append("at %.2f click back" % (t + 0.6))
        t += STEP
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "w") as f:
        f.write("\n".join(lines) + "\n")


write("block.scn", 0.0001)
