// The page's pace on a clock the test moves: playwright's clock stands in for
// performance.now and requestAnimationFrame (a frame every 16 ms), so every count here
// is exact. Its rests: hidden, or paused by a wallpaper program; and a program's frame
// limit.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  canvasPixels, difference, load, openPage, setup, simPixels, state,
} from './harness.mjs';

const env = setup({ before, after });

// A page on a stopped clock, past its first frames and just after one. Frames fall every
// 16 ms of the clock, so spans of whole 80 ms (frames and ticks both whole) are exact.
async function pagedAt(query) {
  const page = await openPage(env.browser);
  await page.clock.install();
  await load(page, env.url, query);
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  const now = await page.evaluate(() => performance.now());
  await page.clock.runFor(160 + (16 - (now % 16)) % 16);
  return page;
}

async function ticksIn(page, step) {
  const before = (await state(page)).ticks;
  await step();
  return (await state(page)).ticks - before;
}

describe('pacing', () => {
  test('100 ticks a second, a frame taking the ticks that fell due', async () => {
    const page = await pagedAt('seed=1');
    try {
      const start = await state(page);
      await page.clock.runFor(2000);
      const end = await state(page);
      assert.equal(end.ticks - start.ticks, 200);
      // A frame every 16 ms, each with one or two ticks.
      assert.equal(end.frames - start.frames, 125);
      assert.equal(end.starts, 1);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.context().close();
    }
  });

  test('after a long pause, 10 ticks at once, then the usual pace', async () => {
    const page = await pagedAt('seed=1');
    try {
      assert.equal(await ticksIn(page, () => page.clock.fastForward(5000)), 10);
      assert.equal(await ticksIn(page, () => page.clock.fastForward(60000)), 10);
      await page.clock.runFor(16);
      assert.equal(await ticksIn(page, () => page.clock.runFor(800)), 80);
    } finally {
      await page.context().close();
    }
  });

  test('a short pause is made up in full', async () => {
    const page = await pagedAt('seed=1');
    try {
      // 80 ms of due ticks come in one frame, and the pace is kept.
      assert.equal(await ticksIn(page, () => page.clock.fastForward(80)), 8);
      assert.equal(await ticksIn(page, () => page.clock.runFor(800)), 80);
    } finally {
      await page.context().close();
    }
  });

  test('a page holding its ticks runs no more', async () => {
    const page = await pagedAt('seed=1&ticks=250');
    try {
      await page.clock.runFor(1000);
      await page.clock.fastForward(5000);
      // The one copy is the held picture's, whole.
      assert.deepEqual(await state(page), {
        starts: 1, ticks: 250, scale: 1, frames: 0, scriptMs: 0, drawMs: 0, copies: 1,
        copiedPixels: 640 * 480, failed: false,
      });
    } finally {
      await page.context().close();
    }
  });
});

