// Linked into the page's script before the game (--pre-js): mounts the save folder on the
// browser's persistent storage and reads it back before the game starts.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/save';
  FS.mkdir(dir);
  var storage = Module['nineLivesStorage'] = {
    available: typeof indexedDB !== 'undefined',
    busy: false,
    again: false,
    writes: 0,
    failures: 0,
    persist: function () {
      if (!storage.available) return;
      if (storage.busy) { storage.again = true; return; }
      storage.busy = true;
      FS.syncfs(false, function (err) {
        storage.busy = false;
        if (err) {
          // Logged once per run of failures; the next commit tries again.
          if (storage.failures++ === 0) err_('Saved state cannot be written to the browser storage: ' + err);
        } else {
          storage.failures = 0;
          storage.writes++;
        }
        if (storage.again) { storage.again = false; storage.persist(); }
      });
    }
  };
  function err_(text) { (Module['printErr'] || console.warn)(text); }
  if (!storage.available) {
    err_('This browser has no IndexedDB: progress lasts until the page is closed.');
    return;
  }
  FS.mount(IDBFS, {}, dir);
  // Ask the browser not to clear the saved state when space runs short (it may say no).
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
  addRunDependency('nineLivesStorage');
  FS.syncfs(true, function (err) {
    if (err) {
      // Private windows and blocked storage: play on, saving to memory only.
      storage.available = false;
      err_('Saved state cannot be read from the browser storage (' + err + '): progress lasts until the page is closed.');
    }
    removeRunDependency('nineLivesStorage');
  });
});
