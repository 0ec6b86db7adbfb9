// The page offline: every file it needs is cached when this worker installs. Online, the
// files come from the network (and refresh the cache), so that a published build shows at
// once; offline, from the cache. tools/web.sh writes the files' hash into Version, so that
// a new build is also a new worker: it caches the new files, takes over at once and drops
// the old cache.
'use strict';

const Version = '@VERSION@';
const Cache = `tolvane-${Version}`;
const Files = [
  './', 'index.html', 'page.js', 'page-words.js', 'page-core.js', 'page-address.js',
  'page-wallpaper.js', 'page-settings.js', 'page-field.js', 'tolvane-core.js', 'tolvane-core.wasm',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png',
  'apple-touch-icon.png',
];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(Cache);
    // Past the HTTP cache: a new worker must not cache the old files.
    await cache.addAll(Files.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('tolvane-') && name !== Cache) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== location.origin) return;
  // The address's query only sets the battle: any query is the same page.
  url.search = '';
  const key = url.href;
  event.respondWith((async () => {
    try {
      const response = await fetch(request);
      if (response.ok && Files.some((file) => new URL(file, location.href).href === key))
        await (await caches.open(Cache)).put(key, response.clone());
      return response;
    } catch (error) {
      const cached = await caches.match(key, { cacheName: Cache });
      if (cached) return cached;
      throw error;
    }
  })());
});
