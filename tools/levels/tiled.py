"""Reads a level map the way Tiled writes it and flattens it for the converter.

Tiled saves the same level in many shapes: JSON (.tmj) or XML (.tmx); tile data as CSV or base64,
plain or compressed with zlib, gzip or zstd; fixed or infinite maps (tiles in chunks); layers
nested in groups with offsets; tilesets embedded or in files (.tsj, .tsx) with their tiles' types;
objects placed from templates (.tj, .tx), as points or as tile pictures, flipped by the top bits of
their gid. `load` reads all of that and returns the one plain shape convert.py reads:

  {"width": W, "height": H, "tilewidth": 32, "tileheight": 32, "properties": [...],
   "layers": [{"type": "tilelayer", "name": "ground", "data": [kind per cell]},
              {"type": "objectgroup", "name": ..., "objects": [{"id", "name", "type", "x", "y",
                                                                 "rotation", "properties"}]}]}

Tiles become their kinds (1 ground, 2 thin platform, 3 wall), named by the tileset tile's type
("ground", "platform", "wall"). Only collision layers reach the level: a tile layer with the bool
property "collision" true (a group passes it to the layers inside); without the property, a
shown layer whose tiles are all typed. A layer of untyped tiles, a hidden one without the property
and one with "collision" false are decoration, drawn in the editor only. Every collision layer is
merged into the one grid; an object's position is its piece's origin in map pixels.

Anything the game cannot place is refused with the map, the layer or object, and why.
"""
import base64
import io
import json
import math
import os
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TERRAIN = os.path.join(ROOT, "levels", "terrain.tsj")
KIND_OF_TYPE = {"ground": 1, "platform": 2, "wall": 3}
FLIP_H, FLIP_V, FLIP_D, ROT_HEX = 0x80000000, 0x40000000, 0x20000000, 0x10000000
GID_MASK = 0x0FFFFFFF
# The largest map the converter takes; a bigger one is a broken file, not a level.
MAX_CELLS = 4_000_000


class TiledError(Exception):
    pass


def _num(v, default=0.0):
    if v is None:
        return default
    return float(v)


# --- reading files ------------------------------------------------------------------------------

def _inside(path, bases):
    real = os.path.realpath(path)
    return any(os.path.commonpath([real, os.path.realpath(b)]) == os.path.realpath(b) for b in bases)


def project_folder(map_dir):
    """The folder of the Tiled project a map belongs to: the nearest folder at or above the map's
    that holds a .tiled-project file, or None."""
    folder = os.path.realpath(map_dir)
    while True:
        try:
            if any(f.endswith(".tiled-project") for f in os.listdir(folder)):
                return folder
        except OSError:
            pass
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


class Files:
    """Loads the files a map names (tilesets, templates), each once, only from inside the map's own
    folder, its Tiled project's folder (a designer's project keeps its tilesets beside its maps'
    folders) or the game's folder: a map cannot make the converter read anything else."""

    def __init__(self, mapname, map_path):
        self.mapname = mapname
        map_dir = os.path.dirname(os.path.abspath(map_path))
        self.bases = [map_dir, ROOT]
        project = project_folder(map_dir)
        if project:
            self.bases.append(project)
        self.cache = {}

    def resolve(self, base_dir, ref, what):
        if not isinstance(ref, str) or not ref:
            raise TiledError(f"{self.mapname}: {what}: no file named")
        path = os.path.normpath(os.path.join(base_dir, ref))
        if not _inside(path, self.bases):
            raise TiledError(f"{self.mapname}: {what}: \"{ref}\" lies outside the map's folder, its Tiled "
                             f"project's and the game's")
        return path

    def read(self, path, what):
        if path in self.cache:
            return self.cache[path]
        try:
            with open(path, "rb") as f:
                raw = f.read()
        except OSError as e:
            raise TiledError(f"{self.mapname}: {what}: cannot read {os.path.basename(path)}: {e.strerror}")
        self.cache[path] = raw
        return raw


def _xml(raw, mapname, what):
    try:
        return ET.fromstring(raw)
    except ET.ParseError as e:
        raise TiledError(f"{mapname}: {what}: not readable XML: {e}")


def _json(raw, mapname, what):
    try:
        return json.loads(raw.decode("utf-8"), parse_constant=lambda c: float("nan"))
    except (ValueError, UnicodeDecodeError) as e:
        raise TiledError(f"{mapname}: {what}: not readable JSON: {e}")


