"""The OBJ scenes the comparison converts, written into a folder under build/.

Each maker writes its files, then a stamp naming its parameters, and skips the
work when the stamp already says the same: the big scenes take a while in pure
Python, and a second benchmark run should not pay for them again.
"""
import gzip
import math
import os
import shutil

import image_files

# Debian's openfoam-examples ships these two surfaces gzipped.
OPENFOAM_EXAMPLES = "/usr/share/doc/openfoam-examples/examples"
OPENFOAM_SURFACES = {
    "motorBike": "resources/geometry/motorBike.obj.gz",
    "buildings": "incompressible/simpleFoam/windAroundBuildings/constant/triSurface/buildings.obj.gz",
}

TEXTURE_FORMATS = ["bmp", "png", "jpg", "tga"]


class Scene:
    """An OBJ file to convert and the number of triangles it makes."""

    def __init__(self, name, obj, triangles):
        self.name, self.obj, self.triangles = name, obj, triangles


def _is_current(folder, stamp):
    try:
        with open(os.path.join(folder, "stamp")) as f:
            return f.read() == stamp
    except OSError:
        return False


def _write_stamp(folder, stamp):
    with open(os.path.join(folder, "stamp"), "w") as f:
        f.write(stamp)


def _fresh_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def make_terrain(root, quads_per_side, texture_size):
    """A rolling height field of quads over shared, textured vertices, in four
    objects: three in different smooth groups and one with smoothing off."""
    folder = os.path.join(root, "terrain")
    obj = os.path.join(folder, "terrain.obj")
    n = quads_per_side
    triangles = n * n * 2
    stamp = f"terrain {n} {texture_size}\n"
    if _is_current(folder, stamp):
        return Scene("terrain", obj, triangles)
    _fresh_folder(folder)
    image_files.write_texture(os.path.join(folder, "ground.png"), texture_size, 0)
    with open(os.path.join(folder, "terrain.mtl"), "w") as f:
        f.write("newmtl ground\nKd 0.8 0.75 0.6\nKs 0.1 0.1 0.1\nNs 20\nmap_Kd ground.png\n")

    side = n + 1
    with open(obj, "w") as f:
        f.write("mtllib terrain.mtl\n")
        for y in range(side):
            f.write("".join(
                "v %.4f %.4f %.4f\n" % (x * 0.1, 0.6 * math.sin(x * 0.031) * math.cos(y * 0.047), y * 0.1)
                for x in range(side)))
        for y in range(side):
            v = y / n
            f.write("".join("vt %.5f %.5f\n" % (x / n, v) for x in range(side)))
        parts = 4
        for part in range(parts):
            f.write(f"o terrain_{part}\nusemtl ground\n")
            f.write("s off\n" if part == parts - 1 else f"s {part + 1}\n")
            for y in range(part * n // parts, (part + 1) * n // parts):
                row = y * side + 1
                f.write("".join(
                    "f {0}/{0} {1}/{1} {2}/{2} {3}/{3}\n".format(a, a + side, a + side + 1, a + 1)
                    for a in range(row, row + n)))
    _write_stamp(folder, stamp)
    return Scene("terrain", obj, triangles)


def _write_city_materials(folder, materials, textures, texture_sizes):
    os.makedirs(os.path.join(folder, "textures"))
    names = []
    for t in range(textures):
        name = f"textures/t{t:02d}.{TEXTURE_FORMATS[t % len(TEXTURE_FORMATS)]}"
        image_files.write_texture(os.path.join(folder, name), texture_sizes[t % len(texture_sizes)], t)
        names.append(name)
    with open(os.path.join(folder, "city.mtl"), "w") as f:
        for m in range(materials):
            f.write(f"newmtl m{m:02d}\n")
            colour = ((m * 7 % 10) / 10, (m * 3 % 10) / 10, (m % 10) / 10)
            f.write("Kd %.3f %.3f %.3f\nNs %d\n" % (*colour, 10 + m))
            # The last few materials stay untextured, as real scenes mix both.
            if m < materials - materials // 25:
                f.write(f"map_Kd {names[m % textures]}\n")


def _write_city_obj(path, groups, quads_per_side, columns, tiles, materials):
    """Groups of small bumped grids, each with its own vertices, material and
    smoothing, laid out in a grid of columns; tiles repeats the layout 2 x 2."""
    n = quads_per_side
    side = n + 1
    rows_of_groups = (groups + columns - 1) // columns
    spacing = 1.5
    with open(path, "w") as f:
        f.write("mtllib city.mtl\n")
        for tile in range(tiles):
            tile_x = (tile % 2) * columns * spacing
            tile_z = (tile // 2) * rows_of_groups * spacing
            for g in range(groups):
                ox = tile_x + (g % columns) * spacing
                oz = tile_z + (g // columns) * spacing
                height = 0.2 + (g % 7) * 0.1
                lines = [f"g block_{tile}_{g}\nusemtl m{g % materials:02d}\n"]
                lines.append("s off\n" if g % 3 == 0 else "s 1\n")
                for y in range(side):
                    for x in range(side):
                        bump = height * math.sin(math.pi * x / n) * math.sin(math.pi * y / n)
                        lines.append("v %.4f %.4f %.4f\n" % (ox + x / n, bump, oz + y / n))
                for y in range(side):
                    for x in range(side):
                        lines.append("vt %.4f %.4f\n" % (x / n, y / n))
                # Negative (relative) indices inside each group, as many exporters write them.
                count = side * side
                for y in range(n):
                    for x in range(n):
                        a = y * side + x - count
                        lines.append("f {0}/{0} {1}/{1} {2}/{2} {3}/{3}\n".format(
                            a, a + side, a + side + 1, a + 1))
                f.write("".join(lines))


def make_city(root, groups, quads_per_side, texture_sizes, materials=50, textures=16, name="city",
              tile_counts=(1, 4)):
    """Scenes over the same materials and textures (of every format): the
    groups once ("city"), and tiled 2 x 2 ("city_x4")."""
    folder = os.path.join(root, name)
    columns = max(1, int(math.sqrt(groups)))
    per_tile = groups * quads_per_side * quads_per_side * 2
    tile_counts = list(tile_counts)
    names = [name if tiles == 1 else f"{name}_x{tiles}" for tiles in tile_counts]
    scenes = [Scene(scene, os.path.join(folder, scene + ".obj"), per_tile * tiles)
              for scene, tiles in zip(names, tile_counts)]
    stamp = f"city {groups} {quads_per_side} {texture_sizes} {tile_counts} {materials} {textures}\n"
    if _is_current(folder, stamp):
        return scenes
    _fresh_folder(folder)
    _write_city_materials(folder, materials, textures, texture_sizes)
    for scene, tiles in zip(scenes, tile_counts):
        _write_city_obj(scene.obj, groups, quads_per_side, columns, tiles, materials)
    _write_stamp(folder, stamp)
    return scenes


def openfoam_available():
    return all(os.path.exists(os.path.join(OPENFOAM_EXAMPLES, p)) for p in OPENFOAM_SURFACES.values())


def make_openfoam(root, name):
    """One of the example surfaces, unpacked; None when the package is missing."""
    source = os.path.join(OPENFOAM_EXAMPLES, OPENFOAM_SURFACES[name])
    if not os.path.exists(source):
        return None
    folder = os.path.join(root, name)
    obj = os.path.join(folder, name + ".obj")
    stamp = f"{name} {os.path.getsize(source)}\n"
    if not _is_current(folder, stamp):
        _fresh_folder(folder)
        with gzip.open(source, "rb") as packed, open(obj, "wb") as out:
            shutil.copyfileobj(packed, out)
        _write_stamp(folder, stamp)
    triangles = 0
    with open(obj, "rb") as f:
        for line in f:
            if line.startswith(b"f "):
                triangles += len(line.split()) - 3
    return Scene(name, obj, triangles)
