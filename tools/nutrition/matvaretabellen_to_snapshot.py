#!/usr/bin/env python3
"""Build the food-composition snapshot from the Norwegian food composition table's own export.

The app reads "assets/nutrition/matvaretabellen.json.gz" (format 1). When the Norwegian table
can be downloaded, save its JSON exports and run this script to replace the shipped snapshot:

    foods-nb.json      https://www.matvaretabellen.no/api/nb/foods.json
    nutrients-nb.json  https://www.matvaretabellen.no/api/nb/nutrients.json
    foods-en.json      https://www.matvaretabellen.no/api/en/foods.json       (optional)
    nutrients-en.json  https://www.matvaretabellen.no/api/en/nutrients.json   (optional)

    tools/nutrition/matvaretabellen_to_snapshot.py --foods foods-nb.json \
        --nutrients nutrients-nb.json --foods-en foods-en.json --nutrients-en nutrients-en.json \
        --date 2026-12-17 assets/nutrition/matvaretabellen.json.gz

Expected shape of the export (keys this script reads; others are ignored):
  foods:      {"foods": [{"foodId", "foodName", "searchKeywords": [...], "foodGroupId", "uri",
               "latinName", "calories": {"quantity"}, "energy": {"quantity"},
               "ediblePart": {"percent"},
               "portions": [{"portionName", "portionUnit", "quantity", "unit"}],
               "constituents": [{"nutrientId", "quantity"}]}]}
  nutrients:  {"nutrients": [{"nutrientId", "name", "unit", "decimalPrecision", "parentId"}]}
A bare list in place of the wrapping object is accepted too. A key the script needs and does not
find stops it with the food or nutrient named, so a changed export never yields a silently
broken snapshot.
"""

import argparse
import gzip
import json
import sys

SOURCE = "Matvaretabellen (Norwegian Food Safety Authority)"
SOURCE_URL = "https://www.matvaretabellen.no/"
BASE_NB = "https://www.matvaretabellen.no"
REQUIRED_IDS = ["Protein", "Karbo", "Fett", "Fiber", "Mono+Di", "Sukker", "Mettet", "NaCl"]


class ExportError(Exception):
    pass


def load_list(path, key):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    if isinstance(data, dict):
        data = data.get(key)
    if not isinstance(data, list):
        raise ExportError(f"{path}: expected a list under {key!r}")
    return data


def need(record, key, what):
    if key not in record or record[key] is None:
        raise ExportError(f"{what}: missing {key!r}")
    return record[key]


def quantity(record, key):
    value = record.get(key)
    if isinstance(value, dict):
        value = value.get("quantity")
    return value if isinstance(value, (int, float)) and not isinstance(value, bool) else None


def page_url(food, base):
    uri = food.get("uri") or food.get("url")
    if isinstance(uri, str) and uri:
        return uri if uri.startswith("http") else base + uri
    return None


def convert(foods_nb, nutrients_nb, foods_en, nutrients_en, fetched_at):
    english_nutrients = {n.get("nutrientId"): n.get("name") for n in nutrients_en}
    english_foods = {f.get("foodId"): f for f in foods_en}
    nutrients = []
    for n in nutrients_nb:
        nid = need(n, "nutrientId", "nutrient")
        entry = {"id": nid, "nb": need(n, "name", f"nutrient {nid}"),
                 "unit": need(n, "unit", f"nutrient {nid}")}
        if english_nutrients.get(nid):
            entry["en"] = english_nutrients[nid]
        if isinstance(n.get("decimalPrecision"), (int, float)):
            entry["decimals"] = int(n["decimalPrecision"])
        if n.get("parentId"):
            entry["parent"] = n["parentId"]
        nutrients.append(entry)
    ids = [n["id"] for n in nutrients]
    missing = [i for i in REQUIRED_IDS if i not in ids]
    if missing:
        raise ExportError(f"the nutrients lack the ids the app addresses: {', '.join(missing)}")
    position = {nid: i for i, nid in enumerate(ids)}

    foods = []
    for f in foods_nb:
        fid = need(f, "foodId", "food")
        what = f"food {fid}"
        values = [None] * len(nutrients)
        for c in f.get("constituents") or []:
            i = position.get(c.get("nutrientId"))
            q = quantity(c, "quantity") if "quantity" in c else None
            if i is not None and q is not None:
                values[i] = q
        while values and values[-1] is None:
            values.pop()
        url = page_url(f, BASE_NB)
        if url is None:
            raise ExportError(f"{what}: missing 'uri'")
        food = {"id": fid, "nb": need(f, "foodName", what), "url": url, "v": values}
        en = english_foods.get(fid)
        if en and en.get("foodName"):
            food["en"] = en["foodName"]
            en_url = page_url(en, BASE_NB)
            if en_url:
                food["urlEn"] = en_url
        keywords = [k for k in (f.get("searchKeywords") or []) if isinstance(k, str) and k]
        if isinstance(f.get("latinName"), str) and f["latinName"]:
            keywords.append(f["latinName"])
        if keywords:
            food["kw"] = keywords
        if isinstance(f.get("foodGroupId"), str):
            food["group"] = f["foodGroupId"]
        edible = f.get("ediblePart")
        edible = edible.get("percent") if isinstance(edible, dict) else edible
        if isinstance(edible, (int, float)) and not isinstance(edible, bool):
            food["edible"] = edible
        portions = []
        for p in f.get("portions") or []:
            grams = p.get("quantity")
            if p.get("unit", "g") == "g" and isinstance(grams, (int, float)):
                portions.append([need(p, "portionName", what), p.get("portionUnit") or "", grams])
        if portions:
            food["portions"] = portions
        kcal = quantity(f, "calories")
        kj = quantity(f, "energy")
        if kcal is not None:
            food["kcal"] = kcal
        if kj is not None:
            food["kj"] = kj
        foods.append(food)
    return {"format": 1, "source": SOURCE, "sourceUrl": SOURCE_URL, "fetchedAt": fetched_at,
            "nutrients": nutrients, "foods": foods}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--foods", required=True)
    parser.add_argument("--nutrients", required=True)
    parser.add_argument("--foods-en")
    parser.add_argument("--nutrients-en")
    parser.add_argument("--date", required=True, help="the day the export was taken, YYYY-MM-DD")
    parser.add_argument("out")
    args = parser.parse_args()
    try:
        snapshot = convert(
            load_list(args.foods, "foods"), load_list(args.nutrients, "nutrients"),
            load_list(args.foods_en, "foods") if args.foods_en else [],
            load_list(args.nutrients_en, "nutrients") if args.nutrients_en else [],
            args.date)
    except ExportError as e:
        sys.exit(f"matvaretabellen_to_snapshot: {e}")
    data = json.dumps(snapshot, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    with open(args.out, "wb") as out:
        with gzip.GzipFile(fileobj=out, mode="wb", compresslevel=9, mtime=0) as gz:
            gz.write(data)
    print(f"{len(snapshot['foods'])} foods, {len(data)} bytes of JSON", file=sys.stderr)


if __name__ == "__main__":
    main()
