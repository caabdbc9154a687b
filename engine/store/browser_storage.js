// Linked into the page's script before the game (--pre-js): the save folder of the page's
// in-memory file system, kept in the browser's persistent storage (IndexedDB).
//
// One tab plays at a time. Before the game starts, the page takes the save's lock (Web Locks);
// a second tab waits behind it and offers to take over, and the tab it takes over from saves,
// stops and says so. Each tab that starts writes its own mark into the stored copy in the same
// transaction in which it reads it, and every write checks that mark first: a tab that has been
// taken over (a frozen tab waking up, a browser without Web Locks) can never write its older
// save over the newer one.
//
// What is read back is checked: an entry that is not a file of ours is set aside in the
// database (kept, never deleted) with a line in the console, and the game starts without it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/save', folder = '/save/ninelives';
  var DB = 'ninelives', FILES = 'files', META = 'meta', ASIDE = 'aside', LOCK = 'ninelives-save';
  // The save folder as IDB's earlier mirror of the whole file system kept it: read once, when
  // the database above holds nothing yet, and left as it was.
  var LEGACY_DB = '/save', LEGACY_STORE = 'FILE_DATA';
  var token = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);

  var storage = Module['nineLivesStorage'] = {
    available: typeof indexedDB !== 'undefined',
    busy: false,
    again: false,
    writes: 0,
    failures: 0,
    // Set once another tab plays: nothing more is written from this one.
    superseded: false,
    // The stored copy's stamp as this tab last read or wrote it.
    stamp: 0,
    setAside: [],
    persist: function (done) {
      if (done) waiting.push(done);
      if (!storage.available || storage.superseded || !db) return flushWaiting();
      if (storage.busy) { storage.again = true; return; }
      write();
    },
    // Another tab asks for the game (or has taken it): save, stop, let go of the lock.
    handOver: handOver
  };
  var db = null, written = {}, waiting = [], releaseLock = null, stopped = false;
  function warn(text) { console.warn(text); }
  function page() { return Module['nineLives'] || {}; }

  function flushWaiting() {
    var w = waiting; waiting = [];
    w.forEach(function (f) { try { f(); } catch (e) { warn(e); } });
  }

  // ------------------------------------------------------------ the files
  function listFiles() {
    var out = {};
    FS.readdir(folder).forEach(function (name) {
      if (name === '.' || name === '..') return;
      var st = FS.stat(folder + '/' + name);
      if (FS.isFile(st.mode)) out[name] = FS.readFile(folder + '/' + name);
    });
    return out;
  }
  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  // A file name of the save folder: no folder of its own, nothing that leads out of it.
  function safeName(name) {
    return typeof name === 'string' && /^[A-Za-z0-9._-]{1,100}$/.test(name) && name !== '.' && name !== '..';
  }
  // The bytes of a stored entry, in the shapes this page and its earlier mirror wrote; null
  // for anything else.
  function bytesOf(value) {
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (value && typeof value === 'object') {
      var inner = 'bytes' in value ? value.bytes : value.contents;
      if (inner instanceof Uint8Array) return inner;
      if (inner instanceof ArrayBuffer) return new Uint8Array(inner);
    }
    return null;
  }

  // ------------------------------------------------------------ writing
  function write() {
    storage.busy = true;
    var mine = waiting; waiting = [];
    var files;
    try { files = listFiles(); } catch (e) { return finished('the save folder cannot be read: ' + e); }
    var tx;
    try { tx = db.transaction([FILES, META], 'readwrite'); } catch (e) { return finished(String(e)); }
    var refused = false, ended = false;
    tx.objectStore(META).get('owner').onsuccess = function (e) {
      var meta = e.target.result;
      // Another tab has read the save since this one did: its copy is the newer one.
      if (!meta || meta.owner !== token || meta.stamp !== storage.stamp) {
        refused = true;
        tx.abort();
        return;
      }
      var files_ = tx.objectStore(FILES);
      Object.keys(files).forEach(function (name) {
        if (!same(files[name], written[name])) files_.put({ bytes: files[name] }, name);
      });
      Object.keys(written).forEach(function (name) { if (!(name in files)) files_.delete(name); });
      tx.objectStore(META).put({ owner: token, stamp: storage.stamp + 1 }, 'owner');
    };
    tx.oncomplete = function () {
      if (ended) return;
      ended = true;
      written = files;
      storage.stamp++;
      storage.failures = 0;
      storage.writes++;
      finished(null);
    };
    tx.onabort = tx.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      if (ended) return;
      ended = true;
      if (refused) {
        warn('The saved game was opened in another tab since this one read it: this tab no longer saves, so as not to write over that progress.');
        storage.busy = false;
        supersede();
        return finished(null);
      }
      finished(String(tx.error || 'the write was cut short'));
    };
    function finished(error) {
      storage.busy = false;
      // Logged once per run of failures; the next commit tries again.
      if (error && storage.failures++ === 0) warn('Saved state cannot be written to the browser storage: ' + error);
      if (storage.again && !storage.superseded) {
        storage.again = false;
        write();
      } else {
        storage.again = false;
        flushWaiting();
      }
      mine.forEach(function (f) { try { f(); } catch (e) { warn(e); } });
    }
  }

  // ------------------------------------------------------------ one tab at a time
  // The game stops here: saved, no more frames, the page says why.
  function stopGame() {
    if (stopped) return;
    stopped = true;
    if (page().takenOver) page().takenOver();
    if (Module['_nl_stop'] && Module['calledRun']) Module['_nl_stop']();
  }
  function supersede() {
    storage.superseded = true;
    stopGame();
  }
  function handOver(done) {
    stopGame();
    storage.persist(function () {
      storage.superseded = true;
      if (releaseLock) { releaseLock(); releaseLock = null; }
      if (done) done();
    });
  }
  var channel = typeof BroadcastChannel !== 'undefined' ? new BroadcastChannel(LOCK) : null;
  if (channel) channel.onmessage = function (e) {
    if (e.data && e.data.type === 'handover' && e.data.from !== token && releaseLock) handOver();
  };

  // Takes the save's lock, then calls `granted` once. A tab that finds it held shows the notice
  // with its take-over button and waits behind the other tab, so that it also starts by itself
  // when that one closes.
  var owned = false;
  function acquire(granted) {
    if (!navigator.locks) return granted();
    var wait = null;  // the wait behind the other tab, given up when the lock is taken by force
    function request(options) {
      var mine = false;  // this request is the one that holds the lock
      return navigator.locks.request(LOCK, options, function (lock) {
        if (!lock) return otherTab();
        if (owned) return;  // (both requests granted: the second is let go at once)
        owned = mine = true;
        return new Promise(function (resolve) {
          releaseLock = resolve;
          granted();
        });
      }).catch(function () {
        // Rejected: the wait given up (nothing to do), or the lock taken from this tab by force
        // (the other tab could not reach it): then this tab stops at once.
        if (mine && releaseLock) {
          releaseLock = null;
          supersede();
        }
      });
    }
    function otherTab() {
      wait = typeof AbortController !== 'undefined' ? new AbortController() : null;
      request(wait ? { signal: wait.signal } : {});
      var asked = false;
      function takeOver() {
        if (asked) return;
        asked = true;
        if (channel) channel.postMessage({ type: 'handover', from: token });
        // A tab the browser has frozen in the background cannot answer: after a moment the
        // lock is taken from it, and its writes are refused by the stamp from then on.
        setTimeout(function () {
          if (owned) return;
          if (wait) wait.abort();
          request({ steal: true });
        }, channel ? 3000 : 0);
      }
      if (page().otherTab) page().otherTab(takeOver);
      // The tab that was taken over from asked to play here again, and reloaded.
      var again = false;
      try {
        again = sessionStorage.getItem('ninelives-takeover') !== null;
        sessionStorage.removeItem('ninelives-takeover');
      } catch (e) {}
      if (again) takeOver();
    }
    request({ ifAvailable: true });
  }

  // ------------------------------------------------------------ reading
  function openDb(then) {
    var stores = [FILES, META, ASIDE];
    function open(version) {
      var req = version ? indexedDB.open(DB, version) : indexedDB.open(DB);
      req.onupgradeneeded = function () {
        var d = req.result;
        stores.forEach(function (s) { if (!d.objectStoreNames.contains(s)) d.createObjectStore(s); });
      };
      req.onsuccess = function () {
        var d = req.result;
        // A database of this name that lacks a store of ours (another program's, or an older
        // shape): the missing stores are added beside whatever it holds.
        if (stores.some(function (s) { return !d.objectStoreNames.contains(s); })) {
          var v = d.version + 1;
          d.close();
          return open(v);
        }
        d.onversionchange = function () { d.close(); };
        then(null, d);
      };
      req.onerror = function (e) { e.preventDefault(); then(String(req.error)); };
      req.onblocked = function () {};
    }
    try { open(0); } catch (e) { then(String(e)); }
  }

  // Reads the stored copy and marks it as this tab's, in one transaction; entries that are not
  // files of ours move to the set-aside store.
  function claim(then) {
    var tx = db.transaction([FILES, META, ASIDE], 'readwrite');
    var found = {}, fresh = true, when = new Date().toISOString();
    tx.objectStore(META).get('owner').onsuccess = function (e) {
      var meta = e.target.result;
      var stamp = meta && typeof meta.stamp === 'number' && isFinite(meta.stamp) ? meta.stamp : 0;
      if (meta !== undefined) fresh = false;
      storage.stamp = stamp + 1;
      tx.objectStore(META).put({ owner: token, stamp: storage.stamp }, 'owner');
    };
    tx.objectStore(FILES).openCursor().onsuccess = function (e) {
      var cursor = e.target.result;
      if (!cursor) return;
      fresh = false;
      var bytes = bytesOf(cursor.value);
      if (safeName(cursor.key) && bytes) {
        found[cursor.key] = bytes;
      } else {
        var key = String(cursor.key).slice(0, 100) + ' set aside ' + when;
        tx.objectStore(ASIDE).put({ key: cursor.key, value: cursor.value }, key);
        storage.setAside.push(key);
        warn('A saved entry in the browser storage is not a file of the game ("' + String(cursor.key).slice(0, 100) +
             '"): it is kept aside as "' + key + '" and the game goes on without it.');
        cursor.delete();
      }
      cursor.continue();
    };
    tx.oncomplete = function () { then(null, found, fresh); };
    tx.onabort = tx.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      then(String(tx.error || 'cut short'));
    };
  }

  // The save folder as the earlier mirror kept it, or nothing.
  function readLegacy(then) {
    var req;
    try { req = indexedDB.open(LEGACY_DB); } catch (e) { return then({}); }
    // No such database: opening it would create one; the upgrade is called off instead.
    req.onupgradeneeded = function () { req.transaction.abort(); };
    req.onerror = function (e) { e.preventDefault(); then({}); };
    req.onsuccess = function () {
      var d = req.result, out = {};
      if (!d.objectStoreNames.contains(LEGACY_STORE)) { d.close(); return then({}); }
      var tx = d.transaction(LEGACY_STORE, 'readonly');
      tx.objectStore(LEGACY_STORE).openCursor().onsuccess = function (e) {
        var cursor = e.target.result;
        if (!cursor) return;
        var key = String(cursor.key), prefix = folder + '/';
        var bytes = bytesOf(cursor.value);
        if (key.indexOf(prefix) === 0 && safeName(key.slice(prefix.length)) && bytes)
          out[key.slice(prefix.length)] = bytes;
        cursor.continue();
      };
      tx.oncomplete = function () { d.close(); then(out); };
      tx.onabort = tx.onerror = function (e) { if (e && e.preventDefault) e.preventDefault(); d.close(); then({}); };
    };
  }

  function start() {
    FS.mkdir(dir);
    FS.mkdir(folder);
    if (!storage.available) {
      warn('This browser has no IndexedDB: progress lasts until the page is closed.');
      return;
    }
    // Ask the browser not to clear the saved state when space runs short (it may say no).
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    addRunDependency('nineLivesStorage');
    // Private windows and blocked storage: play on, saving to memory only. Nothing stored is
    // touched then, so nothing is lost.
    function without(why) {
      storage.available = false;
      warn('Saved state cannot be read from the browser storage (' + why + '): progress lasts until the page is closed.');
      removeRunDependency('nineLivesStorage');
    }
    acquire(function () {
      openDb(function (err, d) {
        if (err) return without(err);
        db = d;
        try {
          claim(function (err, found, fresh) {
            if (err) { db = null; return without(err); }
            var load = function (files, migrated) {
              try {
                Object.keys(files).forEach(function (name) { FS.writeFile(folder + '/' + name, files[name]); });
              } catch (e) { db = null; return without('the save folder cannot be written: ' + e); }
              // Read from the earlier mirror: copied over at once, the earlier copy kept.
              if (!migrated) written = files;
              // Handed over before it even started: the game stays stopped.
              if (storage.superseded) return;
              removeRunDependency('nineLivesStorage');
              if (migrated) storage.persist();
            };
            if (fresh) readLegacy(function (old) { load(old, Object.keys(old).length > 0); });
            else load(found, false);
          });
        } catch (e) { db = null; without(String(e)); }
      });
    });
  }
  start();
});
