/// The level editor's side of the game's map check: the check's findings land in Tiled's Issues
/// panel, and a finding that names an object or a place selects it and scrolls to it when
/// double-clicked.
///
/// Map > "Check this map (Issues)" runs tools/levels/check.py (the full check, which may take a
/// while); saving a map runs the quick one (the converter's refusals) on its own.

var PX_PER_UNIT = 64; // as the converter: a tile of 32 pixels is half a unit
var ERROR_PREFIX = "level map error: ";

function dirOf(path) {
    var i = path.lastIndexOf("/");
    return i > 0 ? path.substring(0, i) : "/";
}

// The game's folder: the nearest folder above the map that holds the level tools.
function gameRoot(mapFile) {
    for (var dir = dirOf(mapFile); dir.length > 1; dir = dirOf(dir)) {
        if (File.exists(dir + "/tools/levels/convert.py"))
            return dir;
    }
    return null;
}

function run(root, args) {
    var p = new Process();
    p.workingDirectory = root;
    var code = p.exec("python3", args, false);
    var out = (p.readStdOut() || "") + "\n" + (p.readStdErr() || "");
    p.close();
    return { code: code, lines: out.split("\n").filter(function (l) { return l.trim().length > 0; }) };
}

function quickCheck(root, file) {
    // The converter's own refusals, written to a folder of its own so no shipped scene changes.
    var script = "import subprocess, sys, tempfile\n" +
                 "with tempfile.TemporaryDirectory() as d:\n" +
                 "    sys.exit(subprocess.call([sys.executable, sys.argv[1], '--out', d, sys.argv[2]]))";
    return run(root, ["-c", script, root + "/tools/levels/convert.py", file]);
}

function fullCheck(root, file) {
    var check = root + "/tools/levels/check.py";
    return File.exists(check) ? run(root, [check, file]) : quickCheck(root, file);
}

function allObjects(layers, out) {
    for (var i = 0; i < layers.length; ++i) {
        var layer = layers[i];
        if (layer.isObjectLayer)
            out.push.apply(out, layer.objects);
        else if (layer.isGroupLayer)
            allObjects(layer.layers, out);
    }
    return out;
}

function mapLayers(map) {
    var layers = [];
    for (var i = 0; i < map.layerCount; ++i)
        layers.push(map.layerAt(i));
    return layers;
}

function number(map, name) {
    var v = map.property(name);
    return typeof v === "number" ? v : 0;
}

// Brings the map forward and shows the object (by id) or the place (level units) a finding names.
function show(map, objectId, place) {
    if (tiled.activeAsset !== map) {
        if (tiled.openAssets.indexOf(map) < 0)
            return;
        tiled.activeAsset = map;
    }
    var view = tiled.mapEditor.currentMapView;
    if (objectId !== null) {
        var found = allObjects(mapLayers(map), []).filter(function (o) { return o.id === objectId; });
        if (found.length > 0) {
            map.selectedObjects = found;
            if (view)
                view.centerOn(found[0].x, found[0].y);
            return;
        }
    }
    if (place !== null && view) {
        var x = (place[0] - number(map, "originX")) * PX_PER_UNIT;
        var y = map.height * map.tileHeight - (place[1] - number(map, "originY")) * PX_PER_UNIT;
        view.centerOn(x, y);
    }
}

// One finding: "MAP: message", "MAP:x,y: message", either after "level map error: ".
function parse(line) {
    var text = line.indexOf(ERROR_PREFIX) === 0 ? line.substring(ERROR_PREFIX.length) : line;
    var m = /^([^:]+\.(?:tmj|tmx|json)):(?:(-?[0-9.]+),(-?[0-9.]+):)?\s*(.*)$/.exec(text);
    if (!m)
        return { message: text, objectId: null, place: null };
    var id = /\(id (\d+)\)/.exec(m[4]);
    return {
        message: m[4],
        objectId: id ? parseInt(id[1], 10) : null,
        place: m[2] !== undefined ? [parseFloat(m[2]), parseFloat(m[3])] : null,
    };
}

function report(map, result, quiet) {
    var name = map.fileName.substring(map.fileName.lastIndexOf("/") + 1);
    var findings = 0;
    result.lines.forEach(function (line) {
        var f = parse(line);
        var where = f.place ? " (at x " + f.place[0] + ", y " + f.place[1] + ")" : "";
        var text = name + ": " + f.message + where;
        if (result.code === 0) {
            tiled.log(text);
            return;
        }
        ++findings;
        tiled.error(text, function () { show(map, f.objectId, f.place); });
    });
    if (result.code !== 0 && findings === 0)
        tiled.error(name + ": the check failed without saying why (exit " + result.code + ")", function () {});
    else if (result.code === 0 && !quiet)
        tiled.log(name + ": the check found nothing to refuse");
}

function checkMap(map, full) {
    // Rule maps are maps too, but no level: they have nothing to check.
    if (!map || !map.isTileMap || !map.fileName || map.fileName.indexOf("/automap/") >= 0)
        return;
    var root = gameRoot(map.fileName);
    if (!root) {
        if (full)
            tiled.warn(map.fileName + ": not inside the game's folder, so there is no check to run", function () {});
        return;
    }
    report(map, full ? fullCheck(root, map.fileName) : quickCheck(root, map.fileName), !full);
}

var check = tiled.registerAction("NineLivesCheckMap", function () { checkMap(tiled.activeAsset, true); });
check.text = "Check this map (Issues)";


tiled.extendMenu("Map", [{ separator: true }, { action: "NineLivesCheckMap" }]);

tiled.assetSaved.connect(function (asset) { checkMap(asset, false); });
