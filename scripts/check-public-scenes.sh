#!/usr/bin/env bash
# Exports every OBJ scene of Debian's assimp-testmodels with ovx-export and
# checks each result: the surface area of the final file's triangles against
# the source's (each face by Newell's formula), and the glTF validator's verdict.
#
#   scripts/check-public-scenes.sh [BUILD_DIR] [-- OVX-EXPORT OPTIONS...]
#
# BUILD_DIR defaults to build/release. Prints one table row per scene and exits
# 1 when any scene fails: an export that should have worked and did not, an
# area that differs by more than 0.1 %, or a file the validator finds fault
# with. Scenes whose source is itself unreadable (a malformed number, an index
# out of range, UTF-16 text) or holds no faces are expected to be refused.
# The exports go to a scratch folder, removed at the end (OVX_KEEP=1 keeps it).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
if [[ $# -gt 0 && $1 != -- ]]; then
    build=$1
    shift
fi
[[ ${1:-} == -- ]] && shift

if ! models=$(dpkg -L assimp-testmodels 2>/dev/null); then
    echo "check-public-scenes: the package assimp-testmodels is not installed (apt-get install assimp-testmodels)" >&2
    exit 2
fi
exporter=$build/bin/ovx-export
if [[ ! -x $exporter ]]; then
    echo "check-public-scenes: $exporter is missing; build it first (cmake --build $build --target ovx-export OVXExport Orvane3D)" >&2
    exit 2
fi
validator=$root/tools/node/validate_glb.mjs
if [[ ! -d $root/tools/node/node_modules/gltf-validator ]]; then
    echo "check-public-scenes: the glTF validator is not installed under tools/node (npm ci there)" >&2
    exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/public-scenes.XXXXXX")
if [[ ${OVX_KEEP:-} != 1 ]]; then
    trap 'rm -rf "$scratch"' EXIT
else
    echo "exports kept in $scratch"
fi

grep -i '\.obj$' <<<"$models" | sort >"$scratch/scenes.txt"
python3 - "$scratch/scenes.txt" "$exporter" "$validator" "$scratch" "$@" <<'PYTHON'
import json
import math
import os
import struct
import subprocess
import sys

scene_list, exporter, validator, scratch = sys.argv[1:5]
export_options = sys.argv[5:]
TOLERANCE = 1e-3


class Unreadable(Exception):
    pass


def read_lines(path):
    """The statements of a text scene file: byte-order mark, line ends and continuations as the reader takes them."""
    data = open(path, 'rb').read()
    if data[:2] in (b'\xff\xfe', b'\xfe\xff'):
        raise Unreadable('UTF-16 text')
    if data[:3] == b'\xef\xbb\xbf':
        data = data[3:]
    text = data.decode('latin-1').replace('\r\n', '\n').replace('\r', '\n').replace('\\\n', ' ')
    for line in text.split('\n'):
        yield line.split('#', 1)[0].split()


def newell_area(points):
    nx = ny = nz = 0.0
    for i, a in enumerate(points):
        b = points[(i + 1) % len(points)]
        nx += (a[1] - b[1]) * (a[2] + b[2])
        ny += (a[2] - b[2]) * (a[0] + b[0])
        nz += (a[0] - b[0]) * (a[1] + b[1])
    return 0.5 * math.sqrt(nx * nx + ny * ny + nz * nz)


def source_area(path):
    """Sum of face areas, and the number of faces, and of faces with more than four points."""
    positions, area, faces, large = [], 0.0, 0, 0
    for number, tokens in enumerate(read_lines(path), 1):
        if not tokens:
            continue
        try:
            if tokens[0] == 'v':
                positions.append(tuple(float(t) for t in tokens[1:4]))
            elif tokens[0] == 'f':
                corners = []
                for corner in tokens[1:]:
                    index = int(corner.split('/')[0])
                    if index == 0 or abs(index) > len(positions):
                        raise Unreadable(f'line {number}: index {index} out of range')
                    corners.append(positions[index - 1 if index > 0 else index])
                if len(corners) < 3:
                    raise Unreadable(f'line {number}: a face of {len(corners)} points')
                area += newell_area(corners)
                faces += 1
                large += len(corners) > 4
        except ValueError:
            raise Unreadable(f'line {number}: malformed {" ".join(tokens)[:30]}')
    return area, faces, large


def matrix_of(node):
    if 'matrix' in node:
        m = node['matrix']
        return [[m[c * 4 + r] for c in range(4)] for r in range(4)]
    tx, ty, tz = node.get('translation', [0, 0, 0])
    x, y, z, w = node.get('rotation', [0, 0, 0, 1])
    sx, sy, sz = node.get('scale', [1, 1, 1])
    rotation = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    scale = (sx, sy, sz)
    m = [[rotation[r][c] * scale[c] for c in range(3)] + [t] for r, t in zip(range(3), (tx, ty, tz))]
    return m + [[0, 0, 0, 1]]


def multiply(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def accessor_values(gltf, binary, index):
    accessor = gltf['accessors'][index]
    view = gltf['bufferViews'][accessor['bufferView']]
    components = {'SCALAR': 1, 'VEC2': 2, 'VEC3': 3, 'VEC4': 4}[accessor['type']]
    code = {5121: 'B', 5123: 'H', 5125: 'I', 5126: 'f'}[accessor['componentType']]
    size = struct.calcsize('<' + code)
    stride = view.get('byteStride', size * components)
    start = view.get('byteOffset', 0) + accessor.get('byteOffset', 0)
    return [struct.unpack_from('<' + code * components, binary, start + i * stride)
            for i in range(accessor['count'])]


def final_area(path):
    """Sum of the areas of the final file's triangles, placed by their nodes."""
    data = open(path, 'rb').read()
    magic, _, _ = struct.unpack_from('<4sII', data, 0)
    if magic != b'glTF':
        raise Unreadable('not a glTF binary')
    gltf, binary, at = None, b'', 12
    while at < len(data):
        length, kind = struct.unpack_from('<I4s', data, at)
        chunk = data[at + 8:at + 8 + length]
        if kind == b'JSON':
            gltf = json.loads(chunk)
        elif kind == b'BIN\0':
            binary = chunk
        at += 8 + length
    area, triangles = 0.0, 0
    identity = [[float(r == c) for c in range(4)] for r in range(4)]
    pending = [(n, identity) for s in gltf.get('scenes', []) for n in s.get('nodes', [])]
    while pending:
        index, parent = pending.pop()
        node = gltf['nodes'][index]
        world = multiply(parent, matrix_of(node))
        pending += [(child, world) for child in node.get('children', [])]
        if 'mesh' not in node:
            continue
        for primitive in gltf['meshes'][node['mesh']]['primitives']:
            if primitive.get('mode', 4) != 4:
                continue
            positions = [tuple(sum(world[r][c] * p[c] for c in range(3)) + world[r][3] for r in range(3))
                         for p in accessor_values(gltf, binary, primitive['attributes']['POSITION'])]
            if 'indices' in primitive:
                order = [i[0] for i in accessor_values(gltf, binary, primitive['indices'])]
            else:
                order = list(range(len(positions)))
            for t in range(0, len(order) - 2, 3):
                area += newell_area([positions[order[t]], positions[order[t + 1]], positions[order[t + 2]]])
                triangles += 1
    return area, triangles


def last_error(text):
    for line in reversed(text.splitlines()):
        if 'error:' in line:
            return line.split('error:', 1)[1].strip()
    return text.strip().splitlines()[-1] if text.strip() else 'no message'


rows, failures = [], 0
for number, source in enumerate(line.strip() for line in open(scene_list)):
    name = os.path.basename(source)
    try:
        expected, faces, large = source_area(source)
        unreadable = None if faces else 'no faces'
    except Unreadable as why:
        expected, faces, large, unreadable = None, 0, 0, str(why)
    if 'invalid' in source.split(os.sep):
        unreadable = unreadable or 'in the invalid set'
    output = os.path.join(scratch, f'{number:02d}', os.path.splitext(name)[0] + '.ovx')
    run = subprocess.run([exporter, source, '-o', output, '-q'] + export_options,
                         capture_output=True, text=True)
    if run.returncode != 0:
        why = last_error(run.stderr).replace(os.path.dirname(source) + os.sep, '')
        status = 'refused' if unreadable else 'FAIL'
        note = f'{why} (source: {unreadable})' if unreadable else why
        rows.append((name, status, '', '', '', note))
        failures += status == 'FAIL'
        continue
    if unreadable:
        rows.append((name, 'FAIL', '', '', '', f'exported although the source is unreadable: {unreadable}'))
        failures += 1
        continue
    try:
        got, triangles = final_area(output)
    except (Unreadable, KeyError, struct.error, ValueError) as why:
        rows.append((name, 'FAIL', f'{expected:.6g}', '', '', f'final file unreadable: {why}'))
        failures += 1
        continue
    check = subprocess.run(['node', validator, output], capture_output=True, text=True)
    first = check.stdout.splitlines()[0] if check.stdout else check.stderr.strip()
    verdict = first.split(': ', 1)[1] if ': ' in first else first
    notes = []
    difference = abs(got - expected) / expected if expected > 0 else abs(got)
    if difference > TOLERANCE:
        notes.append(f'area off by {100 * difference:.2f} %' +
                     (f'; {large} faces of more than four points' if large else ''))
    if check.returncode != 0:
        notes.append(f'validator: {verdict}')
    status = 'FAIL' if notes else 'ok'
    failures += status == 'FAIL'
    rows.append((name, status, f'{expected:.6g}', f'{got:.6g}', str(triangles), '; '.join(notes)))

header = ('scene', 'result', 'source area', 'final area', 'triangles', 'notes')
widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(5)]
for row in [header] + rows:
    print('  '.join(str(cell).ljust(width) for cell, width in zip(row, widths)) + '  ' + row[5])
print(f'{len(rows)} scenes: {sum(r[1] == "ok" for r in rows)} ok, '
      f'{sum(r[1] == "refused" for r in rows)} refused as expected, {failures} failed')
sys.exit(1 if failures else 0)
PYTHON
