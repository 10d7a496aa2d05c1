#!/usr/bin/env python3
"""summary.py [-v] RESULTS: tags, lost and changed per road of roads.sh's lines; -v lists them by file."""
import collections
import json
import re
import sys

verbose = "-v" in sys.argv
path = [a for a in sys.argv[1:] if a != "-v"][0]
roads = collections.OrderedDict()
for line in open(path):
    m = re.match(r"(\S+) (\S+) -> (\S+) (\{.*?\}) WARN: (.*)", line)
    if not m:
        continue
    name, source, output, found, warnings = m.groups()
    road = source + " -> " + output[len(source) + 1:]
    d = json.loads(found)
    r = roads.setdefault(road, [0, 0, 0, []])
    r[0] += d["total"]
    r[1] += len(d["lost"])
    r[2] += len(d["changed"])
    if d["lost"] or d["changed"]:
        r[3].append((name, d["lost"], d["changed"]))
for road, (total, lost, changed, files) in roads.items():
    print(f"{road:22} tags {total:5} lost {lost:4} changed {changed:4}")
    if verbose:
        for name, l, c in files:
            print(f"   {name}: lost {l}")
            for one in c:
                print(f"      ~ {one}")
