#!/usr/bin/env python3
"""Reads a summary CSV with the csv module and checks its form: the header,
one row per log with 23 fields, numbers where figures are, and the row of
the log whose text statistics are given against that report.

    python3 summary_check.py SUMMARY.csv NAME-stats.txt
Prints "ok", or what is wrong and exits 1."""
import csv
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
with open(sys.argv[2], "rb") as f:
    text = f.read().decode("utf-8").split("\r\n")


def report(label):
    return [line for line in text if line.startswith(label)][0][len(label):]


problems = []
for row in rows:
    if len(row) != 23 or None in row:
        problems.append("row of %d fields: %r" % (len(row), row))
    if row["status"] == "done":
        for key in ("duration_s", "epochs", "distance_m", "valid_bytes", "invalid_bytes"):
            float(row[key])
        if row["sps_percent"]:
            float(row["sps_percent"])
name = sys.argv[2][: -len("-stats.txt")]
mine = [row for row in rows if row["input"].endswith("/" + name + ".qbp")]
if len(mine) != 1:
    problems.append("no single row for %s" % name)
else:
    row = mine[0]
    if report("Duration:           ").split(" ")[0] != row["duration_s"]:
        problems.append("duration %s" % row["duration_s"])
    if report("Distance Traveled:  ").split(" ")[0] != row["distance_m"]:
        problems.append("distance %s" % row["distance_m"])
    if report("  Valid:            ").split(" ")[0] != row["valid_bytes"]:
        problems.append("valid bytes %s" % row["valid_bytes"])
    if report("  Errors Rate:      ").split(" ")[0] != row["error_rate_percent"]:
        problems.append("error rate %s" % row["error_rate_percent"])
    if report("Receiver Name:      ") != row["receiver"]:
        problems.append("receiver %s" % row["receiver"])
    sps = [line for line in text if line.startswith("          SPS: ")][0]
    if sps.split("(")[1].split("%")[0].strip() != row["sps_percent"]:
        problems.append("SPS share %s in %r" % (row["sps_percent"], sps))
if problems:
    print("\n".join(problems))
    sys.exit(1)
print("ok")
