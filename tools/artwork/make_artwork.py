#!/usr/bin/env python3
"""Writes the app's own artwork (resources/images/*.svg): simple flat pictures in the
palette (accent #715AFF, peach #FFE1CB to lavender #E9E1F4). Run it again after a change
here; the SVG files are committed."""
import pathlib

OUT = pathlib.Path(__file__).resolve().parents[2] / "resources" / "images"

ACCENT = "#715AFF"
PEACH = "#FFE1CB"
LAVENDER = "#E9E1F4"
ORCHID = "#D97BFF"
ORANGE = "#FFB266"
BROWN = "#4A2A1B"
PINK = "#FFAFCC"
APRICOT = "#FFCCAD"


def svg(size, body, defs=""):
    w, h = size
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'<defs>{defs}</defs>\n{body}\n</svg>\n')


def linear(id_, top, bottom, x2="0", y2="1"):
    return (f'<linearGradient id="{id_}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


def sparkle(cx, cy, r, fill="#FFFFFF", opacity=1.0):
    k = r * 0.28
    return (f'<path d="M{cx},{cy - r} Q{cx + k},{cy - k} {cx + r},{cy} Q{cx + k},{cy + k} {cx},{cy + r} '
            f'Q{cx - k},{cy + k} {cx - r},{cy} Q{cx - k},{cy - k} {cx},{cy - r} Z" fill="{fill}" '
            f'opacity="{opacity}"/>')


def write(name, text):
    (OUT / f"{name}.svg").write_text(text)


def splash_icon():
    defs = linear("bg", ACCENT, ORCHID, "1", "1")
    body = ('<rect width="200" height="200" fill="url(#bg)"/>'
            '<circle cx="100" cy="104" r="58" fill="#FFFFFF" opacity="0.16"/>'
            + sparkle(100, 100, 52) + sparkle(150, 52, 16, opacity=0.9) + sparkle(54, 150, 11, opacity=0.8))
    write("splash_icon", svg((200, 200), body, defs))


def home_icon():
    defs = (linear("sky", PEACH, LAVENDER) + linear("card", ACCENT, ORCHID, "1", "1")
            + linear("photo", "#9FD3FF", "#D6F0FF"))
    body = (
        # the plain photo, tilted back
        '<g transform="rotate(-10 110 140)">'
        '<rect x="40" y="60" width="130" height="160" rx="16" fill="#FFFFFF"/>'
        '<rect x="52" y="72" width="106" height="110" rx="10" fill="url(#photo)"/>'
        '<circle cx="105" cy="115" r="20" fill="#F2C9A5"/>'
        '<path d="M70 182 Q105 140 140 182 Z" fill="#7B8CA6"/></g>'
        # the anime picture in front
        '<g transform="rotate(8 190 130)">'
        '<rect x="120" y="40" width="130" height="160" rx="16" fill="#FFFFFF"/>'
        '<rect x="132" y="52" width="106" height="110" rx="10" fill="url(#card)"/>'
        '<path d="M160 110 Q185 60 212 110 L212 126 Q185 100 160 126 Z" fill="#2E1A5C"/>'
        '<circle cx="186" cy="116" r="20" fill="#FFE6D5"/>'
        '<ellipse cx="178" cy="116" rx="4" ry="6" fill="#2E1A5C"/>'
        '<ellipse cx="194" cy="116" rx="4" ry="6" fill="#2E1A5C"/>'
        '<path d="M150 162 Q186 128 222 162 Z" fill="#FFFFFF" opacity="0.8"/></g>'
        + sparkle(262, 40, 18, ACCENT) + sparkle(36, 44, 12, ORCHID) + sparkle(270, 206, 10, ORANGE))
    write("home_icon", svg((300, 240), body, defs))


def onboarding(name, content):
    defs = linear("card", ACCENT, ORCHID, "1", "1") + linear("glow", "#FFFFFF", LAVENDER)
    body = ('<circle cx="200" cy="210" r="170" fill="url(#glow)" opacity="0.9"/>'
            # a phone
            '<rect x="120" y="40" width="160" height="320" rx="28" fill="#1F1640"/>'
            '<rect x="130" y="52" width="140" height="296" rx="20" fill="#FFFFFF"/>'
            + content)
    write(name, svg((400, 400), body, defs))


def first_onboarding():
    tiles = "".join(
        f'<rect x="{140 + i * 44}" y="262" width="36" height="36" rx="8" fill="{c}"/>'
        for i, c in enumerate([ORANGE, ACCENT, PINK]))
    content = ('<rect x="142" y="70" width="116" height="170" rx="12" fill="url(#card)"/>'
               '<circle cx="200" cy="140" r="30" fill="#FFE6D5"/>'
               '<path d="M168 138 Q200 84 232 138 L232 120 Q200 70 168 120 Z" fill="#2E1A5C"/>'
               '<ellipse cx="189" cy="142" rx="5" ry="8" fill="#2E1A5C"/>'
               '<ellipse cx="211" cy="142" rx="5" ry="8" fill="#2E1A5C"/>'
               '<path d="M156 240 Q200 186 244 240 Z" fill="#FFFFFF" opacity="0.85"/>'
               + tiles + '<rect x="180" y="310" width="40" height="6" rx="3" fill="#D9D2EE"/>'
               + sparkle(300, 80, 22, ACCENT) + sparkle(92, 130, 14, ORCHID) + sparkle(310, 300, 12, ORANGE))
    onboarding("first_onboarding", content)


def second_onboarding():
    content = ('<rect x="142" y="70" width="116" height="150" rx="12" fill="url(#card)"/>'
               '<path d="M200 190 C160 160 160 120 185 118 C195 117 200 126 200 130 '
               'C200 126 205 117 215 118 C240 120 240 160 200 190 Z" fill="#FFFFFF"/>'
               '<rect x="150" y="240" width="100" height="36" rx="18" fill="' + ACCENT + '"/>'
               '<path d="M200 248 L200 266 M192 259 L200 267 L208 259" stroke="#FFFFFF" stroke-width="4" '
               'fill="none" stroke-linecap="round" stroke-linejoin="round"/>'
               '<circle cx="174" cy="306" r="12" fill="' + PINK + '"/>'
               '<circle cx="200" cy="306" r="12" fill="' + ORANGE + '"/>'
               '<circle cx="226" cy="306" r="12" fill="' + ORCHID + '"/>'
               + sparkle(306, 96, 20, ORCHID) + sparkle(96, 250, 16, ACCENT) + sparkle(300, 320, 10, ORANGE))
    onboarding("second_onboarding", content)


def tile(name, top, bottom, motif):
    defs = linear("bg", top, bottom)
    write(name, svg((160, 160), f'<rect width="160" height="160" fill="url(#bg)"/>{motif}', defs))


def thumbnails():
    face = ('<circle cx="80" cy="88" r="34" fill="#FFE6D5"/>'
            '<path d="M42 88 Q50 30 80 34 Q112 30 118 88 L108 70 L96 80 L84 62 L70 80 L58 66 Z" fill="{hair}"/>'
            '<ellipse cx="68" cy="94" rx="6" ry="9" fill="{eyes}"/><ellipse cx="92" cy="94" rx="6" ry="9" '
            'fill="{eyes}"/><circle cx="70" cy="90" r="2.5" fill="#FFFFFF"/><circle cx="94" cy="90" r="2.5" '
            'fill="#FFFFFF"/><path d="M74 112 Q80 116 86 112" stroke="#C0685A" stroke-width="2.5" fill="none" '
            'stroke-linecap="round"/>')
    tile("anime", "#B9A8FF", ACCENT, face.format(hair="#2E1A5C", eyes="#2E1A5C") + sparkle(130, 30, 10))
    tile("ghibli", "#A9DBFF", "#E6F6FF",
         '<ellipse cx="60" cy="44" rx="26" ry="12" fill="#FFFFFF"/><ellipse cx="82" cy="40" rx="20" ry="14" '
         'fill="#FFFFFF"/><path d="M0 120 Q40 80 90 110 Q130 86 160 104 L160 160 L0 160 Z" fill="#6CC26E"/>'
         '<path d="M0 140 Q60 112 160 136 L160 160 L0 160 Z" fill="#3E9B53"/>'
         '<circle cx="120" cy="96" r="10" fill="#2F7D44"/><rect x="118" y="104" width="4" height="10" '
         'fill="#6B4A2B"/>')
    tile("shonen", "#FFD36E", "#FF7A3D",
         ''.join(f'<path d="M80 80 L{x} {y}" stroke="#FFFFFF" stroke-width="3" opacity="0.6"/>'
                 for x, y in [(0, 10), (40, 0), (120, 0), (160, 20), (160, 120), (0, 140), (150, 160), (10, 160)])
         + '<path d="M92 24 L58 88 L80 88 L66 136 L106 68 L84 68 L98 24 Z" fill="#FFFFFF" stroke="#B8360F" '
         'stroke-width="3" stroke-linejoin="round"/>')
    tile("seinen", "#3A3F5C", "#151827",
         '<circle cx="112" cy="42" r="18" fill="#F4EBD0"/><circle cx="104" cy="38" r="16" fill="#2E3350"/>'
         '<path d="M10 160 L10 100 L34 100 L34 80 L58 80 L58 112 L78 112 L78 70 L104 70 L104 104 L126 104 '
         'L126 90 L150 90 L150 160 Z" fill="#0C0E18"/>'
         + ''.join(f'<rect x="{x}" y="{y}" width="5" height="6" fill="#F6C66B"/>'
                   for x, y in [(18, 110), (40, 92), (84, 80), (90, 96), (132, 100), (64, 122)]))
    tile("cyberpunk", "#2A0B4A", "#FF2E88",
         ''.join(f'<path d="M{x} 160 L80 96" stroke="#00F0FF" stroke-width="1.5" opacity="0.7"/>'
                 for x in range(-80, 260, 40))
         + ''.join(f'<path d="M0 {y} L160 {y}" stroke="#00F0FF" stroke-width="1.5" opacity="0.7"/>'
                   for y in (112, 126, 144))
         + '<path d="M16 96 L16 50 L36 50 L36 30 L52 30 L52 96 M64 96 L64 40 L84 40 L84 96 M100 96 L100 22 '
         'L120 22 L120 60 L140 60 L140 96" fill="#12042A" stroke="#FF4FD8" stroke-width="2"/>')
    tile("gumball", "#7FD3FF", "#3FA4F0",
         '<path d="M46 60 L40 26 L66 48 Z M114 60 L120 26 L94 48 Z" fill="#5AB8F5" stroke="#FFFFFF" '
         'stroke-width="3"/><circle cx="80" cy="84" r="44" fill="#5AB8F5" stroke="#FFFFFF" stroke-width="3"/>'
         '<circle cx="64" cy="78" r="14" fill="#FFFFFF"/><circle cx="96" cy="78" r="14" fill="#FFFFFF"/>'
         '<circle cx="66" cy="80" r="5" fill="#1E2A3A"/><circle cx="94" cy="80" r="5" fill="#1E2A3A"/>'
         '<path d="M66 104 Q80 116 94 104" stroke="#1E2A3A" stroke-width="3" fill="none" '
         'stroke-linecap="round"/>')
    tile("ben", "#2B2B2B", "#111111",
         '<circle cx="80" cy="80" r="50" fill="#1C1C1C" stroke="#7CFF4F" stroke-width="8"/>'
         '<path d="M56 52 L104 52 L84 80 L104 108 L56 108 L76 80 Z" fill="#7CFF4F"/>')
    tile("ricky", "#0B2A1F", "#123D2B",
         '<circle cx="80" cy="80" r="54" fill="#5BE37D" opacity="0.35"/>'
         '<circle cx="80" cy="80" r="42" fill="#8CFF6B"/>'
         '<path d="M80 80 m-4 0 a4 4 0 1 1 8 0 a12 12 0 1 1 -24 0 a20 20 0 1 1 40 0 a28 28 0 1 1 -56 0" '
         'stroke="#1F7A3A" stroke-width="4" fill="none"/>')
    tile("villain", "#3B0A0A", "#0E0202",
         '<path d="M40 70 L30 24 L60 56 Z M120 70 L130 24 L100 56 Z" fill="#7A0F0F"/>'
         '<ellipse cx="80" cy="90" rx="44" ry="48" fill="#1A0505"/>'
         '<path d="M54 82 L74 90 L54 94 Z M106 82 L86 90 L106 94 Z" fill="#FF2B2B"/>'
         '<path d="M60 118 L70 112 L80 120 L90 112 L100 118" stroke="#FF2B2B" stroke-width="3" fill="none"/>')
    tile("daria", "#FFB27A", "#E0743A",
         '<circle cx="80" cy="86" r="40" fill="#F5D3B5"/>'
         '<path d="M38 84 Q40 36 80 38 Q120 36 122 84 L112 70 Q80 56 48 70 Z" fill="#5A2E1A"/>'
         '<circle cx="64" cy="90" r="14" fill="#FFFFFF" stroke="#1E1E1E" stroke-width="4"/>'
         '<circle cx="96" cy="90" r="14" fill="#FFFFFF" stroke="#1E1E1E" stroke-width="4"/>'
         '<path d="M78 90 L82 90" stroke="#1E1E1E" stroke-width="4"/>'
         '<circle cx="64" cy="92" r="3" fill="#1E1E1E"/><circle cx="96" cy="92" r="3" fill="#1E1E1E"/>')
    tile("archer", "#4C5B7A", "#26304A",
         '<circle cx="80" cy="84" r="48" fill="#FFFFFF"/><circle cx="80" cy="84" r="36" fill="#E4483E"/>'
         '<circle cx="80" cy="84" r="24" fill="#FFFFFF"/><circle cx="80" cy="84" r="12" fill="#E4483E"/>'
         '<path d="M80 84 L140 24" stroke="#3A2A1A" stroke-width="4"/>'
         '<path d="M132 22 L146 18 L142 32 Z" fill="#3A2A1A"/>')
    tile("airbending", "#BFE9FF", "#7CC7F2",
         '<path d="M24 60 Q70 30 100 56 Q120 76 100 88 Q84 96 78 82" stroke="#FFFFFF" stroke-width="7" '
         'fill="none" stroke-linecap="round"/>'
         '<path d="M30 100 Q80 80 120 100 Q138 110 128 122 Q118 130 110 120" stroke="#FFFFFF" stroke-width="7" '
         'fill="none" stroke-linecap="round"/>'
         '<path d="M20 130 Q60 120 90 132" stroke="#FFFFFF" stroke-width="5" fill="none" '
         'stroke-linecap="round" opacity="0.8"/>')
    tile("horseman", "#F2B36F", "#C0703A",
         '<path d="M50 132 L50 72 Q50 36 80 36 Q110 36 110 72 L110 132" stroke="#5B3A1E" stroke-width="18" '
         'fill="none" stroke-linecap="round"/>'
         + ''.join(f'<circle cx="{x}" cy="{y}" r="3.5" fill="#F2D7A8"/>'
                   for x, y in [(50, 110), (50, 86), (60, 54), (100, 54), (110, 86), (110, 110)]))
    tile("hero", "#5B8DEF", "#2F55C9",
         '<path d="M80 24 L126 40 L122 88 Q116 124 80 140 Q44 124 38 88 L34 40 Z" fill="#FFFFFF"/>'
         '<path d="M80 34 L116 46 L113 88 Q108 116 80 130 Q52 116 47 88 L44 46 Z" fill="#E4483E"/>'
         '<path d="M80 58 L87 76 L106 76 L91 88 L97 106 L80 95 L63 106 L69 88 L54 76 L73 76 Z" '
         'fill="#FFD36E"/>')
    tile("kdrama", "#FFD1E1", PINK,
         '<path d="M80 132 C30 98 30 52 58 50 C70 49 78 58 80 66 C82 58 90 49 102 50 C130 52 130 98 80 132 Z" '
         'fill="#FF5C8D"/>' + sparkle(118, 40, 12) + sparkle(40, 116, 8))
    tile("mountain_town", "#CFE3FF", "#F1F6FF",
         '<path d="M0 110 L46 50 L80 96 L110 60 L160 120 L160 160 L0 160 Z" fill="#7B8CA6"/>'
         '<path d="M46 50 L36 64 L46 60 L56 66 Z M110 60 L100 74 L110 70 L120 76 Z" fill="#FFFFFF"/>'
         '<path d="M0 130 L160 124 L160 160 L0 160 Z" fill="#FFFFFF"/>'
         + ''.join(f'<rect x="{x}" y="116" width="20" height="18" fill="{c}"/>'
                   f'<path d="M{x - 3} 118 L{x + 10} 106 L{x + 23} 118 Z" fill="#8A3B2A"/>'
                   for x, c in [(28, "#F2C46B"), (70, "#E98C6B"), (112, "#9CC7A4")]))
    tile("peter", "#FFE08A", "#F2B441",
         '<rect x="28" y="36" width="104" height="78" rx="12" fill="#3C3C46"/>'
         '<rect x="36" y="44" width="88" height="62" rx="8" fill="#8FD3FF"/>'
         '<circle cx="80" cy="80" r="18" fill="#FFE6D5"/><circle cx="73" cy="76" r="5" fill="#FFFFFF" '
         'stroke="#1E1E1E" stroke-width="2"/><circle cx="87" cy="76" r="5" fill="#FFFFFF" stroke="#1E1E1E" '
         'stroke-width="2"/><path d="M60 114 L50 130 M100 114 L110 130" stroke="#3C3C46" stroke-width="5" '
         'stroke-linecap="round"/>')
    tile("burgers", "#FFE5C2", "#FFC98A",
         '<path d="M36 76 Q36 40 80 40 Q124 40 124 76 Z" fill="#E2A04A"/>'
         + ''.join(f'<ellipse cx="{x}" cy="{y}" rx="2.5" ry="1.5" fill="#FFF3D6"/>'
                   for x, y in [(62, 56), (80, 50), (98, 58), (72, 66), (90, 66)])
         + '<path d="M32 80 L128 80 L122 88 L112 82 L100 90 L88 82 L76 90 L64 82 L52 90 L40 82 Z" '
         'fill="#6CC26E"/><rect x="34" y="88" width="92" height="14" rx="7" fill="#7A3E1E"/>'
         '<rect x="36" y="102" width="88" height="6" fill="#FFCF3A"/>'
         '<path d="M36 110 L124 110 Q124 126 80 126 Q36 126 36 110 Z" fill="#E2A04A"/>')


def app_icon(name, top, bottom, motif):
    defs = linear("bg", top, bottom, "1", "1")
    write(name, svg((120, 120), f'<rect width="120" height="120" fill="url(#bg)"/>{motif}', defs))


def other_app_icons():
    app_icon("sketchify", "#FFFFFF", "#E6E6EE",
             '<path d="M30 90 L36 72 L78 30 L90 42 L48 84 Z" fill="#4A4A58"/>'
             '<path d="M78 30 L84 24 Q88 20 92 24 L96 28 Q100 32 96 36 L90 42 Z" fill="' + ORCHID + '"/>'
             '<path d="M30 90 L36 72 L48 84 Z" fill="#F2D3B0"/>'
             '<path d="M24 100 Q50 92 70 100 T100 98" stroke="#4A4A58" stroke-width="3" fill="none"/>')
    app_icon("avatarly", ACCENT, ORCHID,
             '<circle cx="60" cy="48" r="20" fill="#FFFFFF"/>'
             '<path d="M24 100 Q28 70 60 70 Q92 70 96 100 Z" fill="#FFFFFF"/>' + sparkle(94, 26, 10))
    app_icon("colorize", ORANGE, PINK,
             '<path d="M60 24 Q98 24 98 58 Q98 76 80 76 L70 76 Q62 76 64 86 Q66 96 58 96 Q22 96 22 60 '
             'Q22 24 60 24 Z" fill="#FFFFFF"/>'
             '<circle cx="44" cy="52" r="7" fill="#E4483E"/><circle cx="60" cy="40" r="7" fill="' + ACCENT + '"/>'
             '<circle cx="78" cy="48" r="7" fill="#3E9B53"/><circle cx="42" cy="72" r="7" fill="#FFCF3A"/>')


if __name__ == "__main__":
    OUT.mkdir(parents=True, exist_ok=True)
    splash_icon()
    home_icon()
    first_onboarding()
    second_onboarding()
    thumbnails()
    other_app_icons()
    print("\n".join(sorted(p.name for p in OUT.glob("*.svg"))))
