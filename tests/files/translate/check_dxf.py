"""Opens DXF files written by moravel3d-cli with ezdxf: the audit must find no
errors and the POINT entities must carry the measured coordinates."""
import os
import subprocess
import sys
import tempfile

import ezdxf

# The points of the fixtures, in the unit of each file.
EXPECTED = {
    "inch.vrn": [(1.2345, -2.5, 10.0), (-0.0625, 3.1416, -7.75), (12.0, 0.0001, -0.0001)],
    "mm_options.vrn": [(31.356, -63.5, 254.0), (-1.588, 79.797, -196.85),
                       (304.8, 0.003, -0.002)],
}


def check(cli, fixtures, name, folder):
    out = os.path.join(folder, name + ".DXF")
    subprocess.run([cli, "translate", "--format", "DXF", os.path.join(fixtures, name), out],
                   check=True)
    doc = ezdxf.readfile(out)
    auditor = doc.audit()
    problems = [str(e.message) for e in auditor.errors]
    assert not auditor.has_errors, f"{name}: audit errors {problems}"
    points = list(doc.modelspace().query("POINT"))
    assert len(points) == len(EXPECTED[name]), f"{name}: {len(points)} points"
    for point, expected in zip(points, EXPECTED[name]):
        got = tuple(point.dxf.location)
        assert all(abs(g - e) < 1e-4 for g, e in zip(got, expected)), f"{name}: {got} != {expected}"
        assert point.dxf.layer == "1", point.dxf.layer
    # The closing colour group belongs to the last point.
    assert points[-1].dxf.color == 7, points[-1].dxf.color
    assert all(p.dxf.color == 256 for p in points[:-1])
    print(f"{name}: {len(points)} points, audit clean ({len(auditor.fixes)} fixes)")


def main():
    cli, fixtures = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        for name in EXPECTED:
            check(cli, fixtures, name, folder)


if __name__ == "__main__":
    main()
