#!/usr/bin/env python3
"""Draws the floating-sphere module's step pictures: the sphere on its stem,
seen from the operator, with the probe touching it where and how the step
asks. Run from this folder; writes <number>.svg."""
import math

# (picture, side the touch is on as an angle round the sphere in the picture
#  plane, probe tilt from the surface normal in degrees, label)
STEPS = [
    # pass 1: the top
    (113, 90, 0, "1"), (118, 90, 35, "2"), (117, 90, -35, "3"), (119, 90, 0, "4h"),
    # pass 2: the front, towards the operator
    (114, 0, 0, "1"), (127, 0, 35, "2"), (128, 0, -35, "3"), (129, 0, 0, "4h"),
    # pass 3: the left
    (112, 150, 0, "1"), (120, 150, 35, "2"), (121, 150, -35, "3"), (122, 150, 0, "4h"),
    # pass 4: the right
    (124, 30, 0, "1"), (126, 30, 35, "2"), (125, 30, -35, "3"), (111, 30, 0, "4h"),
    # pass 5: the back, reaching over
    (116, 60, 0, "1"), (130, 60, 35, "2"), (131, 60, -35, "3"), (132, 120, 0, "4h"),
    # pass 6: round the middle with the handle turned
    (115, 10, 20, "1"), (136, 170, -20, "2"), (133, 120, 40, "3"), (134, 60, -40, "4"),
    (135, 90, 20, "5"),
]

W, H = 142, 112
CX, CY, R = 71, 66, 20


def svg(side, tilt, label):
    a = math.radians(side)
    tx, ty = CX + R * math.cos(a), CY - R * math.sin(a)
    d = math.radians(side + tilt)
    ball = 4
    bx, by = CX + (R + ball) * math.cos(a), CY - (R + ball) * math.sin(a)
    ex, ey = bx + 40 * math.cos(d), by - 40 * math.sin(d)
    turned = label.endswith("h")
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">',
        f'<rect x="{CX-3}" y="{CY+R-2}" width="6" height="{H-CY-R-6}" fill="#808080"/>',
        f'<rect x="{CX-18}" y="{H-8}" width="36" height="5" fill="#606060"/>',
        f'<circle cx="{CX}" cy="{CY}" r="{R}" fill="#c0c8d8" stroke="#303040" stroke-width="1.5"/>',
        f'<line x1="{bx:.1f}" y1="{by:.1f}" x2="{ex:.1f}" y2="{ey:.1f}" stroke="#202020" stroke-width="4" stroke-linecap="round"/>',
        f'<circle cx="{bx:.1f}" cy="{by:.1f}" r="{ball}" fill="#d02020"/>',
        f'<circle cx="{tx:.1f}" cy="{ty:.1f}" r="1.5" fill="#ffffff"/>',
        f'<text x="4" y="14" font-family="Arial" font-size="12" fill="#000000">{label.rstrip("h")}</text>',
    ]
    if turned:
        # the handle turned half a turn: a curved arrow round the probe's end
        parts.append(f'<path d="M {ex-8:.1f} {ey:.1f} A 8 8 0 1 1 {ex+8:.1f} {ey:.1f}" fill="none" '
                     f'stroke="#2060d0" stroke-width="2"/>')
        parts.append(f'<polygon points="{ex+8:.1f},{ey+5:.1f} {ex+12:.1f},{ey-2:.1f} {ex+4:.1f},{ey-2:.1f}" fill="#2060d0"/>')
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


for number, side, tilt, label in STEPS:
    with open(f"{number}.svg", "w", newline="\n") as f:
        f.write(svg(side, tilt, label))
