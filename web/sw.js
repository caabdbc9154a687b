// Keeps every file of the game so that it starts without a network. scripts/web writes the
// version (a hash of the files) and the file list below when it builds the site; a new
// version fetches the new files and drops the old copy once it takes over.
'use strict';
var VERSION = '@VERSION@';
var FILES = [@FILES@];
var CACHE = 'ninelives-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Fetched past the browser's HTTP cache, so a new version never keeps an old file.
    return cache.addAll(FILES.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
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
