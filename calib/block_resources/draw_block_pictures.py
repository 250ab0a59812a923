#!/usr/bin/env python3
"""Draws the block calibration module's pictures as SVG files in pictures/:
one per step (the block seen from the front left and above, the face to touch
shaded, the place as a red dot, the probe as a dark line coming in), and the
picture of the dimension dialog (the block with its width and length).
Run it again after changing a picture; the module compiles the SVG files in
(block_calibration.qrc names each by its picture number)."""

import math
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pictures")
PART = "#c8d4e0"
FACE = "#f2c94c"
LINE = "#404040"
PROBE = "#202020"
TOUCH = "#d20000"

W, L, H = 3.0, 2.0, 1.0  # block drawn 3 wide, 2 long, 1 high


def project(p, size):
    x, y, z = p
    # Oblique view from the front left and above.
    sx = 0.5 * size[0] + 22 * (x - W / 2) + 12 * (y - L / 2)
    sy = 0.58 * size[1] - 22 * (z - H / 2) - 8 * (y - L / 2) + 4 * (x - W / 2) * 0.2
    return sx, sy


def poly(points, fill, size):
    pts = " ".join("%.1f,%.1f" % project(p, size) for p in points)
    return ('  <polygon points="%s" fill="%s" stroke="%s" stroke-width="1.3" '
            'stroke-linejoin="round"/>\n' % (pts, fill, LINE))


# Faces by group: 0 top, 1 front (y = 0), 2 right (x = W), 3 back (y = L), 4 left (x = 0).
FACES = {
    0: [(0, 0, H), (W, 0, H), (W, L, H), (0, L, H)],
    1: [(0, 0, 0), (W, 0, 0), (W, 0, H), (0, 0, H)],
    2: [(W, 0, 0), (W, L, 0), (W, L, H), (W, 0, H)],
    3: [(0, L, 0), (W, L, 0), (W, L, H), (0, L, H)],
    4: [(0, 0, 0), (0, L, 0), (0, L, H), (0, 0, H)],
}
OUTWARD = {0: (0, 0, 1), 1: (0, -1, 0), 2: (1, 0, 0), 3: (0, 1, 0), 4: (-1, 0, 0)}


def block(size, face, dot, tilt):
    body = ""
    # Hidden faces first (back, left), then the visible ones.
    for g in (3, 4, 1, 2, 0):
        body += poly(FACES[g], FACE if g == face else PART, size)
    n = OUTWARD[face]
    d = [n[i] + tilt[i] for i in range(3)]
    m = math.sqrt(sum(v * v for v in d))
    far = [dot[i] + 1.6 * d[i] / m for i in range(3)]
    x1, y1 = project(far, size)
    x2, y2 = project(dot, size)
    body += ('  <line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" stroke-width="3" '
             'stroke-linecap="round"/>\n' % (x1, y1, x2, y2, PROBE))
    body += '  <circle cx="%.1f" cy="%.1f" r="3.5" fill="%s"/>\n' % (x2, y2, TOUCH)
    return body


def svg(size, body, title):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '  <!-- %s -->\n  <rect width="100%%" height="100%%" fill="white"/>\n%s</svg>\n'
            % (size[0], size[1], size[0], size[1], title, body))


def on_face(face, u, v):
    if face == 0:
        return (u * W, v * L, H)
    if face == 1:
        return (u * W, 0, v * H)
    if face == 2:
        return (W, u * L, v * H)
    if face == 3:
        return (u * W, L, v * H)
    return (0, u * L, v * H)


UP = (0, 0, 0.8)
# picture: (face, u, v, tilt of the probe from the face normal, title)
STEPS = {
    106: (0, 0.15, 0.15, (-0.5, -0.5, 0), "top, front left corner"),
    103: (0, 0.85, 0.15, (0.5, -0.5, 0), "top, front right corner"),
    104: (0, 0.85, 0.85, (0.5, 0.5, 0), "top, back right corner"),
    105: (0, 0.15, 0.85, (-0.5, 0.5, 0), "top, back left corner"),
    107: (1, 0.5, 0.5, (0, 0, 0), "front face, middle"),
    108: (2, 0.5, 0.5, (0, 0, 0), "right face, middle"),
    109: (3, 0.5, 0.5, (0, 0, 0), "back face, middle"),
    110: (4, 0.5, 0.5, (0, 0, 0), "left face, middle"),
    111: (3, 0.8, 0.5, UP, "back face, right end, tilted down"),
    113: (4, 0.8, 0.5, UP, "left face, back end, tilted down"),
    112: (3, 0.2, 0.5, UP, "back face, left end, tilted down"),
    114: (4, 0.2, 0.5, UP, "left face, front end, tilted down"),
    115: (1, 0.2, 0.5, UP, "front face, left end, tilted down"),
    116: (2, 0.2, 0.5, UP, "right face, front end, tilted down"),
    117: (1, 0.8, 0.5, UP, "front face, right end, tilted down"),
    118: (2, 0.8, 0.5, UP, "right face, back end, tilted down"),
    330: (1, 0.5, 0.4, (0, 0, 0.3), "front face, probe turned"),
    332: (2, 0.5, 0.4, (0, 0, 0.3), "right face, probe turned"),
    331: (3, 0.5, 0.4, (0, 0, 0.3), "back face, probe turned"),
    333: (4, 0.5, 0.4, (0, 0, 0.3), "left face, probe turned"),
    102: (0, 0.5, 0.5, (0, 0, 0), "top, centre, probe straight down"),
}


def dimensions():
    size = (144, 144)
    body = ""
    for g in (3, 4, 1, 2, 0):
        body += poly(FACES[g], PART, size)

    def arrow(a, b, label):
        x1, y1 = project(a, size)
        x2, y2 = project(b, size)
        out = ('  <line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" stroke-width="1.2" '
               'marker-start="url(#m)" marker-end="url(#m)"/>\n' % (x1, y1, x2, y2, TOUCH))
        out += ('  <text x="%.1f" y="%.1f" font-family="sans-serif" font-size="11" fill="%s" '
                'text-anchor="middle">%s</text>\n' % ((x1 + x2) / 2, (y1 + y2) / 2 + 14, TOUCH, label))
        return out

    defs = ('  <defs><marker id="m" viewBox="0 0 6 6" refX="3" refY="3" markerWidth="5" '
            'markerHeight="5" orient="auto"><circle cx="3" cy="3" r="2.5" fill="%s"/></marker></defs>\n'
            % TOUCH)
    body = defs + body
    body += arrow((0, -0.5, 0), (W, -0.5, 0), "width")
    body += arrow((W + 0.5, 0, 0), (W + 0.5, L, 0), "length")
    return svg(size, body, "block width (left to right face) and length (front to back face)")


def main():
    os.makedirs(HERE, exist_ok=True)
    for number, (face, u, v, tilt, title) in STEPS.items():
        size = (142, 112)
        text = svg(size, block(size, face, on_face(face, u, v), tilt), title)
        with open(os.path.join(HERE, "%d.svg" % number), "w") as f:
            f.write(text)
    with open(os.path.join(HERE, "335.svg"), "w") as f:
        f.write(dimensions())


if __name__ == "__main__":
    main()
