#!/usr/bin/env python3
"""Draws the pictures of the guided digitize jobs as SVG files beside this
script, all in one style: the part in light grey-blue with dark outlines, the
probe in near-black, and every place to touch as a red numbered dot in the
order the operator takes the hits. Run it again after changing a picture; the
SVG files are what the program compiles in (moravel_resources.qrc names each
by its bitmap number)."""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
PART = "#c8d4e0"
PART_DARK = "#9fb0c2"
LINE = "#404040"
PROBE = "#202020"
TOUCH = "#d20000"
DONE = "#8a8a8a"


def svg(width, height, body, title):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n  <!-- {title} -->\n{body}</svg>\n')


def poly(points, fill=PART, stroke=LINE, width=1.5, extra=""):
    pts = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
    return f'  <polygon points="{pts}" fill="{fill}" stroke="{stroke}" stroke-width="{width}" stroke-linejoin="round"{extra}/>\n'


def line(x1, y1, x2, y2, color=LINE, width=1.5, extra=""):
    return f'  <line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{color}" stroke-width="{width}" stroke-linecap="round"{extra}/>\n'


def arrow(x1, y1, x2, y2, label="", color=LINE):
    a = math.atan2(y2 - y1, x2 - x1)
    h1 = (x2 - 6 * math.cos(a - 0.45), y2 - 6 * math.sin(a - 0.45))
    h2 = (x2 - 6 * math.cos(a + 0.45), y2 - 6 * math.sin(a + 0.45))
    out = line(x1, y1, x2, y2, color, 1.2)
    out += poly([(x2, y2), h1, h2], fill=color, stroke=color, width=1)
    if label:
        out += text(x2 + 6 * math.cos(a), y2 + 6 * math.sin(a) + 3, label, color=color)
    return out


def text(x, y, s, size=9, color=LINE, weight="bold", anchor="middle"):
    return (f'  <text x="{x:.1f}" y="{y:.1f}" font-family="Liberation Sans, Arial, sans-serif" '
            f'font-size="{size}" font-weight="{weight}" fill="{color}" text-anchor="{anchor}">{s}</text>\n')


def touch(x, y, n, color=TOUCH, hollow=False):
    """A place to touch: a dot with the order number."""
    if hollow:
        return (f'  <circle cx="{x:.1f}" cy="{y:.1f}" r="4" fill="#ffffff" stroke="{LINE}" stroke-width="1"/>\n')
    out = f'  <circle cx="{x:.1f}" cy="{y:.1f}" r="6" fill="{color}" stroke="#ffffff" stroke-width="1"/>\n'
    if n:
        out += text(x, y + 3, str(n), size=8, color="#ffffff")
    return out


def probe(x, y, angle=-35, length=46):
    """The probe touching at (x, y): a stylus coming down from the upper side."""
    a = math.radians(angle - 90)
    tx, ty = x - length * math.cos(a), y + length * math.sin(a)
    ux, uy = x + (tx - x) * 0.12, y + (ty - y) * 0.12
    out = line(ux, uy, tx, ty, PROBE, 3)
    # the handle
    hx, hy = x + (tx - x) * 1.35, y + (ty - y) * 1.35
    out += line(tx, ty, hx, hy, PROBE, 7)
    out += f'  <circle cx="{ux:.1f}" cy="{uy:.1f}" r="3" fill="{PROBE}"/>\n'
    return out


def slab(x0, y0, w, d, h, skew=0.55):
    """A block seen from the front-left and above: top face, front, right side.
    Returns the SVG and a function mapping (u, v) on the top face (0..1) to
    picture coordinates (u along +X to the right, v along +Y away)."""
    dx, dy = d * skew, -d * skew * 0.7
    top = [(x0, y0), (x0 + w, y0), (x0 + w + dx, y0 + dy), (x0 + dx, y0 + dy)]
    front = [(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)]
    side = [(x0 + w, y0), (x0 + w + dx, y0 + dy), (x0 + w + dx, y0 + dy + h), (x0 + w, y0 + h)]
    out = poly(front, fill=PART_DARK) + poly(side, fill=PART_DARK) + poly(top)

    def at(u, v):
        return (x0 + u * w + v * dx, y0 + v * dy)

    return out, at


def axes(x, y, labels=("X", "Y", "Z"), size=18):
    return (arrow(x, y, x + size, y, labels[0]) + arrow(x, y, x + size * 0.55, y - size * 0.4, labels[1]) +
            arrow(x, y, x, y - size, labels[2]))


