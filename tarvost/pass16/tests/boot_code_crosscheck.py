#!/usr/bin/env python3
"""Raw 16-bit boot code from a Debian package (grub-pc-bin's boot images)
listed by tarvost-bench --raw16, its instruction starts held against
ndisasm's over the same bytes: every byte is listed, every instruction both
start at has the same length in both, and nearly every instruction of the
listing starts where ndisasm starts one (they part only after data the
listing takes as data). The listing writes lock, repnz and repz as items of
their own (they are joined to the next item here) and takes encodings that
ndisasm leaves as "db" (82h, les and lds with a register) as instructions.

  boot_code_crosscheck.py TARVOST_BENCH WORK_FOLDER IMAGE...
"""
import os
import re
import subprocess
import sys

DATA = ("BYTE", "WORD", "DB ", "dw ")
PREFIXES = ("lock", "repnz", "repz")
ITEM = re.compile(r"^:(\d{4})\.([0-9A-F]{4}) ([0-9A-F]+) +(.*)$")


def listing_items(bench, image, work):
    out = os.path.join(work, os.path.basename(image) + ".lst")
    subprocess.run([bench, "--raw16", image, out], check=True, stdout=subprocess.DEVNULL)
    items = []
    with open(out, "rb") as f:
        for raw in f.read().split(b"\r\n"):
            m = ITEM.match(raw.decode("latin-1"))
            if m:
                segment, offset = int(m.group(1)), int(m.group(2), 16)
                items.append(((segment - 1) * 65536 + offset, len(m.group(3)) // 2, m.group(4)))
    return items


def ndisasm_starts(image):
    text = subprocess.run(["ndisasm", "-b", "16", image], check=True, capture_output=True, text=True).stdout
    starts = {}
    for line in text.splitlines():
        parts = line.split(None, 2)
        # Long instructions continue on a line of their own ("-hexbytes").
        if len(parts) >= 3 and not parts[0].startswith("-"):
            # (A lone prefix ndisasm lists before an encoding it leaves as
            # "db" counts as one of those.)
            unknown = parts[2].startswith("db ") or parts[2] in ("es", "cs", "ss", "ds", "fs", "gs", "o32", "a32")
            starts[int(parts[0], 16)] = (len(parts[1]) // 2, unknown)
    return starts


def joined(items):
    """The items with each lone lock, repnz or repz joined to the next."""
    out = []
    for at, n, text in items:
        if out and out[-1][2] in PREFIXES and out[-1][0] + out[-1][1] == at and not text.startswith(DATA):
            prev = out.pop()
            out.append((prev[0], prev[1] + n, prev[2] + " " + text))
        else:
            out.append((at, n, text))
    return out


def main():
    bench, work, images = sys.argv[1], sys.argv[2], sys.argv[3:]
    images = [i for i in images if os.path.isfile(i)]
    if not images:
        print("no boot images")
        return 1
    failed = 0
    for image in images:
        items = listing_items(bench, image, work)
        starts = ndisasm_starts(image)
        size = os.path.getsize(image)
        listed = sum(n for _, n, _ in items)
        # (A prefix before data stands alone; it is no instruction.)
        code = [(at, n, text) for at, n, text in joined(items) if not text.startswith(DATA) and text not in PREFIXES]
        shared = [(at, n, text) for at, n, text in code if at in starts]
        wrong = [(at, n, text, starts[at][0]) for at, n, text in shared
                 if starts[at][0] != n and not starts[at][1]]
        share = len(shared) / max(1, len(code))
        print(f"{os.path.basename(image)}: {size} bytes, {len(code)} instructions, "
              f"{len(shared)} at ndisasm's starts ({share:.0%}), {len(wrong)} of another length")
        for at, n, text, theirs in wrong[:10]:
            print(f"  {at:05X}: {text} ({n} bytes, ndisasm {theirs})")
        if listed != size or wrong or share < 0.9:
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