# --- XML to the JSON shape ----------------------------------------------------------------------

_INT_ATTRS = {"id", "width", "height", "tilewidth", "tileheight", "firstgid", "tilecount", "columns",
              "gid", "startx", "starty", "x", "y", "spacing", "margin"}
_FLOAT_ATTRS = {"x", "y", "width", "height", "rotation", "offsetx", "offsety", "opacity", "parallaxx",
                "parallaxy"}


def _attrs(el):
    out = {}
    for k, v in el.attrib.items():
        if k in ("visible", "infinite"):
            out[k] = v not in ("0", "false")
        elif k in _FLOAT_ATTRS or k in _INT_ATTRS:
            try:
                out[k] = int(v)
            except ValueError:
                try:
                    out[k] = float(v)
                except ValueError:
                    out[k] = v
        else:
            out[k] = v
    return out


def _xml_props(el):
    props = []
    node = el.find("properties")
    if node is None:
        return None
    for p in node.findall("property"):
        t = p.get("type", "string")
        raw = p.get("value")
        if raw is None:
            raw = p.text or ""
        entry = {"name": p.get("name", ""), "type": t}
        if p.get("propertytype"):
            entry["propertytype"] = p.get("propertytype")
        if t == "class":
            members = _xml_props(p) or []
            entry["value"] = {m["name"]: m["value"] for m in members}
        elif t == "bool":
            entry["value"] = raw == "true"
        elif t == "int":
            try:
                entry["value"] = int(raw)
            except ValueError:
                entry["value"] = raw
        elif t == "float":
            try:
                entry["value"] = float(raw)
            except ValueError:
                entry["value"] = raw
        else:
            entry["value"] = raw
        props.append(entry)
    return props


def _xml_data(data_el):
    out = {}
    enc, comp = data_el.get("encoding"), data_el.get("compression")
    if enc:
        out["encoding"] = enc
    if comp:
        out["compression"] = comp

    def payload(el):
        if enc:
            return (el.text or "").strip()
        return [int(t.get("gid", "0")) for t in el.findall("tile")]

    chunks = data_el.findall("chunk")
    if chunks:
        out["chunks"] = [dict(_attrs(c), data=payload(c)) for c in chunks]
    else:
        out["data"] = payload(data_el)
    return out


def _xml_node(el):
    """An element's attributes and its properties, as the JSON format holds them."""
    node = _attrs(el)
    props = _xml_props(el)
    if props is not None:
        node["properties"] = props
    return node


def _xml_object(el):
    o = _xml_node(el)
    for shape in ("ellipse", "point"):
        if el.find(shape) is not None:
            o[shape] = True
    for shape in ("polygon", "polyline"):
        s = el.find(shape)
        if s is not None:
            o[shape] = s.get("points", "")
    if el.find("text") is not None:
        o["text"] = {"text": el.find("text").text or ""}
    return o


def _xml_layers(parent):
    layers = []
    for el in parent:
        tag = el.tag
        if tag not in ("layer", "objectgroup", "imagelayer", "group"):
            continue
        layer = _xml_node(el)
        layer["type"] = {"layer": "tilelayer", "objectgroup": "objectgroup", "imagelayer": "imagelayer",
                         "group": "group"}[tag]
        if tag == "layer":
            data = el.find("data")
            if data is not None:
                layer.update(_xml_data(data))
        elif tag == "objectgroup":
            layer["objects"] = [_xml_object(o) for o in el.findall("object")]
        elif tag == "group":
            layer["layers"] = _xml_layers(el)
        layers.append(layer)
    return layers


def _xml_tileset(el):
    ts = _xml_node(el)
    off = el.find("tileoffset")
    if off is not None:
        ts["tileoffset"] = {"x": int(off.get("x", 0)), "y": int(off.get("y", 0))}
    tiles = []
    for t in el.findall("tile"):
        tile = _xml_node(t)
        img = t.find("image")
        if img is not None:
            tile["image"] = img.get("source", "")
            tile["imagewidth"] = int(img.get("width", 0))
            tile["imageheight"] = int(img.get("height", 0))
        tiles.append(tile)
    if tiles:
        ts["tiles"] = tiles
    img = el.find("image")
    if img is not None:
        ts["image"] = img.get("source", "")
    return ts


def _xml_map(root):
    m = _xml_node(root)
    m["tilesets"] = [_xml_tileset(t) for t in root.findall("tileset")]
    m["layers"] = _xml_layers(root)
    return m