// Headless Chromium never hides a page (a minimized window, another tab: still
// visible), so the test stands in the visibility as the browser changes it.
function hide(page, hidden) {
  return page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState',
                          { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// What rests the page and what wakes it: the browser hiding it, and each wallpaper
// program's own call.
const rests = [
  { name: 'hidden', rest: (page) => hide(page, true), wake: (page) => hide(page, false) },
  {
    name: 'Lively\'s pause',
    rest: (page) => page.evaluate(() => livelyWallpaperPlaybackChanged('{"IsPaused":true}')),
    wake: (page) => page.evaluate(() => livelyWallpaperPlaybackChanged('{"IsPaused":false}')),
  },
  {
    // Lively's newer player may hand the state over as an object, not as JSON text.
    name: 'Lively\'s pause as an object',
    rest: (page) => page.evaluate(() => livelyWallpaperPlaybackChanged({ IsPaused: true })),
    wake: (page) => page.evaluate(() => livelyWallpaperPlaybackChanged({ IsPaused: false })),
  },
  {
    name: 'Wallpaper Engine\'s pause',
    rest: (page) => page.evaluate(() => wallpaperPropertyListener.setPaused(true)),
    wake: (page) => page.evaluate(() => wallpaperPropertyListener.setPaused(false)),
  },
];

describe('resting', () => {
  for (const { name, rest, wake } of rests) {
    test(`${name}: no tick and the same pixels, then on from there without a burst`,
         async () => {
      const page = await pagedAt('seed=1');
      try {
        await rest(page);
        const still = await canvasPixels(page);
        const before = await state(page);
        await page.clock.runFor(3000);
        await page.clock.fastForward(60000);
        const after = await state(page);
        assert.equal(after.ticks - before.ticks, 0);
        assert.equal(after.frames - before.frames, 0);
        assert.equal(difference(await canvasPixels(page), still), null, 'the resting canvas');
        await wake(page);
        // The first tick is due a period after waking: no catch-up for the time rested.
        assert.ok(await ticksIn(page, () => page.clock.runFor(16)) <= 2);
        assert.equal(await ticksIn(page, () => page.clock.runFor(800)), 80);
        // The battle went on from where it stopped: the canvas is the simulator's
        // picture after as many ticks.
        const { ticks } = await state(page);
        const sim = await simPixels(['--seed', '1', '--ticks', String(ticks), '--width', '640',
                                     '--height', '480']);
        assert.equal(difference(await canvasPixels(page), sim), null, `after ${ticks} ticks`);
        assert.deepEqual(page.problems, []);
      } finally {
        await page.context().close();
      }
    });
  }

  test('two reasons: it rests until both have ended', async () => {
    const page = await pagedAt('seed=1');
    try {
      await hide(page, true);
      await page.evaluate(() => wallpaperPropertyListener.setPaused(true));
      await hide(page, false);
      assert.equal(await ticksIn(page, () => page.clock.runFor(800)), 0);
      await page.evaluate(() => wallpaperPropertyListener.setPaused(false));
      assert.equal(await ticksIn(page, () => page.clock.runFor(800)), 80);
    } finally {
      await page.context().close();
    }
  });

  test('what is not a pause leaves the battle running', async () => {
    const page = await pagedAt('seed=1');
    try {
      await page.evaluate(() => {
        for (const data of ['{"IsPaused":"yes"}', '{broken', 'null', '{}', null, 7])
          livelyWallpaperPlaybackChanged(data);
        wallpaperPropertyListener.setPaused('true');
        wallpaperPropertyListener.applyGeneralProperties(null);
        wallpaperPropertyListener.applyUserProperties(null);
      });
      assert.equal(await ticksIn(page, () => page.clock.runFor(800)), 80);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.context().close();
    }
  });
});

describe('Wallpaper Engine\'s frame limit', () => {
  // fps as the program sends it; the frames drawn in 4 s of 16-ms display frames.
  const limits = [
    { fps: 30, frames: 120 },
    { fps: 5, frames: 20 },  // 20 ticks a frame: more than a stall's catch-up
    { fps: 60, frames: 240 },
    { fps: 0, frames: 250 },  // no limit: every display frame
    { fps: 144, frames: 250 },  // above the display's rate
  ];
  for (const { fps, frames } of limits) {
    test(`fps ${fps}: ${frames / 4} frames a second, 100 ticks`, async () => {
      const page = await pagedAt('seed=1');
      try {
        await page.evaluate((fps) => wallpaperPropertyListener.applyGeneralProperties({ fps }),
                            fps);
        await page.clock.runFor(400);
        const start = await state(page);
        await page.clock.runFor(4000);
        const end = await state(page);
        assert.ok(Math.abs(end.frames - start.frames - frames) <= 1,
                  `${end.frames - start.frames} frames`);
        // Ticks run in the frames drawn: over 4 s, 400 within one frame's worth.
        const slack = fps ? Math.ceil(100 / Math.min(fps, 62.5)) + 1 : 2;
        assert.ok(Math.abs(end.ticks - start.ticks - 400) <= slack,
                  `${end.ticks - start.ticks} ticks`);
      } finally {
        await page.context().close();
      }
    });
  }

  test('a limit that changes while it runs keeps the ticks\' clock: none lost, no burst',
       async () => {
    const page = await pagedAt('seed=1');
    try {
      // Each limit lets every 16-ms display frame draw, so the count is exact.
      const ticks = await ticksIn(page, async () => {
        for (const fps of [144, 0, 100, 0]) {
          await page.evaluate((fps) => wallpaperPropertyListener.applyGeneralProperties({ fps }),
                              fps);
          await page.clock.runFor(200);
        }
      });
      assert.equal(ticks, 80);
    } finally {
      await page.context().close();
    }
  });

  test('a limit sent before the battle runs holds from its first frame', async () => {
    const page = await openPage(env.browser);
    try {
      await page.addInitScript(() => {
        document.addEventListener('DOMContentLoaded', () => {
          window.wallpaperPropertyListener.applyGeneralProperties({ fps: 10 });
        });
      });
      await page.clock.install();
      await load(page, env.url, 'seed=1');
      // From here only runFor moves the clock: a slow machine adds no frames.
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 100);
      const start = await state(page);
      await page.clock.runFor(2000);
      const end = await state(page);
      assert.ok(Math.abs(end.frames - start.frames - 20) <= 1,
                `${end.frames - start.frames} frames`);
    } finally {
      await page.context().close();
    }
  });
});
