// The editor extension (levels/extensions/ninelives.js) in a stand-in for Tiled: the check's lines
// become issues, and an issue selects the object it names or scrolls to the place it names.
//   node tests/levels/extension_test.js        (prints "ok" or the first failure; exit code says which)
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const root = path.resolve(__dirname, "..", "..");
const source = fs.readFileSync(path.join(root, "levels", "extensions", "ninelives.js"), "utf8");

function editor(output, code, files) {
    const issues = [];
    const logs = [];
    const ran = [];
    const view = { centred: null, centerOn(x, y) { this.centred = [x, y]; } };
    const objects = [{ id: 3, x: 10, y: 20 }, { id: 6, x: 1280, y: 640 }];
    const map = {
        isTileMap: true, fileName: root + "/levels/mine/7.tmj", height: 28, tileHeight: 32, layerCount: 2,
        selectedObjects: [],
        layerAt(i) {
            return i === 0 ? { isObjectLayer: false, isGroupLayer: false }
                           : { isGroupLayer: true, layers: [{ isObjectLayer: true, objects }] };
        },
        property(name) { return { originX: -3, originY: -4, world: 2 }[name]; },
    };
    const actions = {};
    const tiled = {
        activeAsset: map, openAssets: [map], mapEditor: { currentMapView: view },
        registerAction(id, fn) { actions[id] = fn; return {}; },
        extendMenu() {},
        assetSaved: { connect(fn) { actions.saved = fn; } },
        log(text) { logs.push(text); },
        warn(text, fn) { issues.push({ kind: "warn", text, fn }); },
        error(text, fn) { issues.push({ kind: "error", text, fn }); },
    };
    class Process {
        exec(program, args) { ran.push([program, ...args]); return code; }
        readStdOut() { return ""; }
        readStdErr() { return output; }
        close() {}
    }
    const File = { exists: (p) => files.some((f) => p === root + "/" + f) };
    vm.runInNewContext(source, { tiled, Process, File });
    return { actions, issues, logs, ran, view, map };
}

// Values made inside the stand-in are of its own realm: compare them as JSON.
function same(actual, expected, message) {
    assert.strictEqual(JSON.stringify(actual), JSON.stringify(expected), message);
}

const TOOLS = ["tools/levels/convert.py", "tools/levels/check.py"];

// Findings name an object, a place, or just the map; each is an issue.
{
    const e = editor("7.tmj: object \"Spikes\" (id 6): property \"TrapStats.damage\" should be a number\n" +
                     "7.tmj:30.5,2: the search got stuck at the wall\n" +
                     "level map error: 7.tmj: no \"ExitDoor\"\n", 1, TOOLS);
    e.actions.NineLivesCheckMap();
    same(e.ran[0], ["python3", root + "/tools/levels/check.py", root + "/levels/mine/7.tmj"]);
    same(e.issues.map((i) => i.kind), ["error", "error", "error"]);
    assert.strictEqual(e.issues[0].text, "7.tmj: object \"Spikes\" (id 6): property \"TrapStats.damage\" should be a number");
    assert.strictEqual(e.issues[1].text, "7.tmj: the search got stuck at the wall (at x 30.5, y 2)");
    assert.strictEqual(e.issues[2].text, "7.tmj: no \"ExitDoor\"");

    e.issues[0].fn();
    same(e.map.selectedObjects.map((o) => o.id), [6], "the named object is selected");
    same(e.view.centred, [1280, 640]);
    e.issues[1].fn();
    // x 30.5 from the origin -3 is 33.5 units right; y 2 from -4 is 6 units up from the bottom.
    same(e.view.centred, [33.5 * 64, 28 * 32 - 6 * 64]);
}

// A clean map says so; a saved map gets the quick check, which says nothing when all is well.
{
    const e = editor("finishable: route of 41.2 s found\n", 0, TOOLS);
    e.actions.NineLivesCheckMap();
    assert.strictEqual(e.issues.length, 0);
    same(e.logs, ["7.tmj: finishable: route of 41.2 s found", "7.tmj: the check found nothing to refuse"]);
    const quiet = editor("", 0, TOOLS);
    quiet.actions.saved(quiet.map);
    assert.ok(quiet.ran[0].includes(root + "/tools/levels/convert.py"), "saving runs the converter's check");
    same(quiet.logs, []);
    quiet.map.fileName = root + "/levels/automap/world1/ground.tmx";
    quiet.actions.saved(quiet.map);
    assert.strictEqual(quiet.ran.length, 1, "a rule map is not checked");
    assert.strictEqual(quiet.issues.length, 0);
}

// A failure that prints nothing is still an issue; a map outside the game's folder has no check.
{
    const e = editor("", 2, TOOLS);
    e.actions.NineLivesCheckMap();
    same(e.issues.map((i) => i.text), ["7.tmj: the check failed without saying why (exit 2)"]);
    const away = editor("", 1, []);
    away.actions.NineLivesCheckMap();
    assert.strictEqual(away.ran.length, 0);
    assert.strictEqual(away.issues[0].kind, "warn");
}

console.log("ok");
