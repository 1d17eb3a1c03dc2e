#!/usr/bin/python3
"""Prints a MIDI file as JSON, read by mido: the file type, the division and each track's
messages with their absolute tick times."""
import json
import sys

import mido

midi = mido.MidiFile(sys.argv[1])
tracks = []
for track in midi.tracks:
    now = 0
    events = []
    for message in track:
        now += message.time
        event = {"type": message.type, "tick": now}
        for key in ("note", "velocity", "channel", "name"):
            if hasattr(message, key):
                event[key] = getattr(message, key)
        events.append(event)
    tracks.append(events)
print(json.dumps({"type": midi.type, "ticks_per_beat": midi.ticks_per_beat, "tracks": tracks}))
