#!/usr/bin/env python3
"""Reads a statistics JSON document with the json module and checks that the
text statistics report of the same conversion prints every one of its
figures: each expected line is formatted from the JSON with the text
report's own format and must be a line of the report.

    python3 stats_json_check.py NAME-stats.json NAME-stats.txt
Prints "ok", or the missing lines and exits 1."""
import json
import sys

MODE_NAMES = ["No Fix", "SPS", "DGPS", "RTK Float", "RTK Fixed", "DR", "SBAS", "Manual", "Simulator", "Unknown"]
MODE_KEYS = ["no_fix", "sps", "dgps", "rtk_float", "rtk_fixed", "dead_reckoning", "sbas", "manual", "simulator",
             "unknown_9"]
POS_ROWS = [(1, True), (6, True), (2, True), (3, True), (4, True), (5, True), (7, False), (8, False), (9, False)]
HDG_ROWS = [(1, True), (2, True), (3, True), (4, True), (5, True), (6, False), (7, False), (8, False), (9, False)]
SVS_COLUMNS = ["all", "gps_l1", "gps_l2", "glonass_g1", "glonass_g2", "galileo_e1", "galileo_e2", "beidou_b1",
               "beidou_b2", "sbas_l1"]


def size_suffix(n):
    if n >= 1048576:
        return " (%.2f MB)" % (n / 1048576)
    if n >= 1024:
        return " (%.2f KB)" % (n / 1024)
    return ""


def count_line(label, figure):
    return "%s%6u  (%6.2f %%)" % (label, figure["count"], figure["share_percent"])


def mode_lines(title, table, rows):
    lines = [title]
    for label, key in (("    All Fixes: ", "all_fixes"), ("    RTK Fixes: ", "rtk_fixes"),
                       ("       No fix: ", "no_fix_expected")):
        lines.append("%s%7u  (%6.2f %%)" % (label, table[key]["count"], table[key]["share_percent"]))
    for code, always in rows:
        figure = table["by_mode"][MODE_KEYS[code]]
        if always or figure["count"]:
            lines.append("   %10s: %7u  (%6.2f %%)" % (MODE_NAMES[code], figure["count"], figure["share_percent"]))
    return lines


