#!/usr/bin/env python3
"""Writes the wheel parts the procedural wheels are built from: the tyre model "Tire" (its
"Side" mesh: two sidewalls and the tread, the inner ring sitting on the rim at radius 0.5) and
three rim models, each one unit across with its width along x. Run from this folder; the
output is deterministic."""
import base64
import json
import math
import struct

SEGMENTS = 36
HALF_WIDTH = 0.1575  # a width scale of 1 is a 315 mm tyre
INNER, OUTER = 0.5, 1.0 / 1.36


def ring(index_list, radius, x):
    out = {}
    for j, i in enumerate(index_list):
        a = 2.0 * math.pi * j / SEGMENTS
        out[i] = (x, radius * math.cos(a), radius * math.sin(a))
    return out


def write_gltf(path, name, vertices, faces):
    """One mesh of one primitive, its buffer inline. glTF is right-handed and the game mirrors
    x on reading, so x is written mirrored (and the faces wound the other way)."""
    pos = b"".join(struct.pack("<3f", -x, y, z) for (x, y, z) in vertices)
    idx = b"".join(struct.pack("<3I", a, c, b) for (a, b, c) in faces)
    lo = [min(v[i] if i else -v[0] for v in vertices) for i in range(3)]
    hi = [max(v[i] if i else -v[0] for v in vertices) for i in range(3)]
    data = pos + idx
    doc = {
        "asset": {"version": "2.0", "generator": "generate_wheels.py"},
        "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(pos), "target": 34962},
                        {"buffer": 0, "byteOffset": len(pos), "byteLength": len(idx), "target": 34963}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": len(vertices), "type": "VEC3",
                       "min": [round(v, 6) for v in lo], "max": [round(v, 6) for v in hi]},
                      {"bufferView": 1, "componentType": 5125, "count": 3 * len(faces), "type": "SCALAR"}],
    }
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def tyre_side():
    # Vertex numbering of the shared tyre model: the inner ring is 1, 72, 73 and the even
    # indices 2-70 and 76-142; everything else is on the outside of the tyre.
    inner_a = [1] + list(range(2, 71, 2))
    outer_a = [0] + list(range(3, 72, 2))
    inner_b = [72, 73] + list(range(76, 143, 2))
    outer_b = [74] + list(range(75, 144, 2))
    verts = {}
    verts.update(ring(inner_a, INNER, -HALF_WIDTH))
    verts.update(ring(outer_a, OUTER, -HALF_WIDTH))
    verts.update(ring(inner_b, INNER, HALF_WIDTH))
    verts.update(ring(outer_b, OUTER, HALF_WIDTH))
    verts[144] = (0.0, 0.0, 0.0)
    faces = []
    for j in range(SEGMENTS):
        k = (j + 1) % SEGMENTS
        faces += [(inner_a[j], outer_a[j], outer_a[k]), (inner_a[j], outer_a[k], inner_a[k])]
        faces += [(inner_b[j], outer_b[k], outer_b[j]), (inner_b[j], inner_b[k], outer_b[k])]
        faces += [(outer_a[j], outer_b[j], outer_b[k]), (outer_a[j], outer_b[k], outer_a[k])]
    write_gltf("TireSide.gltf", "Side", [verts[i] for i in range(145)], faces)


def rim(n, spokes, hub):
    """A rim barrel with a spoked face: `spokes` wedges cut out of the disc between the hub
    and the barrel."""
    verts, faces = [], []
    seg = spokes * 4
    for side in (-1, 1):
        for j in range(seg):
            a = 2.0 * math.pi * j / seg
            verts.append((side * 0.14, 0.5 * math.cos(a), 0.5 * math.sin(a)))
    for j in range(seg):
        k = (j + 1) % seg
        faces += [(j, seg + j, seg + k), (j, seg + k, k)]
    base = len(verts)
    for j in range(seg):
        a = 2.0 * math.pi * j / seg
        verts.append((0.1, hub * math.cos(a), hub * math.sin(a)))
        verts.append((0.1, 0.48 * math.cos(a), 0.48 * math.sin(a)))
    for j in range(seg):
        if j % 4 in (2, 3):
            continue  # the open part between two spokes
        k = (j + 1) % seg
        h0, o0, h1, o1 = base + 2 * j, base + 2 * j + 1, base + 2 * k, base + 2 * k + 1
        faces += [(h0, o1, o0), (h0, h1, o1)]
    write_gltf("Rim-%d.gltf" % n, "Rim-%d" % n, verts, faces)
    prefab = {"name": "Rim-%d" % n, "id": 1, "components": [
        {"type": "MeshFilter", "id": 2, "sharedMesh": "vehicle/Wheels/Rim-%d" % n},
        {"type": "MeshRenderer", "id": 3, "sharedMaterials": ["vehicle/Materials/Rim"], "shadowCastingMode": 1,
         "receiveShadows": True}]}
    with open("Rim-%d.prefab.json" % n, "w", encoding="utf-8") as f:
        json.dump(prefab, f, indent=1)
        f.write("\n")


def tire_prefab():
    prefab = {"name": "Tire", "id": 1, "components": [], "children": [
        {"name": "Side", "id": 2, "components": [
            {"type": "MeshFilter", "id": 3, "sharedMesh": "vehicle/Wheels/TireSide"},
            {"type": "MeshRenderer", "id": 4, "sharedMaterials": ["vehicle/Materials/Tyre"], "shadowCastingMode": 1,
             "receiveShadows": True}]}]}
    with open("../../Tire.prefab.json", "w", encoding="utf-8") as f:
        json.dump(prefab, f, indent=1)
        f.write("\n")


tyre_side()
tire_prefab()
for n, (spokes, hub) in enumerate([(5, 0.12), (8, 0.1), (12, 0.16)]):
    rim(n, spokes, hub)
