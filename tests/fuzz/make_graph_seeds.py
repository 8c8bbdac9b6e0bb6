#!/usr/bin/env python3
"""Writes the seeds of fuzz_graph_description: a memory image of a graph of
two series (one of them a chain of two point blocks) with the graph state at
its start, and the plot file of the same graph.  The bytes are assembled here
from the record layouts, not by the module's own writer."""
import os
import struct
import sys

BASE = 0x10000


def far(offset):
    linear = BASE + offset
    return struct.pack('<I', (linear >> 4) << 16 | (linear & 15))


def put(image, at, data):
    image[at:at + len(data)] = data


image = bytearray(0x1020)
state = bytearray(312)
state[1] = ord('G')
for i in range(11):
    state[26 + 4 * i:30 + 4 * i] = far(0x400 + 90 * i)
state[84:88] = far(0x1000)
state[92] = 3
state[106:108] = struct.pack('<h', 3)
state[124] = 2
state[164:168] = far(0x200)
state[264:268] = far(0x800)
state[268:272] = far(0x880)
put(image, 0, state)

options = bytearray(234)
for j in range(4):
    options[172 + 4 * j:176 + 4 * j] = far(0x300)
put(image, 0x200, options)

legend = bytearray(b'\0' + b' ' * 8) * 36 + b'\xff' * 144
legend[0:9] = b'first\0   '
legend[324:328] = struct.pack('<I', 1)
put(image, 0x300, legend)

for i, text in enumerate([b'Seed title', b'', b'', b'', b'', b'variable', b'', b'mean', b'', b'', b'']):
    slot = bytearray(90)
    slot[6:9] = bytes([1, 79, 0])
    slot[9:9 + len(text) + 1] = text + b'\0'
    put(image, 0x400 + 90 * i, slot)


def header(name, kind, points, chain):
    h = bytearray(118)
    h[0:11] = name + b'\0' + b' ' * (10 - len(name))
    h[11:22] = b'\0' + b' ' * 10
    h[27] = kind
    h[28:34] = struct.pack('<hhh', points, points, points)
    h[34:38] = far(chain)
    h[81] = 12
    return h


def block(next_at, pts):
    b = (far(next_at) if next_at else b'\0' * 4) + struct.pack('<hh', len(pts), len(pts))
    for x, y in pts:
        b += struct.pack('<ff', x, y)
    return b


series1 = header(b'Cluster1', 1, 4, 0x900)
series2 = header(b'Cluster2', 0, 3, 0x980)
put(image, 0x800, series1)
put(image, 0x880, series2)
points1 = [(1, 9), (2, 8), (3, 7), (4, 6)]
points2 = [(1, 1), (2, 4), (3, 9)]
put(image, 0x900, block(0, points1))
put(image, 0x980, block(0x9C0, points2[:2]))
put(image, 0x9C0, block(0, points2[2:]))
layout = bytes([0, 0]) + struct.pack('<ffff', 0, 5, 100, 100)
put(image, 0x1000, layout)

plot = bytearray(b'\x05\x04\x03\x06G') + state[0:26]
for i in range(11):
    plot += image[0x400 + 90 * i:0x400 + 90 * (i + 1)]
plot += layout + state[124:128] + state[129:130] + state[130:134] + bytes([state[134], state[135], state[156]])
plot += struct.pack('<H', 0) + options + legend * 4
for h, pts in ((series1, points1), (series2, points2)):
    plot += h
    for x, y in pts:
        plot += struct.pack('<ff', x, y)
    plot += b'000' + bytes([0, 0])
plot += b'0'

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'corpus', 'fuzz_graph_description')
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, 'seed-two_series_image'), 'wb') as f:
    f.write(b'\0' + image)
with open(os.path.join(out, 'seed-two_series_plot_file'), 'wb') as f:
    f.write(b'\1' + plot)
