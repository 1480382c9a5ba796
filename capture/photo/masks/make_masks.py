# Draws the outline masks of the photo areas (python3 with Pillow; run inside this folder).
from PIL import Image, ImageDraw
import math

W, H = 640, 480
LINE = (255, 255, 255, 210)
AREA = (255, 200, 0, 90)
AREA_EDGE = (255, 200, 0, 230)

def hand(draw, mirror):
    def X(x): return W - x if mirror else x
    def poly(points, **kw):
        draw.polygon([(X(x), y) for x, y in points], **kw)
    # palm
    palm = [(200, 440), (180, 300), (200, 200), (420, 200), (440, 300), (430, 440)]
    # fingers (little to index on the left for a left hand seen palm up... kept simple)
    draw.line([(X(x), y) for x, y in palm + [palm[0]]], fill=LINE, width=4)
    fingers = [(215, 200, 150), (270, 200, 90), (325, 200, 70), (380, 200, 100)]
    for x, y, top in fingers:
        draw.rounded_rectangle([min(X(x), X(x + 45)), top, max(X(x), X(x + 45)), y], radius=20, outline=LINE, width=4)
    # thumb
    thumb = [(420, 330), (500, 260), (540, 220), (560, 240), (520, 310), (440, 390)]
    draw.line([(X(x), y) for x, y in thumb], fill=LINE, width=4)

def area_box(draw, box, mirror):
    x0, y0, x1, y1 = box
    if mirror:
        x0, x1 = W - x1, W - x0
    draw.ellipse([x0, y0, x1, y1], fill=AREA, outline=AREA_EDGE, width=3)

HAND_AREAS = {
    "ab嵴线": (300, 200, 390, 250),
    "bc嵴线": (250, 200, 340, 250),
    "cd嵴线": (200, 200, 290, 250),
    "大鱼际": (350, 320, 440, 430),
    "小鱼际": (190, 320, 290, 430),
    "手掌": (200, 210, 430, 430),
    "拇指侧面": (430, 220, 560, 390),
    "手掌侧面": (160, 220, 230, 440),
}

def foot(draw, mirror):
    def X(x): return W - x if mirror else x
    sole = [(260, 470), (230, 380), (230, 250), (250, 160), (300, 120), (400, 120), (440, 170), (430, 300), (400, 400), (360, 470)]
    draw.line([(X(x), y) for x, y in sole + [sole[0]]], fill=LINE, width=4)
    for cx, cy, r in [(400, 80, 32), (345, 70, 22), (300, 78, 19), (262, 95, 17), (232, 120, 15)]:
        draw.ellipse([X(cx) - r, cy - r, X(cx) + r, cy + r], outline=LINE, width=4)

FOOT_AREAS = {
    "拇趾球部": (330, 140, 440, 230),
    "拇指": (360, 40, 440, 120),
    "食指": (318, 43, 372, 97),
    "中指": (276, 54, 324, 102),
    "无名指": (240, 73, 284, 117),
    "小指": (212, 100, 252, 140),
}

def save(name, draw_fn):
    from PIL import ImageFilter
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    draw_fn(d)
    # a dark halo, so the outline shows on bright and dark scenes alike
    halo_alpha = img.getchannel("A").filter(ImageFilter.MaxFilter(5)).point(lambda a: min(a, 140))
    halo = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    halo.putalpha(halo_alpha)
    out = Image.alpha_composite(halo, img)
    out.save(name + ".png", optimize=True)

for side, mirror in (("左", False), ("右", True)):
    for part, box in HAND_AREAS.items():
        save(side + "手" + part, lambda d: (area_box(d, box, mirror), hand(d, mirror)))
    for part, box in FOOT_AREAS.items():
        save(side + "脚" + part, lambda d: (area_box(d, box, mirror), foot(d, mirror)))

def head(d):
    d.ellipse([230, 60, 410, 290], outline=LINE, width=4)
    d.arc([120, 300, 520, 620], 180, 360, fill=LINE, width=4)
save("采集照片", head)