def expected_lines(s):
    lines = ["%sGNSS Statistic Report" % s["title"], "  File Name:        %s" % s["input"]["path"]]
    lines.append("  QBP Data Length:  %u B%s" % (s["total_bytes"], size_suffix(s["total_bytes"])))
    lines.append("  Valid:            %u B%s" % (s["valid_bytes"], size_suffix(s["valid_bytes"])))
    lines.append("  Invalid:          %u B%s" % (s["invalid_bytes"], size_suffix(s["invalid_bytes"])))
    lines.append("  Errors Count:     %u" % s["error_count"])
    if s["error_rate_percent"] is not None:
        lines.append("  Errors Rate:      %.3f %%" % s["error_rate_percent"])
    rate = s["average_data_rate_bytes_per_s"]
    if rate is not None:
        lines.append("Average Data Rate:  %.1f B/s (%.1f KB/s)" % (rate, rate / 1024))
    receiver = s["receiver"]
    for label, key in (("Receiver Name:      ", "name"), ("Product ID:         ", "product_id"),
                       ("Serial Number:      ", "serial_number"), ("Firmware Version:   ", "firmware_version"),
                       ("Firmware Date:      ", "firmware_date"), ("Firmware ID:        ", "firmware_id")):
        lines.append(label + (receiver[key] if receiver[key] is not None else "n/a"))
    label = {"manual": "(manual)", "receiver": "", "default": "(default)"}[s["solution_frequency_source"]]
    lines.append("Solution Frequency: %.1f Hz %s" % (s["solution_frequency_hz"], label))
    lines.append("Heading Offset:     %.1f deg" % s["heading_offset_deg"])
    lines.append("  Start:            %10.3f s" % s["gps_tow_start_s"])
    lines.append("  End:              %10.3f s" % s["gps_tow_end_s"])
    d = s["distance_m"]
    lines.append("Distance Traveled:  %.1f m (%.1f km, %.1f mi)" % (d, s["distance_km"], s["distance_mi"]))
    assert abs(s["distance_km"] - d / 1000) < 1e-9 and abs(s["distance_mi"] - d / 1609.34) < 1e-9
    if s["duration_s"] > 0:
        lines.append(count_line("  Position:     ", s["position_epochs"]))
        lines.append(count_line("  Speed:        ", s["speed_epochs"]))
        lines.append(count_line("  Heading:      ", s["heading_epochs"]))
        if s["epochs_before_valid_tow"]:
            lines.append("Messages Before Valid TOW: %u" % s["epochs_before_valid_tow"])
        lines += mode_lines("Position Mode:", s["position_mode"], POS_ROWS)
        if s["ins_used_epochs"]["count"]:
            lines += ["INS Mode:", "         Used: %7u  (%6.2f %%)" % (s["ins_used_epochs"]["count"],
                                                                      s["ins_used_epochs"]["share_percent"])]
        hdg = s["heading_mode"]
        if sum(hdg["by_mode"][k]["count"] for k in MODE_KEYS):
            lines += mode_lines("Heading Mode:", hdg, HDG_ROWS)
        tracked = s["satellites_tracked"]
        if tracked is not None:
            cols = [tracked[c] for c in SVS_COLUMNS]
            lines.append("   Min:   %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u"
                         % tuple(c["min"] for c in cols))
            lines.append("   Max:   %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u  %5u     %5u"
                         % tuple(c["max"] for c in cols))
            lines.append("   Avg:    %6.1f    %6.1f %6.1f    %6.1f %6.1f    %6.1f %6.1f    %6.1f %6.1f    %6.1f"
                         % tuple(c["avg"] for c in cols))
        used = s["satellites_used"]
        if used is not None:
            lines += ["   Min:   %5u" % used["min"], "   Max:   %5u" % used["max"], "   Avg:   %7.1f" % used["avg"]]
        sog = s["speed_over_ground"]
        if sog is not None:
            for label, key in (("   Min: ", "min"), ("   Max: ", "max")):
                v = sog[key]
                lines.append("%s%6.2f m/s (%6.2f km/h, %6.2f mph)" % (label, v["mps"], v["kmh"], v["mph"]))
    for m in s["messages"]:
        lines.append(" %6u:  %6u (%4.1f%%)  %8u (%4.1f%%)    %s" % (m["id"], m["count"], m["count_share_percent"],
                                                                 m["bytes"], m["bytes_share_percent"], m["name"]))
    lines.append("  Total:%8u          %8u" % (s["messages_total_count"], s["valid_bytes"]))
    return lines


def main():
    with open(sys.argv[1], "rb") as f:
        stats = json.loads(f.read().decode("utf-8"))
    assert stats["format"] == "navdigest-stats/1", stats["format"]
    with open(sys.argv[2], "rb") as f:
        text = f.read().decode("utf-8").split("\r\n")
    # Numbers are numbers, not texts.
    for key in ("total_bytes", "valid_bytes", "duration_s", "distance_m", "epochs"):
        assert isinstance(stats[key], (int, float)) and not isinstance(stats[key], bool), key
    assert stats["total_bytes"] == stats["valid_bytes"] + stats["invalid_bytes"]
    assert stats["input"]["size_bytes"] >= stats["total_bytes"]
    duration = [line for line in text if line.startswith("Duration:")]
    assert duration and duration[0].startswith("Duration:           %.3f s" % stats["duration_s"]), duration
    missing = [line for line in expected_lines(stats) if line not in text]
    if missing:
        print("missing from %s:" % sys.argv[2])
        for line in missing:
            print(repr(line))
        sys.exit(1)
    print("ok")


main()
