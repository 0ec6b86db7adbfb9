// The page's address: what each value does, bad ones included, and that no address makes
// the page report an error.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  canvasPixels, difference, field, load, nextFrame, settings, setup, simPixels, state,
  withPage as withBrowserPage,
} from './harness.mjs';

const env = setup({ before, after });

const withPage = (options, body) => withBrowserPage(env.browser, options, body);

describe('no error on load', () => {
  const queries = [
    '',
    'seed=1&ticks=500&width=320&height=200&misailnum=50&markers=0',
    'misailnum=abc&markers=&seed=-3&ticks=x&width=0&height=-7&unknown=1',
    'seed=%00&ticks=1e3&width=NaN&height=Infinity&misailnum=0x20',
  ];
  for (const query of queries) {
    test(`?${query}`, () => withPage({}, async (page) => {
      await load(page, env.url, query);
      assert.equal((await state(page)).failed, false);
      // A few frames run, so that a fault in the frame loop shows too.
      for (let i = 0; i < 5; i++) await nextFrame(page);
    }));
  }
});

describe('address values', () => {
  // What the page holds for each address; what a case leaves out is not checked.
  const cases = [
    { query: '', misailnum: 100, markers: 1 },
    { query: 'misailnum=5', misailnum: 10 },
    { query: 'misailnum=9999', misailnum: 256 },
    { query: 'misailnum=-40', misailnum: 10 },
    { query: 'misailnum=abc', misailnum: 100 },
    { query: 'misailnum=12.5', misailnum: 100 },
    { query: 'misailnum=', misailnum: 100 },
    { query: 'misailnum=%2B42', misailnum: 42 },
    { query: 'misailnum=%2040%20', misailnum: 40 },
    { query: 'markers=0', markers: 0 },
    { query: 'markers=00', markers: 0 },
    { query: 'markers=-1', markers: 1 },
    { query: 'markers=2', markers: 1 },
    { query: 'markers=no', markers: 1 },
    { query: 'width=0&height=50', field: [1, 50] },
    { query: 'width=99999&height=3', field: [16384, 3] },
    { query: 'width=-8&height=-8', field: [1, 1] },
    { query: 'width=300', field: [640, 480] },
    { query: 'width=abc&height=200', field: [640, 480] },
    { query: 'ticks=-5&width=20&height=20', ticks: 0 },
    { query: 'ticks=99999999&width=10&height=10', ticks: 1000000 },
  ];
  for (const c of cases) {
    test(`?${c.query}`, () => withPage({}, async (page) => {
      await load(page, env.url, c.query);
      const held = await settings(page);
      if (c.misailnum !== undefined) assert.equal(held.misailnum, c.misailnum, 'misailnum');
      if (c.markers !== undefined) assert.equal(held.markers, c.markers, 'markers');
      if (c.field) assert.deepEqual(await field(page), c.field);
      if (c.ticks !== undefined) {
        // Held: those ticks and no more.
        await nextFrame(page);
        await nextFrame(page);
        assert.equal((await state(page)).ticks, c.ticks);
      }
    }));
  }

  test('ticks that are no number leave the battle running', () => withPage({}, async (page) => {
    await load(page, env.url, 'ticks=abc&seed=1&width=200&height=100');
    await page.waitForFunction(() => window.tolvane.state.ticks > 20);
  }));

  // Seeds out of range are clamped, so the battle is the one of the nearest seed.
  for (const [text, seed] of [['-3', 0], ['99999999999', 4294967295], ['007', 7]]) {
    test(`seed=${text} is seed ${seed}`, () => withPage({}, async (page) => {
      await load(page, env.url, `seed=${text}&ticks=400&width=300&height=200`);
      const expected = await simPixels(
        ['--seed', String(seed), '--ticks', '400', '--width', '300', '--height', '200']);
      const problem = difference(await canvasPixels(page), expected);
      assert.equal(problem, null, problem);
    }));
  }

  test('without a seed the clock\'s seconds are the seed', () => withPage({}, async (page) => {
    await page.clock.setFixedTime(new Date(1234567890987));
    await load(page, env.url, 'seed=none&ticks=400&width=300&height=200');
    const expected = await simPixels(
      ['--seed', '1234567890', '--ticks', '400', '--width', '300', '--height', '200']);
    const problem = difference(await canvasPixels(page), expected);
    assert.equal(problem, null, problem);
  }));
});
