#!/usr/bin/env python3
"""Writes the sixteen plate templates "Licenses/<Name>.prefab.json": a world-space canvas with
a white plate, a coloured band of the style's own and one label per shown field (the order the
plate component fills them in). Run from this folder; the output is deterministic."""
import json

# name, component class, shown fields, wide, band colour (r, g, b)
STYLES = [
    ("XQ", ["number"], True, (0.10, 0.30, 0.80)),
    ("Jordan", ["topNumber", "bottomNumber"], False, (0.05, 0.45, 0.20)),
    ("Bahrain", ["number"], True, (0.80, 0.10, 0.15)),
    ("Kuwait", ["topNumber", "bottomNumber"], False, (0.10, 0.55, 0.30)),
    ("KSA", ["arabicNumber", "englishNumber", "arabicLetter", "englishLetter"], False, (0.10, 0.40, 0.20)),
    ("Oman", ["englishNumber", "arabicLetter", "englishLetter"], False, (0.75, 0.15, 0.15)),
    ("Qatar", ["number"], True, (0.45, 0.05, 0.20)),
    ("UAE_AbuDhabi", ["leftNumber", "rightNumber"], False, (0.80, 0.10, 0.10)),
    ("UAE_Dubai", ["letter", "number"], True, (0.15, 0.15, 0.15)),
    ("Iraq", ["number"], True, (0.05, 0.35, 0.15)),
    ("Egypt", ["arabicNumber", "englishNumber", "arabicLetter", "englishLetter"], False, (0.20, 0.45, 0.85)),
    ("Libya", ["topNumber", "bottomNumber"], False, (0.05, 0.05, 0.05)),
    ("Sudan", ["leftArabicNumber", "leftEnglishNumber", "rightArabicNumber", "rightEnglishNumber"], False,
     (0.10, 0.40, 0.25)),
    ("Yemen", ["leftArabicNumber", "leftEnglishNumber", "rightArabicNumber", "rightEnglishNumber"], False,
     (0.70, 0.10, 0.10)),
    ("Turkey", ["leftNumber", "letter", "rightNumber"], True, (0.10, 0.25, 0.70)),
    ("Palestine", ["leftNumber", "rightNumber"], False, (0.05, 0.40, 0.15)),
]

WIDTH, HEIGHT, BAND = 520.0, 120.0, 60.0


def rect(x, y, w, h, ident):
    """A rectangle of the canvas in pixels from its lower left corner."""
    return {"type": "RectTransform", "id": ident, "anchorMin": [0, 0], "anchorMax": [0, 0],
            "anchoredPosition": [x + w / 2 - WIDTH / 2, y + h / 2 - HEIGHT / 2], "sizeDelta": [w, h],
            "pivot": [0.5, 0.5]}


def plate(country, name, fields, wide, band):
    ids = iter(range(1, 1000))
    labels = []
    children = [
        {"name": "Plate", "id": next(ids), "components": [
            rect(0, 0, WIDTH, HEIGHT, next(ids)),
            {"type": "Image", "id": next(ids), "fields": {"color": [0.97, 0.97, 0.95, 1], "raycastTarget": False}}]},
        {"name": "Band", "id": next(ids), "components": [
            rect(0, 0, BAND, HEIGHT, next(ids)),
            {"type": "Image", "id": next(ids),
             "fields": {"color": [band[0], band[1], band[2], 1], "raycastTarget": False}}]},
    ]
    # Two rows for the stacked styles, one row otherwise.
    rows = 2 if len(fields) == 4 or fields[0] == "topNumber" else 1
    per_row = (len(fields) + rows - 1) // rows
    cell_w = (WIDTH - BAND - 10) / per_row
    cell_h = HEIGHT / rows
    for i, field in enumerate(fields):
        row, col = divmod(i, per_row)
        text_id = next(ids)
        labels.append({"ref": text_id})
        children.append({"name": field, "id": next(ids), "components": [
            rect(BAND + 5 + col * cell_w, HEIGHT - (row + 1) * cell_h, cell_w, cell_h, next(ids)),
            {"type": "Text", "id": text_id, "text": "", "fontSize": int(cell_h * 0.6), "alignment": 4,
             "color": [0.05, 0.05, 0.05, 1], "raycastTarget": False, "supportRichText": False}]})
    canvas = {"name": "Canvas", "id": next(ids), "scale": [0.0075, 0.0075, 0.0075], "components": [
        {"type": "RectTransform", "id": next(ids), "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
         "anchoredPosition": [0, 0], "sizeDelta": [WIDTH, HEIGHT], "pivot": [0.5, 0.5]},
        {"type": "Canvas", "id": next(ids), "renderMode": 2}], "children": children}
    return {"name": "License-" + name, "id": next(ids), "components": [
        {"type": "LicenseBase", "id": next(ids), "IsReadOnly": True, "IsWide": wide, "LicenseCountry": country,
         "FieldLabels": labels}], "children": [canvas]}


for country, (name, fields, wide, band) in enumerate(STYLES):
    with open(name + ".prefab.json", "w", encoding="utf-8") as out:
        json.dump(plate(country, name, fields, wide, band), out, indent=1)
        out.write("\n")
