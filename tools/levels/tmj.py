"""Writing level maps in Tiled's JSON format from game coordinates (units, y up)."""
import json

PX = 64          # pixels per unit
TILE = 0.5       # units per tile
GROUND, PLATFORM, WALL = 1, 2, 3


def terrain_of(world):
    """The terrain tileset drawn in a world's tiles (tools/levels/editor.py writes them)."""
    return "terrain.tsj" if world == 1 else f"terrain{world}.tsj"


class MapBuilder:
    def __init__(self, width_units, height_units=14.0, origin=(-3.0, -4.0)):
        self.w = int(round(width_units / TILE))
        self.h = int(round(height_units / TILE))
        self.origin = origin
        self.tiles = [0] * (self.w * self.h)
        self.layers = {}
        self.next_id = 1
        self.props = {}

    def col(self, x):
        return int(round((x - self.origin[0]) / TILE))

    def row(self, y):
        # tile row whose bottom edge is at game height y
        return self.h - 1 - int(round((y - self.origin[1]) / TILE))

    def fill(self, x0, x1, y0, y1, kind=GROUND):
        """Solid tiles over game x in [x0, x1) and y in [y0, y1) (multiples of half a unit)."""
        for c in range(self.col(x0), self.col(x1)):
            for yy in range(int(round((y0 - self.origin[1]) / TILE)), int(round((y1 - self.origin[1]) / TILE))):
                r = self.h - 1 - yy
                if 0 <= c < self.w and 0 <= r < self.h:
                    self.tiles[r * self.w + c] = kind

    def add(self, kind, x, y, layer="Pieces", name=None, rotation=0, **props):
        obj = {"id": self.next_id, "name": name or "", "type": kind, "point": True,
               "x": round((x - self.origin[0]) * PX, 3), "y": round((self.h * TILE - (y - self.origin[1])) * PX, 3),
               "width": 0, "height": 0, "rotation": rotation, "visible": True}
        self.next_id += 1
        plist = []
        for k, v in props.items():
            k = k.replace("__", ":").replace("_DOT_", ".")
            if isinstance(v, bool):
                t = "bool"
            elif isinstance(v, int):
                t = "int"
            elif isinstance(v, float):
                t = "float"
            elif isinstance(v, (list, tuple)):
                t, v = "string", json.dumps(list(v))
            else:
                t = "string"
            plist.append({"name": k, "type": t, "value": v})
        if plist:
            obj["properties"] = plist
        self.layers.setdefault(layer, []).append(obj)
        return obj

    def prop(self, name, value):
        self.props[name] = value

    def to_json(self):
        props = dict(self.props)
        props["originX"] = float(self.origin[0])
        props["originY"] = float(self.origin[1])
        plist = []
        for k, v in props.items():
            t = "bool" if isinstance(v, bool) else "int" if isinstance(v, int) else "float" if isinstance(v, float) else "string"
            plist.append({"name": k, "type": t, "value": v})
        layers = [{"id": 1, "name": "ground", "type": "tilelayer", "x": 0, "y": 0, "width": self.w,
                   "height": self.h, "opacity": 1, "visible": True, "data": self.tiles}]
        for i, (name, objs) in enumerate(self.layers.items()):
            layers.append({"id": i + 2, "name": name, "type": "objectgroup", "draworder": "topdown", "x": 0,
                           "y": 0, "opacity": 1, "visible": True, "objects": objs})
        return {"type": "map", "version": "1.10", "tiledversion": "1.10.2", "orientation": "orthogonal",
                "renderorder": "right-down", "infinite": False, "width": self.w, "height": self.h,
                "tilewidth": 32, "tileheight": 32, "nextlayerid": len(layers) + 1, "nextobjectid": self.next_id,
                "properties": plist, "layers": layers,
                "tilesets": [{"firstgid": 1, "source": f"../{terrain_of(props.get('world', 1))}"}]}


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.module_only(__doc__, "the map writer of gen.py")
