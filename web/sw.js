// Keeps every file of the game so that it starts without a network. scripts/web writes the
// version (a hash of the files) and the file list below when it builds the site.
//
// A first visit downloads each file once: the page keeps the program and its data in this
// version's cache as it loads them, and registers this worker only once the game runs; the
// install then takes the rest (the files named by their content's hash) from the browser's HTTP
// cache where it can and asks the network only for what is in neither.
//
// A new version installs beside the old one and waits until no page of the old one is open,
// so a page never mixes files of two versions; once it takes over, the old copy is dropped.
'use strict';
var VERSION = '@VERSION@';
var FILES = [@FILES@];
var CACHE = 'ninelives-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(FILES.map(function (f) {
      return cache.match(f).then(function (hit) {
        if (hit) return null;
        // A name with its content's hash is that content wherever it comes from; the page and
        // the manifest are asked for afresh (an older copy in the HTTP cache would mix versions).
        var hashed = /-[0-9a-f]{10,}\.[a-z0-9]+$/.test(f);
        return fetch(new Request(f, { cache: hashed ? 'force-cache' : 'no-cache' })).then(function (response) {
          if (!response.ok) throw new Error(f + ': ' + response.status);
          return cache.put(f, response);
        });
      });
    }));
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf('ninelives-') === 0 && k !== CACHE;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address may carry ?scene=N; the kept page is the same file.
  var navigate = request.mode === 'navigate';
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(navigate ? 'index.html' : request, { ignoreSearch: navigate })
      .then(function (hit) { return hit || fetch(request); });
  }));
});
