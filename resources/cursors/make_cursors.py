# Draws the preview cursors of this folder: python3 resources/cursors/make_cursors.py from the repository root.
import math, struct, zlib, sys
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(sum((px[y][x] for x in range(w)), ())) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
def segdist(px, py, a, b):
    ax, ay = a; bx, by = b; dx, dy = bx-ax, by-ay
    L = dx*dx+dy*dy
    t = 0 if L == 0 else max(0, min(1, ((px-ax)*dx+(py-ay)*dy)/L))
    return math.hypot(px-(ax+t*dx), py-(ay+t*dy))
def draw(path, size, segs, circles=()):
    px = []
    for y in range(size):
        row = []
        for x in range(size):
            d = min([segdist(x+.5, y+.5, a, b) for a, b in segs] + [abs(math.hypot(x+.5-cx, y+.5-cy)-r) for cx, cy, r in circles] + [99])
            row.append((255,255,255,255) if d < 1.0 else (0,0,0,255) if d < 2.2 else (0,0,0,0))
        px.append(row)
    png(path, size, size, px)
def arrow(a, b, head=4):
    ax, ay = a; bx, by = b; ang = math.atan2(by-ay, bx-ax)
    segs = [(a, b)]
    for end, base in ((b, ang+math.pi), (a, ang)):
        for s in (-0.6, 0.6):
            segs.append((end, (end[0]+head*math.cos(base+s), end[1]+head*math.sin(base+s))))
    return segs
def arc(cx, cy, r, a0, a1, n=12):
    pts = [(cx+r*math.cos(a0+(a1-a0)*i/n), cy+r*math.sin(a0+(a1-a0)*i/n)) for i in range(n+1)]
    segs = list(zip(pts, pts[1:]))
    for end, prev in ((pts[-1], pts[-2]), (pts[0], pts[1])):
        ang = math.atan2(end[1]-prev[1], end[0]-prev[0]) + math.pi
        for s in (-0.6, 0.6):
            segs.append((end, (end[0]+4*math.cos(ang+s), end[1]+4*math.sin(ang+s))))
    return segs
d = 'resources/cursors/'
draw(d+'cursorCropResizeUpDown.png', 21, arrow((10.5, 3), (10.5, 18)))
draw(d+'cursorCropResizeLeftRight.png', 21, arrow((3, 10.5), (18, 10.5)))
draw(d+'cursorCropResizeCornerDownUp.png', 21, arrow((4, 17), (17, 4)))
draw(d+'cursorCropResizeCornerUpDown.png', 21, arrow((4, 4), (17, 17)))
# Straighten: an arc around the picture's centre, seen from each region.
centre = {'LeftBottom': (-1, -1), 'LeftMiddle': (-1, 0), 'LeftTop': (-1, 1), 'RightBottom': (1, -1), 'RightMiddle': (1, 0), 'RightTop': (1, 1), 'Bottom': (0, -1), 'Top': (0, 1)}
for name, (sx, sy) in centre.items():
    # direction from the region towards the centre, in image rows (y down)
    ang = math.atan2(sy, -sx) if (sx or sy) else 0
    cx, cy = 10.5 + 14*math.cos(ang), 10.5 + 14*math.sin(ang)
    mid = math.atan2(10.5-cy, 10.5-cx)
    draw(d+'cursorCropStraighten-%s.png' % name, 21, arc(cx, cy, 14, mid-0.55, mid+0.55))
draw(d+'zoomin_cursor.png', 24, [((5, 2.5), (5, 7.5)), ((2.5, 5), (7.5, 5)), ((10, 10), (20, 20)), ((11, 11), (21, 21))], [(5.5, 5.5, 5)])
draw(d+'eyedropper.png', 32, [((4, 27), (18, 13)), ((5, 28), (19, 14)), ((16, 10), (22, 16)), ((20, 12), (25, 7)), ((21, 13), (26, 8))])
