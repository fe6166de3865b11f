#!/usr/bin/python3
"""Prints the tags of a sound file as one JSON object, read by mutagen (a reader this project
did not write): title, artist, comment, software, and whether every ID3 text frame says UTF-8
for what it holds."""
import json
import sys

import mutagen
from mutagen.id3 import ID3

path = sys.argv[1]
found = mutagen.File(path)
out = {}
tags = found.tags if found is not None else None
if isinstance(tags, ID3):
    def text(key):
        frames = tags.getall(key)
        return str(frames[0].text[0]) if frames else ""
    out = {"title": text("TIT2"), "artist": text("TPE1"), "comment": text("COMM"),
           "software": text("TSSE"), "id3_version": tags.version[1],
           "utf8": all(f.encoding == 3 for f in tags.values() if hasattr(f, "encoding"))}
elif tags is not None:
    def text(key):
        values = tags.get(key) or []
        return values[0] if values else ""
    out = {"title": text("title"), "artist": text("artist"), "comment": text("comment"),
           "software": text("encoder"), "utf8": True}
print(json.dumps(out, ensure_ascii=False))