# --- tile data ----------------------------------------------------------------------------------

def _inflate(raw, wbits, limit, what):
    """zlib or gzip data, decompressed to at most `limit` bytes: data that would grow beyond what
    its layer's tiles take is refused before it fills the memory."""
    out = bytearray()
    while True:
        d = zlib.decompressobj(wbits)
        out += d.decompress(raw, limit - len(out) + 1)
        if len(out) > limit or d.unconsumed_tail:
            raise ValueError(f"{what} data holds more than the {limit // 4} tiles of its layer")
        if not d.eof:
            raise ValueError(f"{what} data does not decompress: it ends early")
        raw = d.unused_data
        # gzip may hold several members one after another; zlib data ends with its stream.
        if wbits != GZIP_WBITS or not raw:
            return bytes(out)


GZIP_WBITS = 16 + zlib.MAX_WBITS


def _zstd(raw, limit):
    """zstd data, decompressed to at most `limit` bytes (see _inflate)."""
    too_big = ValueError(f"zstd data holds more than the {limit // 4} tiles of its layer")
    try:
        import zstandard  # the python3-zstandard package, where it is installed
    except ImportError:
        zstandard = None
    if zstandard is not None:
        try:
            reader = zstandard.ZstdDecompressor().stream_reader(io.BytesIO(raw))
            out = bytearray()
            while len(out) <= limit:
                chunk = reader.read(limit - len(out) + 1)
                if not chunk:
                    return bytes(out)
                out += chunk
        except zstandard.ZstdError as e:
            raise ValueError(f"zstd data does not decompress: {e}")
        raise too_big
    exe = shutil.which("zstd")
    if not exe:
        raise ValueError("zstd data needs the zstd command (apt-get install zstd)")
    with tempfile.TemporaryFile() as src:
        src.write(raw)
        src.seek(0)
        proc = subprocess.Popen([exe, "-d", "-c", "-q"], stdin=src, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        try:
            out = proc.stdout.read(limit + 1)
            if len(out) > limit:
                raise too_big
            proc.stdout.close()
            if proc.wait(timeout=60) != 0:
                raise ValueError("zstd data does not decompress")
            return out
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()


def decode(payload, encoding, compression, count):
    """The gids of one layer or chunk, as Tiled stores them."""
    if encoding in (None, "", "csv"):
        if isinstance(payload, str):
            try:
                gids = [int(t) for t in payload.replace("\n", "").split(",") if t.strip()]
            except ValueError:
                raise ValueError("CSV data holds something other than numbers")
        else:
            gids = payload
        if not isinstance(gids, list) or not all(isinstance(g, int) and not isinstance(g, bool) for g in gids):
            raise ValueError("tile data must be whole numbers")
    elif encoding == "base64":
        if not isinstance(payload, str):
            raise ValueError("base64 data must be text")
        try:
            raw = base64.b64decode(payload.strip(), validate=False)
        except ValueError:
            raise ValueError("base64 data does not decode")
        try:
            if compression == "zlib":
                raw = _inflate(raw, zlib.MAX_WBITS, count * 4, compression)
            elif compression == "gzip":
                raw = _inflate(raw, GZIP_WBITS, count * 4, compression)
            elif compression == "zstd":
                raw = _zstd(raw, count * 4)
            elif compression not in (None, ""):
                raise ValueError(f"unknown compression \"{compression}\"")
        except (zlib.error, OSError, EOFError) as e:
            raise ValueError(f"{compression} data does not decompress: {e}")
        if len(raw) != count * 4:
            raise ValueError(f"data holds {len(raw) // 4} tiles, not {count}")
        gids = [int.from_bytes(raw[i:i + 4], "little") for i in range(0, len(raw), 4)]
    else:
        raise ValueError(f"unknown encoding \"{encoding}\"")
    if len(gids) != count:
        raise ValueError(f"data holds {len(gids)} tiles, not {count}")
    return gids


# --- tilesets -----------------------------------------------------------------------------------

class Tileset:
    def __init__(self, name, firstgid, data, base_dir):
        self.name = name
        self.firstgid = firstgid
        self.base_dir = base_dir
        self.tilewidth = data.get("tilewidth", 0)
        self.tileheight = data.get("tileheight", 0)
        self.count = data.get("tilecount", 0)
        self.alignment = data.get("objectalignment", "unspecified")
        self.tiles = {}
        for t in data.get("tiles", []) or []:
            if isinstance(t, dict) and isinstance(t.get("id"), int):
                self.tiles[t["id"]] = t
        if self.tiles:
            self.count = max(self.count or 0, max(self.tiles) + 1)

    def tile(self, local):
        return self.tiles.get(local, {})

    def type_of(self, local):
        t = self.tile(local)
        return t.get("type") or t.get("class") or ""

    def size_of(self, local):
        t = self.tile(local)
        return (t.get("imagewidth") or self.tilewidth, t.get("imageheight") or self.tileheight)


class Tilesets:
    def __init__(self, files, mapname, entries, base_dir):
        self.sets = []
        if not isinstance(entries, list):
            raise TiledError(f"{mapname}: its tilesets are not a list")
        for i, ts in enumerate(entries):
            if not isinstance(ts, dict) or not isinstance(ts.get("firstgid"), int) or ts["firstgid"] < 1:
                raise TiledError(f"{mapname}: tileset {i + 1}: no valid firstgid")
            self.sets.append(load_tileset(files, ts, base_dir, f"tileset {i + 1}"))
        self.sets.sort(key=lambda s: s.firstgid)

    def find(self, gid):
        """(tileset, local id) of a gid without its flip bits, or None."""
        found = None
        for s in self.sets:
            if s.firstgid <= gid:
                found = s
        if found is None or gid - found.firstgid >= max(found.count, 1):
            return None
        return found, gid - found.firstgid


def load_tileset(files, entry, base_dir, what):
    if "source" in entry:
        path = files.resolve(base_dir, entry["source"], what)
        raw = files.read(path, what)
        name = os.path.basename(path)
        data = _xml_tileset(_xml(raw, files.mapname, name)) if path.endswith((".tsx", ".xml")) \
            else _json(raw, files.mapname, name)
        if not isinstance(data, dict):
            raise TiledError(f"{files.mapname}: {what}: {name} is not a tileset")
        return Tileset(data.get("name") or name, entry["firstgid"], data, os.path.dirname(path))
    return Tileset(entry.get("name") or what, entry["firstgid"], entry, base_dir)


# --- the map ------------------------------------------------------------------------------------

def _props(mapname, where, entries):
    """Tiled's property list, with class-valued properties opened into "Class.member" entries."""
    out = []
    if entries is not None and not isinstance(entries, list):
        raise TiledError(f"{mapname}: {where}: its properties are not a list")
    for p in entries or []:
        if not isinstance(p, dict) or not isinstance(p.get("name", ""), str):
            raise TiledError(f"{mapname}: {where}: a property that is not name, type and value")
        t = p.get("type", "string")
        name = p.get("name", "")
        if t == "class":
            value = p.get("value") or {}
            if not isinstance(value, dict):
                raise TiledError(f"{mapname}: {where}: property \"{name}\" is a class without members")
            for member, v in value.items():
                if isinstance(v, dict):
                    raise TiledError(f"{mapname}: {where}: property \"{name}.{member}\": "
                                     f"a class inside a class; set the field as \"Component.field\"")
                out.append({"name": f"{name}.{member}", "type": _type_of(v), "value": v})
            continue
        if t == "object":
            raise TiledError(f"{mapname}: {where}: property \"{name}\" refers to another object, "
                             f"which a piece cannot hold")
        v = p.get("value")
        if isinstance(v, float) and not math.isfinite(v):
            raise TiledError(f"{mapname}: {where}: property \"{name}\" is not a finite number")
        out.append({"name": name, "type": t, "value": v})
    return out


def _list(reader, v, what):
    """A list from the file, each entry a JSON object; anything else is refused."""
    if v is None:
        return []
    if not isinstance(v, list) or not all(isinstance(x, dict) for x in v):
        reader.fail(f"{what} is not a list of entries")
    return v


def _type_of(v):
    return "bool" if isinstance(v, bool) else "int" if isinstance(v, int) else \
        "float" if isinstance(v, float) else "string"


def _merge_props(base, over):
    names = {p["name"] for p in over}
    return [p for p in base if p["name"] not in names] + list(over)


class Reader:
    def __init__(self, path):
        self.path = path
        self.mapname = os.path.basename(path)
        self.files = Files(self.mapname, path)
        self.base_dir = os.path.dirname(os.path.abspath(path))

    def fail(self, what):
        raise TiledError(f"{self.mapname}: {what}")

    def read_map(self):
        raw = self.files.read(os.path.abspath(self.path), "map")
        if self.path.endswith(".tmx") or raw.lstrip()[:1] == b"<":
            root = _xml(raw, self.mapname, "map")
            if root.tag != "map":
                self.fail("not a readable map: the XML is not a Tiled map")
            return _xml_map(root)
        try:
            m = json.loads(raw.decode("utf-8"))
        except (ValueError, UnicodeDecodeError) as e:
            self.fail(f"not a readable map: {e}")
        if not isinstance(m, dict):
            self.fail("not a readable map: the file does not hold a Tiled map")
        return m

    def load(self):
        m = self.read_map()
        orient = m.get("orientation", "orthogonal")
        if orient != "orthogonal":
            self.fail(f"a {orient} map; levels are orthogonal (side-on) maps")
        tw, th = m.get("tilewidth"), m.get("tileheight")
        if "tilesets" in m and m["tilesets"]:
            self.tilesets = Tilesets(self.files, self.mapname, m["tilesets"], self.base_dir)
        else:
            # A map that names no tileset counts its tiles as the terrain does (1 ground, 2 platform, 3 wall).
            self.tilesets = Tilesets(self.files, self.mapname, [{"firstgid": 1, "source": TERRAIN}], self.base_dir)
        self.tw = tw if isinstance(tw, int) and tw > 0 else 32
        self.th = th if isinstance(th, int) and th > 0 else 32
        w, h = m.get("width", 0), m.get("height", 0)
        if not isinstance(w, int) or not isinstance(h, int) or w < 0 or h < 0 or w * h > MAX_CELLS:
            self.fail(f"a map of {w!r} x {h!r} tiles; a level is at most {MAX_CELLS} tiles")
        self.infinite = bool(m.get("infinite"))
        self.map_w, self.map_h = w, h
        self.cells = {}        # (col, row) -> (kind, layer name)
        self.groups = []       # (layer name, [objects])
        self.decoration = []   # (layer name, why it is not collision, a tileset it is painted with)
        self.walk(m.get("layers", []), 0.0, 0.0, True, None, "")

        # An infinite map spans its width and height and wherever tiles were painted beyond them.
        c0, r0, c1, r1 = 0, 0, w, h
        if self.infinite and self.cells:
            c0 = min(0, min(c for c, _ in self.cells))
            r0 = min(0, min(r for _, r in self.cells))
            c1 = max(w, max(c for c, _ in self.cells) + 1)
            r1 = max(h, max(r for _, r in self.cells) + 1)
        for (c, r), (_, lname) in self.cells.items():
            if not (c0 <= c < c1 and r0 <= r < r1):
                self.fail(f"layer \"{lname}\": a tile at column {c}, row {r} lies outside the map's {w}x{h} tiles")
        width, height = c1 - c0, r1 - r0
        if width * height > MAX_CELLS:
            self.fail(f"tiles spread over {width} x {height} tiles; a level is at most {MAX_CELLS} tiles")
        data = [0] * (width * height)
        for (c, r), (kind, _) in self.cells.items():
            data[(r - r0) * width + (c - c0)] = kind

        props = _props(self.mapname, "map", m.get("properties"))
        for p in props:
            # The corner of the level: the reader moves it for infinite maps, so it must be a number.
            if p["name"] in ("originX", "originY") and (isinstance(p["value"], bool) or not isinstance(
                    p["value"], (int, float)) or not math.isfinite(p["value"]) or abs(p["value"]) > 1e6):
                self.fail(f"map property \"{p['name']}\" must be a number of units, not {p['value']!r}")
        if c0 or r1 != h:
            # The level's corner moved with the painted tiles: keep every tile where the map had it.
            shift = {"originX": c0 * 0.5, "originY": -(r1 - h) * 0.5}
            names = {p["name"]: p for p in props}
            for key, delta in shift.items():
                if key in names and isinstance(names[key]["value"], (int, float)):
                    names[key]["value"] = names[key]["value"] + delta
                elif key not in names:
                    props.append({"name": key, "type": "float", "value": delta})
        dx, dy = -c0 * self.tw, -r0 * self.th
        layers = [{"type": "tilelayer", "name": "ground", "data": data}]
        for name, objects in self.groups:
            for o in objects:
                o["x"] += dx
                o["y"] += dy
            layers.append({"type": "objectgroup", "name": name, "objects": objects})
        # The painted layers the level leaves out, so a map left with no ground can say which and why.
        return {"width": width, "height": height, "tilewidth": tw, "tileheight": th, "properties": props,
                "layers": layers, "decoration": self.decoration}

    # --- layers ---------------------------------------------------------------------------------

    def walk(self, layers, ox, oy, shown, collision, path):
        for layer in _list(self, layers, f"the layers of {('group ' + repr(path[:-1])) if path else 'the map'}"):
            name = layer.get("name", "")
            where = f"layer \"{path}{name}\""
            kind = layer.get("type")
            props = {p["name"]: p["value"] for p in _props(self.mapname, where, layer.get("properties"))}
            mark = props.get("collision", collision)
            if mark is not None and not isinstance(mark, bool):
                self.fail(f"{where}: property \"collision\" must be a bool")
            lx = ox + _num(layer.get("offsetx")) + _num(layer.get("x")) * self.tw
            ly = oy + _num(layer.get("offsety")) + _num(layer.get("y")) * self.th
            visible = shown and layer.get("visible", True) is not False
            parallax = (_num(layer.get("parallaxx"), 1.0), _num(layer.get("parallaxy"), 1.0))
            if kind == "group":
                self.walk(layer.get("layers"), lx, ly, visible, mark, f"{path}{name}/")
            elif kind == "tilelayer":
                self.tile_layer(layer, where, lx, ly, visible, mark, parallax, f"{path}{name}")
            elif kind == "objectgroup":
                if parallax != (1.0, 1.0):
                    self.fail(f"{where}: parallax; pieces move with the level, so their layer cannot scroll apart")
                self.object_layer(layer, where, lx, ly)
            elif kind == "imagelayer":
                self.fail(f"{where}: an image layer; the level's background comes from the map property \"world\"")
            else:
                self.fail(f"{where}: a layer of unknown type {kind!r}")

    def layer_cells(self, layer, where):
        """(col, row, gid) of every painted cell of a tile layer, fixed or in chunks."""
        enc, comp = layer.get("encoding"), layer.get("compression")
        try:
            if "chunks" in layer:
                chunks = layer.get("chunks") or []
                if not isinstance(chunks, list) or not all(isinstance(c, dict) for c in chunks):
                    raise ValueError("its chunks are not a list of chunks")
                area = 0
                for chunk in chunks:
                    cw, ch = chunk.get("width", 0), chunk.get("height", 0)
                    cx, cy = chunk.get("x", 0), chunk.get("y", 0)
                    if not all(isinstance(v, int) for v in (cw, ch, cx, cy)) or cw < 0 or ch < 0 \
                            or cw * ch > MAX_CELLS:
                        raise ValueError("a chunk without a whole-number place and size")
                    # The chunks together are the layer's tiles: no more than a level holds.
                    area += cw * ch
                    if area > MAX_CELLS:
                        raise ValueError(f"its chunks hold more than the {MAX_CELLS} tiles a level holds")
                    gids = decode(chunk.get("data"), enc, comp, cw * ch)
                    for i, g in enumerate(gids):
                        if g:
                            yield cx + i % cw, cy + i // cw, g
                return
            lw, lh = layer.get("width"), layer.get("height")
            if not isinstance(lw, int) or not isinstance(lh, int) or lw < 0 or lh < 0 or lw * lh > MAX_CELLS:
                raise ValueError(f"a layer of {lw!r} x {lh!r} tiles")
            gids = decode(layer.get("data"), enc, comp, lw * lh)
            for i, g in enumerate(gids):
                if g:
                    yield i % lw, i // lw, g
        except ValueError as e:
            self.fail(f"{where}: {e}")

    def tile_layer(self, layer, where, lx, ly, visible, mark, parallax, lname):
        if "width" not in layer and "chunks" not in layer:
            # A plain map's layer may leave its size to the map.
            layer = dict(layer, width=self.map_w, height=self.map_h)
        cells = []
        solid, untyped = 0, []
        for c, r, gid in self.layer_cells(layer, where):
            found = self.tilesets.find(gid & GID_MASK)
            if found is None:
                self.fail(f"{where}: tile at column {c}, row {r} is {gid & GID_MASK}, which no tileset holds")
            ts, local = found
            kind = KIND_OF_TYPE.get(ts.type_of(local))
            if kind:
                solid += 1
            else:
                untyped.append((c, r, ts, local))
            cells.append((c, r, kind, ts, local))
        if mark is False or (mark is None and (not visible or not solid)):
            # Decoration: the editor draws it, the level does not hold it.
            if cells:
                why = "collision false" if mark is False else "untyped" if not solid else "hidden"
                self.decoration.append((lname, why, cells[0][3].name))
            return
        if untyped:
            c, r, ts, local = untyped[0]
            self.fail(f"{where}: tile at column {c}, row {r} (tile {local} of tileset \"{ts.name}\") has no type; "
                      f"a collision layer holds ground, platform and wall tiles (or mark it \"collision\" false)")
        if parallax != (1.0, 1.0):
            self.fail(f"{where}: parallax on a collision layer; the ground cannot scroll apart from the cat")
        if lx % self.tw or ly % self.th:
            self.fail(f"{where}: offset of {lx:g}, {ly:g} pixels; a collision layer moves by whole tiles "
                      f"({self.tw}x{self.th})")
        dc, dr = int(lx // self.tw), int(ly // self.th)
        for c, r, kind, ts, local in cells:
            if (ts.tilewidth, ts.tileheight) != (self.tw, self.th):
                self.fail(f"{where}: tile at column {c}, row {r} comes from tileset \"{ts.name}\" of "
                          f"{ts.tilewidth}x{ts.tileheight} tiles; collision tiles are {self.tw}x{self.th}")
            key = (c + dc, r + dr)
            if key in self.cells and self.cells[key][0] != kind:
                self.fail(f"{where}: tile at column {key[0]}, row {key[1]} is {ts.type_of(local)} where "
                          f"layer \"{self.cells[key][1]}\" holds another kind")
            self.cells[key] = (kind, lname)

    # --- objects --------------------------------------------------------------------------------

    def object_layer(self, layer, where, lx, ly):
        objects = []
        for obj in _list(self, layer.get("objects"), f"{where}: its objects"):
            objects.append(self.object(obj, lx, ly))
        self.groups.append((layer.get("name") or "Pieces", objects))

    def template(self, ref, label):
        what = f"object \"{label}\": template"
        path = self.files.resolve(self.base_dir, ref, what)
        raw = self.files.read(path, what)
        if path.endswith(".tx") or raw.lstrip()[:1] == b"<":
            root = _xml(raw, self.mapname, os.path.basename(path))
            obj_el = root.find("object")
            if obj_el is None:
                self.fail(f"{what} {os.path.basename(path)} holds no object")
            obj = _xml_object(obj_el)
            ts_el = root.find("tileset")
            ts_entry = _attrs(ts_el) if ts_el is not None else None
        else:
            t = _json(raw, self.mapname, os.path.basename(path))
            if not isinstance(t, dict) or not isinstance(t.get("object"), dict):
                self.fail(f"{what} {os.path.basename(path)} holds no object")
            obj, ts_entry = t["object"], t.get("tileset")
        tileset = None
        if ts_entry:
            tileset = load_tileset(self.files, ts_entry, os.path.dirname(path), what)
        return obj, tileset

    def object(self, obj, lx, ly):
        label = obj.get("name") or obj.get("type") or obj.get("class") or "?"
        where = f"object \"{label}\" (id {obj.get('id')})"
        tile = None  # (tileset, local, flips)
        base = {}
        if obj.get("template"):
            base, tpl_tileset = self.template(obj["template"], label)
            if "gid" in base and "gid" not in obj:
                gid = base["gid"]
                if not isinstance(gid, int) or tpl_tileset is None:
                    self.fail(f"{where}: its template's picture has no tileset")
                local = (gid & GID_MASK) - tpl_tileset.firstgid
                tile = (tpl_tileset, local, gid & ~GID_MASK)
        merged = dict(base)
        merged.update({k: v for k, v in obj.items() if k != "properties"})
        if "gid" in obj:
            gid = obj["gid"]
            if not isinstance(gid, int):
                self.fail(f"{where}: gid {gid!r} is not a tile")
            found = self.tilesets.find(gid & GID_MASK)
            if found is None:
                self.fail(f"{where}: its picture is tile {gid & GID_MASK}, which no tileset holds")
            tile = (found[0], found[1], gid & ~GID_MASK)
        props = _props(self.mapname, where, base.get("properties"))
        tile_props = []
        kind = merged.get("type") or merged.get("class") or ""
        if tile:
            ts, local, _ = tile
            tile_props = _props(self.mapname, where, ts.tile(local).get("properties"))
            kind = kind or ts.type_of(local)
        props = _merge_props(_merge_props([p for p in tile_props if p["name"] not in ("pivotX", "pivotY")], props),
                             _props(self.mapname, where, obj.get("properties")))
        if not isinstance(kind, str):
            self.fail(f"{where}: its type {kind!r} is not a piece's name")
        for shape in ("ellipse", "polygon", "polyline", "text"):
            if merged.get(shape):
                self.fail(f"{where}: a {shape}; a piece is a point or a picture of a template of levels/templates")
        try:
            x, y = float(merged.get("x", 0)), float(merged.get("y", 0))
            rotation = float(merged.get("rotation", 0) or 0)
            w, h = float(merged.get("width", 0) or 0), float(merged.get("height", 0) or 0)
        except (TypeError, ValueError):
            self.fail(f"{where}: a place, size or rotation that is not a number")
        if not all(math.isfinite(v) and abs(v) < 1e7 for v in (x, y, rotation, w, h)):
            self.fail(f"{where}: a place, size or rotation that is not a finite number of sensible size")
        if tile and "gid" in base and any(k in obj and abs(_num(obj[k]) - _num(base.get(k))) > 0.5
                                          for k in ("width", "height")):
            self.fail(f"{where}: its picture is resized to {w:g} x {h:g}; a piece keeps its size "
                      f"({_num(base.get('width')):g} x {_num(base.get('height')):g})")
        if tile:
            # Tiled's export with types and properties resolved copies the picture's pivot onto the
            # object: it places the picture, it is not a field of the piece.
            pivot = {p["name"]: p["value"] for p in props if p["name"] in ("pivotX", "pivotY")}
            props = [p for p in props if p["name"] not in pivot]
            x, y, flipped = self.tile_origin(where, tile, x, y, w, h, rotation, pivot)
            if flipped:
                if any(p["name"] == "flipX" for p in props):
                    self.fail(f"{where}: mirrored both by its picture and by the property \"flipX\"; keep one")
                props.append({"name": "flipX", "type": "bool", "value": True})
        elif not merged.get("point") and (w or h):
            self.fail(f"{where}: a rectangle of {w:g} x {h:g}; a piece is a point or a picture of a template "
                      f"of levels/templates")
        out = {"id": obj.get("id"), "name": merged.get("name", ""), "type": kind, "x": x + lx, "y": y + ly,
               "rotation": rotation}
        if props:
            out["properties"] = props
        return out

    def tile_origin(self, where, tile, x, y, w, h, rotation, pivot=None):
        """A tile object's piece origin: its picture's pivot (the object's own copy of it, if any),
        from the corner Tiled places it by."""
        ts, local, flips = tile
        if flips & (FLIP_V | FLIP_D | ROT_HEX):
            self.fail(f"{where}: its picture is flipped upside down or turned; a piece only mirrors left to right")
        props = {p["name"]: p["value"] for p in _props(self.mapname, where, ts.tile(local).get("properties"))}
        props.update(pivot or {})
        iw, ih = ts.size_of(local)
        w, h = w or iw, h or ih
        px, py = props.get("pivotX", 0.5), props.get("pivotY", 0.0)
        if not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in (px, py)):
            self.fail(f"{where}: tile {local} of tileset \"{ts.name}\": pivotX and pivotY must be numbers")
        mirrored = bool(flips & FLIP_H)
        if mirrored:
            px = 1 - px
        # Where Tiled's anchor lies on the picture, as fractions from the bottom-left.
        align = ts.alignment if ts.alignment != "unspecified" else "bottomleft"
        ax = {"left": 0, "topleft": 0, "bottomleft": 0, "right": 1, "topright": 1, "bottomright": 1}.get(align, 0.5)
        ay = {"top": 1, "topleft": 1, "topright": 1, "center": 0.5, "left": 0.5, "right": 0.5}.get(align, 0)
        # From the anchor to the pivot in pixels, x right and y down, turned with the object.
        vx, vy = (px - ax) * w, -(py - ay) * h
        a = math.radians(rotation)
        return x + vx * math.cos(a) - vy * math.sin(a), y + vx * math.sin(a) + vy * math.cos(a), mirrored


def load(path):
    return Reader(path).load()


if __name__ == "__main__":
    import cli  # noqa: E402
    cli.module_only(__doc__, "the map reader of convert.py")