def write(number, name, width, height, body, title):
    path = os.path.join(HERE, f"{name}.svg")
    with open(path, "w") as f:
        f.write(svg(width, height, body, title))
    return number, name


def plane_three(width, height, title, labels=(1, 2, 3)):
    body, at = slab(14, height * 0.62, width * 0.58, height * 0.55, 14)
    p1, p2, p3 = at(0.18, 0.2), at(0.78, 0.2), at(0.45, 0.8)
    body += line(*p1, *p2, LINE, 1, ' stroke-dasharray="3,2"')
    body += arrow(p1[0], p1[1] + 9, p2[0] - 6, p2[1] + 9, "+X")
    body += probe(*p3)
    for (x, y), n in zip((p1, p2, p3), labels):
        body += touch(x, y, n)
    body += axes(width - 38, height - 10)
    return body


def pictures():
    made = []
    W, H = 144, 144      # pictures of jobs without step kinds
    KW, KH = 142, 112    # pictures of jobs whose steps carry kinds

    made.append(write(167, "three_point_alignment", KW, KH,
                      plane_three(KW, KH, "three point"), "Three point alignment: origin, +X axis, XY plane"))
    made.append(write(138, "plane_three_positions", KW, KH,
                      plane_three(KW, KH, "plane"), "A plane from three positions, counter-clockwise"))
    made.append(write(143, "user_plane", W, H,
                      plane_three(W, H, "user plane"), "User plane: first position, +X direction, third position"))

    # 127: two positions along a line on the plane
    body, at = slab(14, KH * 0.62, KW * 0.58, KH * 0.55, 14)
    p1, p2 = at(0.15, 0.35), at(0.85, 0.35)
    body += line(*p1, *p2, TOUCH, 1.2, ' stroke-dasharray="4,2"')
    body += arrow(p1[0], p1[1] + 10, p2[0], p2[1] + 10, "")
    body += probe(*p2)
    body += touch(*p1, 1) + touch(*p2, 2) + axes(KW - 38, KH - 10)
    made.append(write(127, "line_two_positions", KW, KH, body, "A line or axis from two positions"))

    # 128: the origin point
    body, at = slab(14, KH * 0.62, KW * 0.58, KH * 0.55, 14)
    p = at(0.12, 0.12)
    body += probe(*p) + touch(*p, 1) + axes(KW - 38, KH - 10)
    made.append(write(128, "origin_point", KW, KH, body, "The origin point"))

    # 141: a point on the third plane, the block's right side face
    body, at = slab(14, KH * 0.5, KW * 0.5, KH * 0.5, 34)
    side = (14 + KW * 0.5 + 10, KH * 0.5 + 10)
    body += probe(side[0] + 2, side[1] + 8, angle=30)
    body += touch(side[0] + 2, side[1] + 8, 1) + axes(KW - 38, KH - 10)
    made.append(write(141, "third_plane_point", KW, KH, body, "A point on the third plane"))

    # 177: a point, 175: a circle (bore), 174: a sphere; shown in both frame sizes
    def point_picture(w, h):
        body, at = slab(14, h * 0.62, w * 0.58, h * 0.55, 14)
        p = at(0.5, 0.5)
        return body + probe(*p) + touch(*p, 1) + text(w / 2, h - 4, "up to 50 hits", size=8, weight="normal")

    def circle_picture(w, h):
        body, at = slab(8, h * 0.66, w * 0.66, h * 0.6, 14)
        cx, cy = at(0.5, 0.5)
        rx, ry = w * 0.17, w * 0.07
        body += f'  <ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="#ffffff" stroke="{LINE}" stroke-width="1.5"/>\n'
        plane_hits = [at(0.12, 0.15), at(0.88, 0.2), at(0.5, 0.9)]
        for n, (x, y) in enumerate(plane_hits, 1):
            body += touch(x, y, n)
        for n, ang in enumerate((200, 270, 340), 4):
            a = math.radians(ang)
            body += touch(cx + rx * 0.8 * math.cos(a), cy - ry * 0.8 * math.sin(a), n)
        body += probe(cx, cy, angle=-20, length=40)
        body += touch(cx, cy, 7, color="#1f5fbf")
        return body

    def sphere_picture(w, h):
        cx, cy, r = w / 2, h * 0.46, min(w, h) * 0.3
        body = f'  <rect x="{cx - 4:.1f}" y="{cy + r - 2:.1f}" width="8" height="{h * 0.18:.1f}" fill="{PART_DARK}" stroke="{LINE}" stroke-width="1.2"/>\n'
        body += f'  <circle cx="{cx:.1f}" cy="{cy:.1f}" r="{r:.1f}" fill="{PART}" stroke="{LINE}" stroke-width="1.5"/>\n'
        body += f'  <ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{r:.1f}" ry="{r * 0.3:.1f}" fill="none" stroke="{LINE}" stroke-width="0.8"/>\n'
        spots = [(-0.75, 0.1), (0.0, 0.3), (0.75, 0.1), (0.0, -0.8)]
        for n, (u, v) in enumerate(spots, 1):
            body += touch(cx + u * r, cy - v * r + (r * 0.25 if v > 0 else 0), n)
        body += probe(cx + r * 0.35, cy - r * 0.35, angle=-40, length=34)
        body += touch(cx + r * 0.35, cy - r * 0.35, 5, color="#1f5fbf")
        return body

    made.append(write(177, "point_feature", KW, KH, point_picture(KW, KH), "A point: hits averaged"))
    made.append(write(175, "circle_feature", W, H, circle_picture(W, H),
                      "A circle: 3 hits on its plane, 3 or more on the bore, a compensation hit"))
    made.append(write(174, "sphere_feature", W, H, sphere_picture(W, H),
                      "A sphere: 4 or more hits around it, a compensation hit"))

    # 176: the datum procedure, the three known positions
    body, at = slab(14, KH * 0.62, KW * 0.58, KH * 0.55, 14)
    pts = [at(0.15, 0.25), at(0.85, 0.15), at(0.55, 0.85)]
    for n, (x, y) in enumerate(pts, 1):
        body += f'  <circle cx="{x:.1f}" cy="{y:.1f}" r="9" fill="none" stroke="{LINE}" stroke-width="1" stroke-dasharray="2,2"/>\n'
        body += touch(x, y, n)
    body += probe(*pts[0])
    made.append(write(176, "datum_positions", KW, KH, body, "The three known datum positions"))

    # 119: leap frog, three positions taken again after the arm has moved
    body, at = slab(24, KH * 0.5, KW * 0.5, KH * 0.4, 12)
    for n, (u, v) in enumerate(((0.15, 0.3), (0.85, 0.3), (0.5, 0.85)), 1):
        body += touch(*at(u, v), n)
    for bx, label in ((22, "A"), (112, "B")):
        body += f'  <rect x="{bx - 10}" y="{KH - 22}" width="20" height="12" rx="2" fill="{PART_DARK}" stroke="{LINE}" stroke-width="1.2"/>\n'
        body += text(bx, KH - 13, label, size=8)
    body += f'  <path d="M 34 {KH - 20} Q 67 {KH - 44} 98 {KH - 20}" fill="none" stroke="{LINE}" stroke-width="1.2" stroke-dasharray="4,2"/>\n'
    body += arrow(92, KH - 24, 99, KH - 19)
    made.append(write(119, "leap_frog", KW, KH, body, "Leap frog: the same three positions from both arm places"))

    # 142: the locked-plane start, section planes through the part
    body, at = slab(16, H * 0.72, W * 0.55, H * 0.45, 26)
    for k in range(4):
        y = H * 0.72 - 10 - k * 16
        body += poly([(10, y + 14), (W * 0.62, y + 14), (W - 6, y - 14), (W * 0.36, y - 14)],
                     fill="none", stroke="#1f5fbf", width=1, extra=' stroke-dasharray="4,3"')
    p = at(0.2, 0.3)
    body += probe(*p) + touch(*p, 1) + text(W - 8, H - 8, "INC", size=8, anchor="end")
    made.append(write(142, "locked_plane_start", W, H, body, "The start of the locked-plane range"))

    # 145: the step gauge start point
    body = ""
    base_y = H * 0.7
    body += poly([(8, base_y), (W - 8, base_y), (W - 8, base_y + 16), (8, base_y + 16)], fill=PART_DARK)
    for k in range(6):
        x = 14 + k * 21
        body += poly([(x, base_y - 18), (x + 12, base_y - 18), (x + 12, base_y), (x, base_y)])
    body += probe(14, base_y - 9, angle=-60, length=40)
    body += touch(14, base_y - 9, 1) + arrow(30, base_y + 28, 80, base_y + 28, "+X")
    made.append(write(145, "step_gauge_start", W, H, body, "The start point of the step gauge"))

    # 163, 164: the two spheres of the sphere-to-sphere test
    def two_spheres(active):
        body = poly([(6, H * 0.78), (W - 6, H * 0.78), (W - 6, H * 0.86), (6, H * 0.86)], fill=PART_DARK)
        for i, cx in enumerate((38, 106)):
            r = 20
            cy = H * 0.5
            fill = PART if i == active else "#eef1f4"
            body += f'  <rect x="{cx - 3}" y="{cy + r - 2:.1f}" width="6" height="{H * 0.28 - r + 2:.1f}" fill="{PART_DARK}" stroke="{LINE}" stroke-width="1"/>\n'
            body += f'  <circle cx="{cx}" cy="{cy:.1f}" r="{r}" fill="{fill}" stroke="{LINE}" stroke-width="1.5"/>\n'
            body += text(cx, cy + r + 30, str(i + 1), size=10)
            if i == active:
                for n, ang in enumerate((160, 90, 20, 240), 1):
                    a = math.radians(ang)
                    body += touch(cx + r * 0.9 * math.cos(a), cy - r * 0.9 * math.sin(a), n)
                body += touch(cx, cy, 5, color="#1f5fbf")
        return body

    made.append(write(163, "first_sphere", W, H, two_spheres(0), "The first sphere"))
    made.append(write(164, "second_sphere", W, H, two_spheres(1), "The second sphere"))

    # 114, 116: the probe seated in a hole, turned, then swivelled 180 degrees
    def hole(angle, first):
        body, at = slab(10, H * 0.72, W * 0.7, H * 0.4, 18)
        cx, cy = at(0.45, 0.5)
        body += f'  <ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="9" ry="4" fill="{LINE}"/>\n'
        body += probe(cx, cy, angle=angle, length=60)
        body += f'  <path d="M {cx - 22:.1f} {cy - 46:.1f} A 24 8 0 1 0 {cx + 22:.1f} {cy - 46:.1f}" fill="none" stroke="#1f5fbf" stroke-width="1.2"/>\n'
        body += arrow(cx + 18, cy - 41, cx + 23, cy - 46, color="#1f5fbf")
        body += touch(cx, cy, 0)
        body += text(W - 6, 14, "1-10" if first else "11-20", size=9, anchor="end")
        return body

    made.append(write(114, "single_hole_first", W, H, hole(-30, True), "Single hole: the first ten points"))
    made.append(write(116, "single_hole_second", W, H, hole(30, False),
                      "Single hole: the probe swivelled 180 degrees, the second ten points"))

    # 215 + count: the one-inch sphere seen from above, the next point in red
    cx, cy, r = W / 2, H / 2 + 4, 52
    spots = [(0.0, 0.0)]
    for ring, count, phase in ((0.4, 6, 0.0), (0.72, 8, 22.5), (1.0, 12, 15.0)):
        for k in range(count):
            a = math.radians(phase + k * 360 / count)
            spots.append((ring * math.cos(a), ring * math.sin(a)))
    assert len(spots) == 27
    for taken in range(27):
        body = f'  <circle cx="{cx}" cy="{cy}" r="{r}" fill="{PART}" stroke="{LINE}" stroke-width="1.5"/>\n'
        for ring in (0.4, 0.72):
            body += f'  <circle cx="{cx}" cy="{cy}" r="{r * ring:.1f}" fill="none" stroke="{LINE}" stroke-width="0.6" stroke-dasharray="2,2"/>\n'
        for n, (u, v) in enumerate(spots):
            x, y = cx + u * r * 0.94, cy - v * r * 0.94
            if n < taken:
                body += f'  <circle cx="{x:.1f}" cy="{y:.1f}" r="3" fill="{DONE}"/>\n'
            elif n == taken:
                body += touch(x, y, n + 1)
            else:
                body += touch(x, y, 0, hollow=True)
        body += text(W - 6, 14, f"{taken + 1}/27", size=9, anchor="end")
        made.append(write(215 + taken, f"sphere_calibration_{taken + 1:02d}", W, H, body,
                          f"One-inch sphere: point {taken + 1} of 27"))
    return made


if __name__ == "__main__":
    for number, name in pictures():
        print(f'    <file alias="bitmaps/{number}.svg">bitmaps/{name}.svg</file>')
